// dynArray_test.cpp -- growth, removal patterns, element lifetime, aliasing and the checks of DynArray.
#include "libs/inc/cont/dynArray.h"
#include "tests/libs/fatal_match.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Pins down the behaviour of DynArray: when it allocates and how much, what order removal leaves,
// how often elements are constructed and destroyed, and which misuse ends the program. Most tests
// build a small array, change it, and compare a std::vector copy of its live elements with the
// expected list, checking capacity separately because spare room is part of the contract. The
// death tests run their statements in a child process, so the arrays they share stay unchanged
// between checks. The last test covers class-level new and delete.
std::vector<int> contents(const DynArray<int> &a)
{
  return std::vector<int>(a.data, a.data + a.num);
}

// The result has no spare room: capacity equals the count, which the aliasing test relies on to
// force a growth.
DynArray<int> make(std::vector<int> v)
{
  DynArray<int> a;
  a.assign(v.data(), (int)v.size());
  return a;
}

// Counts live objects; each holds a value so that copies can be told apart.
struct Counted
{
  // Both constructors add and the destructor subtracts, so a missed or doubled destruction shifts
  // the count. Assignment leaves it alone, and -1 marks an element that was default-constructed.
  static int live;
  int value;
  Counted() : value(-1) { live++; }
  Counted(const Counted &o) : value(o.value) { live++; }
  ~Counted() { live--; }
};
int Counted::live = 0;
}

// The game-logic library changes exported arrays directly: data, num, capacity in this order.
TEST(DynArray, LayoutIsDataNumCapacity)
{
  DynArray<int> a;
  a.resize(3);
  const char *base = (const char *)&a;
  EXPECT_EQ(sizeof(a), sizeof(void *) + 2 * sizeof(int));
  // With 8-byte pointers the fields sit at offsets 0, 8 and 12 and the object takes 16 bytes,
  // without padding.
  EXPECT_EQ(*(int *const *)base, a.data);
  EXPECT_EQ(*(const int *)(base + sizeof(void *)), 3);
  EXPECT_EQ(*(const int *)(base + sizeof(void *) + sizeof(int)), 3);
}

TEST(DynArray, NewArrayHasNoStorage)
{
  DynArray<int> a;
  EXPECT_EQ(a.size(), 0);
  EXPECT_TRUE(a.isEmpty());
  EXPECT_EQ(a.dataPtr(), nullptr);
  EXPECT_EQ(a.capacity, 0);
  // Operations on nothing must be accepted without allocating, even with a null source.
  a.release();
  a.reserve(0);
  a.insert(0, 0, nullptr);
  EXPECT_EQ(a.dataPtr(), nullptr);
}

TEST(DynArray, AppendOneByOneGrowsGeometricallyWithSlack)
{
  DynArray<int> a;
  std::vector<int> seen;
  for (int i = 0; i < 40; i++)
  {
    a.append(i);
    if (seen.empty() || seen.back() != a.capacity)
      seen.push_back(a.capacity);
  }
  // The first append needs 1 and gets 1 + 8 = 9, since doubling zero gives nothing. After that
  // doubling is enough: 18 at the 10th element, 36 at the 19th, 72 at the 37th.
  EXPECT_EQ(seen, (std::vector<int>{9, 18, 36, 72}));
  for (int i = 0; i < 40; i++)
    ASSERT_EQ(a[i], i);
}

TEST(DynArray, GrowthRuleTable)
{
  struct Case
  {
    // The first two set up the array, extra is the number inserted at its end. For 3+1 the need is
    // 4 and doubling gives 6, which the minimum lifts to 8; for 100+150 the need of 250 exceeds
    // 200, so the result is 250 + 8.
    int capacity, fill, extra, expected;
  } cases[] = {
      {0, 0, 20, 28},    // need + 8 when doubling falls short
      {3, 3, 1, 8},      // at least the minimum
      {100, 100, 150, 258},
      {10, 10, 1, 20},   // doubling
      {10, 5, 5, 10},    // fits: no growth
  };
  for (const Case &c : cases)
  {
    DynArray<int> a;
    a.reserve(c.capacity);
    a.resize(c.fill);
    a.insert(a.size(), c.extra, nullptr);
    EXPECT_EQ(a.capacity, c.expected) << c.capacity << "+" << c.extra;
  }
}

TEST(DynArray, ExactSizingOperations)
{
  DynArray<int> a;
  a.resize(5);
  EXPECT_EQ(a.capacity, 5);
  EXPECT_EQ(contents(a), (std::vector<int>{0, 0, 0, 0, 0}));
  a.resize(5);
  // Shrinking drops elements but keeps the storage, and a reserve below the present capacity
  // changes nothing.
  a.resize(2);
  EXPECT_EQ(a.capacity, 5);
  a.reserve(3);
  EXPECT_EQ(a.capacity, 5);

  DynArray<int> big;
  big.reserve(50);
  big.resize(5);
  // A copy is sized by the element count, so the 50 reserved slots are not carried over.
  DynArray<int> copy(big);
  EXPECT_EQ(copy.capacity, 5);
  DynArray<int> empty, emptyCopy(empty);
  EXPECT_EQ(emptyCopy.dataPtr(), nullptr);
}

