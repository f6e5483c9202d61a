// accumAlloc_test.cpp -- first fit over the arena's blocks, alignment, reuse after reset, limits.
#include "libs/inc/misc/accumAlloc.h"
#include "tests/libs/fatal_match.h"
#include <gtest/gtest.h>
#include <stdint.h>
#include <vector>

namespace
{
// Checks how an arena places pieces in a linked list of blocks, where a newly added block becomes
// the head and alignment is passed as a power-of-two exponent. The tests read the list directly
// and rewind blocks one by one, so they depend on the block links and bounds as well as on alloc.
// A piece counts as inside a block when it starts before end, which is exclusive.
bool inside(AccumAlloc::Block *b, void *p) { return (char *)p >= b->start() && (char *)p < b->end; }
}

TEST(AccumAlloc, OversizedPieceGetsItsOwnBlockAndLaterPiecesFillOlderOnes)
{
  AccumAlloc a(0x8000, 0);
  EXPECT_EQ(a.blockSize, 0x8000u);
  AccumAlloc::Block *first = a.head;
  void *big = a.alloc(0x9000, 4);
  ASSERT_NE(a.head, first);
  EXPECT_EQ(a.head->next, first);
  EXPECT_EQ(a.head->size(), sizeof(AccumAlloc::Block) + 15 + 0x9000);
  EXPECT_TRUE(inside(a.head, big));
  // The big block has at most its 15 alignment bytes to spare, too few for 16, so this piece must
  // go to the older block.
  void *small = a.alloc(16, 4);
  EXPECT_TRUE(inside(first, small));
  EXPECT_EQ(a.totalSize(), 0x8000 + sizeof(AccumAlloc::Block) + 15 + 0x9000);
}

TEST(AccumAlloc, PiecesAreAlignedAndReusedAfterReset)
{
  AccumAlloc one(20000, 0), many(1000, 4096);
  std::vector<void *> first;
  for (int i = 0; i < 200; i++)
  {
    void *p = one.alloc(1 + i % 61, 4);
    ASSERT_EQ((uintptr_t)p % 16, 0u) << i;
    ASSERT_EQ((uintptr_t)many.alloc(1 + i % 61, 4) % 16, 0u) << i;
    first.push_back(p);
  }
  // Comparing addresses after the reset needs a single block: the sizes 1 to 61, rounded up to 16,
  // add up to 7392 bytes of its 20000.
  ASSERT_EQ(one.head->next, nullptr);
  size_t total = many.totalSize();
  EXPECT_GT(total, 1000u + 4096u);
  one.head->reset();
  for (AccumAlloc::Block *b = many.head; b; b = b->next)
    b->reset();
  for (int i = 0; i < 200; i++)
  {
    ASSERT_EQ(one.alloc(1 + i % 61, 4), first[i]) << i;
    many.alloc(1 + i % 61, 4);
  }
  EXPECT_EQ(many.totalSize(), total); // the rewound blocks were enough
  AccumAlloc &a = many;
  void *page = a.alloc(8, 12);
  EXPECT_EQ((uintptr_t)page % 4096, 0u);
  a.freeAll();
  EXPECT_EQ(a.head, nullptr);
  EXPECT_EQ(a.totalSize(), 0u);
}

// A size near the top of the address space must not wrap the fit test or the block size.
FATAL_TEST(AccumAllocDeathTest, HugeSizesAreFatalNotWrapped)
{
  // Adding the alignment mask of 15 to SIZE_MAX - 8 would wrap around to 6, so the limit is tested
  // by subtracting from SIZE_MAX.
  EXPECT_FATAL(
      {
        AccumAlloc a(256, 0);
        a.alloc(SIZE_MAX - 8, 4);
      },
      "size<=SIZE_MAX-sizeof(Block)-mask");
  EXPECT_FATAL(
      {
        AccumAlloc a(256, 0);
        a.alloc(4, 40);
      },
      "alignLog2>=0 && alignLog2<32");
}