TEST(DynArray, RemovalPatterns)
{
  struct Case
  {
    // The fast form fills the hole from the tail and gives up order: removing index 0 of {1, 2, 3,
    // 4} moves the 4 there. With two removed at index 1 only the 4 is left to move, so both forms
    // agree. A position equal to the count is valid when n is 0.
    bool fast;
    int at, n;
    std::vector<int> expected;
  } cases[] = {
      {true, 0, 1, {4, 2, 3}},
      {true, 1, 2, {1, 4}},
      {true, 2, 2, {1, 2}},
      {true, 4, 0, {1, 2, 3, 4}},
      {false, 1, 2, {1, 4}},
      {false, 4, 0, {1, 2, 3, 4}},
      {false, 0, 4, {}},
  };
  for (const Case &c : cases)
  {
    DynArray<int> a = make({1, 2, 3, 4});
    int cap = a.capacity;
    if (c.fast)
      a.removeFast(c.at, c.n);
    else
      a.remove(c.at, c.n);
    EXPECT_EQ(contents(a), c.expected) << (c.fast ? "removeFast " : "remove ") << c.at << "," << c.n;
    EXPECT_EQ(a.capacity, cap);
  }
}

TEST(DynArray, FindAndRemoveValueFast)
{
  DynArray<int> a = make({5, 7, 5, 9});
  EXPECT_EQ(a.find(5, 0), 0);
  EXPECT_EQ(a.find(5, 1), 2);
  EXPECT_EQ(a.find(5, 3), -1);
  EXPECT_EQ(a.find(8, 0), -1);
  a.removeValueFast(7, 2); // present only before the start
  a.removeValueFast(8, 0);
  EXPECT_EQ(contents(a), (std::vector<int>{5, 7, 5, 9}));
  // The search starts at index 1 and finds the 5 at index 2; the last element, 9, takes its place.
  a.removeValueFast(5, 1);
  EXPECT_EQ(contents(a), (std::vector<int>{5, 7, 9}));
}

TEST(DynArray, InsertInTheMiddleKeepsOrder)
{
  DynArray<int> a = make({1, 2, 5});
  int mid[] = {3, 4};
  a.insert(2, 2, mid);
  a.insert(a.size(), 0, mid);
  EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(DynArray, ElementsAreConstructedAndDestroyedOnceEach)
{
  {
    DynArray<Counted> a;
    Counted c;
    c.value = 7;
    a.append(c);
    a.appendNew();
    a.resize(10);
    // Ten elements in the array plus the local c.
    EXPECT_EQ(Counted::live, 11);
    EXPECT_EQ(a[0].value, 7);
    EXPECT_EQ(a[1].value, -1);
    a.remove(2, 3);
    a.removeFast(0, 1);
    // Four removed leaves six elements and c; the copy below adds six more, which clear destroys
    // again.
    EXPECT_EQ(Counted::live, 7);
    DynArray<Counted> b(a);
    EXPECT_EQ(Counted::live, 13);
    b.clear();
    EXPECT_EQ(Counted::live, 7);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(DynArray, ClearKeepsStorageForReuse)
{
  DynArray<int> a;
  for (int i = 0; i < 30; i++)
    a.append(i);
  int *storage = a.dataPtr();
  int cap = a.capacity;
  a.clear();
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(a.capacity, cap);
  // Filling exactly to the old capacity must not allocate, so the storage address stays the same.
  for (int i = 0; i < cap; i++)
    a.append(i);
  EXPECT_EQ(a.dataPtr(), storage);
}

TEST(DynArray, ArraysOfArraysCopyDeep)
{
  DynArray<DynArray<int>> bolts;
  bolts.appendNew().append(1);
  bolts.append(bolts[0]);
  // Only the second inner array may change; a shallow copy would share storage with the first.
  bolts[1].append(2);
  EXPECT_EQ(contents(bolts[0]), (std::vector<int>{1}));
  EXPECT_EQ(contents(bolts[1]), (std::vector<int>{1, 2}));
  EXPECT_NE(bolts[0].dataPtr(), bolts[1].dataPtr());
}

// A source inside the array's own storage is copied before the storage moves or shifts.
TEST(DynArray, SourceInsideOwnStorage)
{
  DynArray<int> a = make({1, 2, 3, 4});
  // Once shifted, index 2 holds the old 1 and 2, so reading the source late would insert those
  // instead of 3 and 4.
  a.insert(0, 2, &a[2]); // the shift moves the source
  EXPECT_EQ(contents(a), (std::vector<int>{3, 4, 1, 2, 3, 4}));

  DynArray<int> full = make({1, 2, 3});
  ASSERT_EQ(full.capacity, full.size());
  full.append(full[0]); // the growth moves the storage
  // The source covers 2, 3 and the 1 appended just before.
  full.appendMany(3, &full[1]);
  EXPECT_EQ(contents(full), (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));

  DynArray<int> b = make({1, 2, 3, 4});
  b.assign(&b[1], 2);
  EXPECT_EQ(contents(b), (std::vector<int>{2, 3}));

  DynArray<DynArray<int>> nested;
  nested.appendNew().append(5);
  // Self-assignment must keep the contents; clearing the target first would lose the 5.
  nested = *&nested;
  nested.append(nested[0]);
  nested.append(nested[1]);
  ASSERT_EQ(nested.size(), 3);
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(contents(nested[i]), (std::vector<int>{5}));
}

namespace
{
int by_order(void *context, const void *a, const void *b)
{
  int d = *(const int *)a - *(const int *)b;
  // The context supplies the sign, so one comparison serves both directions.
  return *(int *)context * d;
}
int inconsistent(void *, const void *, const void *) { return rand() % 3 - 1; }
}

TEST(DynArray, SortUsesContextAndStaysInside)
{
  DynArray<int> a = make({5, 3, 9, 1, 7, 3});
  int descending = -1;
  a.sort(by_order, &descending);
  EXPECT_EQ(contents(a), (std::vector<int>{9, 7, 5, 3, 3, 1}));
  int ascending = 1;
  a.sort(by_order, &ascending);
  EXPECT_EQ(contents(a), (std::vector<int>{1, 3, 3, 5, 7, 9}));

  DynArray<int> b;
  for (int i = 0; i < 1000; i++)
    b.append(i);
  b.sort(inconsistent, nullptr);
  // Random answers leave no defined order, so the result is sorted again to show that each value
  // from 0 to 999 is still there exactly once.
  std::vector<int> v = contents(b);
  std::sort(v.begin(), v.end());
  for (int i = 0; i < 1000; i++)
    ASSERT_EQ(v[i], i);
}

namespace
{
struct Huge
{
  // 16 GiB per element; only the type's size is used, no object is ever made.
  char bytes[1ull << 34];
};
}

FATAL_TEST(DynArrayDeathTest, FailedChecksAreFatal)
{
  DynArray<int> empty;
  DynArray<int> four = make({1, 2, 3, 4});
  const DynArray<int> &constEmpty = empty;
  EXPECT_FATAL(empty.last(), "num>0");
  EXPECT_FATAL(constEmpty.last(), "num>0");
  // The last index of an empty array is -1, which the position check catches.
  EXPECT_FATAL(empty.removeLast(), "at>=0 && at<=num");
  EXPECT_FATAL(four.insert(9, -1, nullptr), "n>=0"); // the count is checked first
  EXPECT_FATAL(four.insert(5, 1, nullptr), "at>=0 && at<=num");
  EXPECT_FATAL(four.remove(3, 2), "at+n<=num");
  EXPECT_FATAL(four.remove(0, -1), "n>=0");
  EXPECT_FATAL(four.remove(-1, 1), "at>=0 && at<=num");
  EXPECT_FATAL(four.removeFast(3, 2), "at+n<=num");
  EXPECT_FATAL(four.removeFast(0, -2), "n>=0");
  EXPECT_FATAL(four.removeFast(5, 0), "at>=0 && at<=num");
  EXPECT_FATAL(four.reserve(-1), "n>=0");
  EXPECT_FATAL(four.resize(-1), "n>=0");
}

// Counts past 32 bits and byte sizes past the address space stop the program instead of
// allocating a block that is too small.
FATAL_TEST(DynArrayDeathTest, SizeOverflowIsFatal)
{
  // The need is INT_MAX + 3, which an int cannot hold. The check fires before the pretend storage
  // is touched, and the process ends without running the array's destructor.
  EXPECT_FATAL(
      {
        DynArray<char> a;
        a.data = (char *)&a; // pretend: a full array near the count limit
        a.num = a.capacity = INT_MAX - 2;
        a.insert(a.num, 5, nullptr);
      },
      "need<=INT_MAX");
  // SIZE_MAX / 2^34 is 2^30 - 1 with a 64-bit size_t, less than INT_MAX; dividing avoids a product
  // that would itself wrap.
  EXPECT_FATAL(
      {
        DynArray<Huge> a;
        a.reserve(INT_MAX);
      },
      "(size_t)n<=SIZE_MAX/sizeof(T)");
}

namespace
{
struct Holder : SecondHeapObject
{
  alignas(16) float v[4];
  explicit Holder(bool fail)
  {
    if (fail)
      throw 1;
  }
};
}

// The sanitizer tree checks that the block of a throwing constructor goes back too.
TEST(SecondHeapObject, NewAndDeleteUseTheSecondHeap)
{
  Holder *h = new Holder(false);
  EXPECT_EQ((uintptr_t)h % 16, 0u);
  delete h;
  // When the constructor throws, the language hands the block to the matching operator delete
  // before the exception leaves the new expression.
  EXPECT_THROW(new Holder(true), int);
}
