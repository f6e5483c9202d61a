// dynArray.h -- the growable array of the whole system, its storage on the second heap.
//
// Three words: data, num, capacity. Invariants: 0 <= num <= capacity; data is null exactly when
// capacity is 0; slots num..capacity-1 hold no live element. Elements are relocatable: they move
// as raw bytes (memmove, realloc), they are constructed only when they enter and destroyed only
// when they leave. Storage only grows until release or destruction. The game-logic library
// changes exported arrays directly, so field order and widths and the use of dlrealloc/dlfree
// are an interface.
#pragma once
#include <limits.h>
#include <new>
#include <stdint.h>
#include <string.h>
#include <dlmalloc.h>
#include "libs/inc/misc/debug.h"

// Stateless allocator of the containers: everything on the second heap.
struct DefaultAllocator
{
  static void *realloc(void *ptr, size_t size) { return dlrealloc(ptr, size); }
  static void free(void *ptr) { dlfree(ptr); }
};

// Base of the classes whose objects live on the second heap.
struct SecondHeapObject
{
  static void *operator new(size_t size)
  {
    void *p = dlmalloc(size);
    G_ASSERT(p);
    return p;
  }
  static void operator delete(void *ptr) { dlfree(ptr); }
};

// The element pointer and the count.
template <class T>
struct DynArrayBase
{
  T *data;
  int num;
  DynArrayBase() : data(nullptr), num(0) {}
};

template <class T, class Allocator = DefaultAllocator>
class DynArray : public DynArrayBase<T>
{
public:
  using DynArrayBase<T>::data;
  using DynArrayBase<T>::num;
  int capacity;

  DynArray() : capacity(0) {}
  DynArray(const DynArray &other) : capacity(0) { assign(other.data, other.num); }
  DynArray &operator=(const DynArray &other)
  {
    if (this != &other)
      assign(other.data, other.num);
    return *this;
  }
  ~DynArray() { release(); }

  void release()
  {
    remove(0, num);
    if (data)
      Allocator::free(data);
    data = nullptr;
    capacity = 0;
  }
  void clear() { remove(0, num); }

  int size() const { return num; }
  bool isEmpty() const { return num == 0; }
  T *dataPtr() const { return data; }
  T &operator[](int i) { return data[i]; }
  const T &operator[](int i) const { return data[i]; }
  T &last()
  {
    G_ASSERT(num>0);
    return data[num - 1];
  }
  const T &last() const
  {
    G_ASSERT(num>0);
    return data[num - 1];
  }

  void reserve(int n)
  {
    G_ASSERT(n>=0);
    if (n <= capacity)
      return;
    G_ASSERT((size_t)n<=SIZE_MAX/sizeof(T));
    T *np = (T *)Allocator::realloc(data, (size_t)n * sizeof(T));
    G_ASSERT(np);
    data = np;
    capacity = n;
  }

  // Room for extra more elements: twice the capacity, or the need plus minimum slack.
  void grow(int extra, int minimum)
  {
    int64_t need = (int64_t)num + extra;
    if (need <= capacity)
      return;
    G_ASSERT(need<=INT_MAX);
    int64_t c = 2 * (int64_t)capacity;
    if (c < need)
      c = need + minimum;
    if (c < minimum)
      c = minimum;
    if (c > INT_MAX)
      c = INT_MAX;
    reserve((int)c);
  }

  void insert(int at, int n, const T *source)
  {
    G_ASSERT(n>=0);
    G_ASSERT(at>=0 && at<=num);
    if (source && n > 0 && overlapsStorage(source, n))
    {
      DynArray copy; // the source lies in our own storage, which may move below
      copy.assign(source, n);
      insert(at, n, copy.data);
      return;
    }
    grow(n, 8);
    if (at < num)
      memmove((void *)(data + at + n), (const void *)(data + at), (size_t)(num - at) * sizeof(T));
    num += n;
    for (int i = 0; i < n; i++)
    {
      if (source)
        new (data + at + i) T(source[i]);
      else
        new (data + at + i) T();
    }
  }
  void appendMany(int n, const T *source) { insert(num, n, source); }
  // With a free slot nothing moves, so the value may even be one of our own elements.
  T &append(const T &value)
  {
    if (num < capacity)
    {
      new (data + num) T(value);
      return data[num++];
    }
    insert(num, 1, &value);
    return last();
  }
  T &appendNew()
  {
    if (num < capacity)
    {
      new (data + num) T();
      return data[num++];
    }
    insert(num, 1, nullptr);
    return last();
  }

  void remove(int at, int n)
  {
    G_ASSERT(n>=0);
    G_ASSERT(at>=0 && at<=num);
    G_ASSERT(at+n<=num);
    destroy(at, n);
    if (at + n < num)
      memmove((void *)(data + at), (const void *)(data + at + n), (size_t)(num - at - n) * sizeof(T));
    num -= n;
  }
  // Removes without keeping the order: the hole is filled from the tail.
  void removeFast(int at, int n)
  {
    G_ASSERT(n>=0);
    G_ASSERT(at>=0 && at<=num);
    G_ASSERT(at+n<=num);
    destroy(at, n);
    int k = num - (at + n);
    if (k > n)
      k = n;
    if (k == 1) // the common single removal: a fixed-size copy the compiler inlines
      memcpy((void *)(data + at), (const void *)(data + num - 1), sizeof(T));
    else if (k > 0)
      memcpy((void *)(data + at), (const void *)(data + num - k), (size_t)k * sizeof(T));
    num -= n;
  }
  void removeLast() { remove(num - 1, 1); }

  int find(const T &value, int start = 0) const
  {
    for (int i = start < 0 ? 0 : start; i < num; i++)
      if (data[i] == value)
        return i;
    return -1;
  }
  void removeValueFast(const T &value, int start = 0)
  {
    int i = find(value, start);
    if (i >= 0)
      removeFast(i, 1);
  }

  void resize(int n)
  {
    G_ASSERT(n>=0);
    if (n > num)
    {
      reserve(n);
      insert(num, n - num, nullptr);
    }
    else
      remove(n, num - n);
  }

  void assign(const T *source, int n)
  {
    if (source && n > 0 && overlapsStorage(source, n))
    {
      DynArray copy; // clear would destroy the source
      copy.assign(source, n);
      assign(copy.data, n);
      return;
    }
    clear();
    reserve(n);
    insert(num, n, source);
  }

  // Unstable sort; cmp(context, a, b) < 0 puts a before b. A heap sort on raw bytes: no extra
  // memory, and an inconsistent comparison cannot take it out of the array.
  void sort(int (*cmp)(void *context, const void *a, const void *b), void *context)
  {
    for (int i = num / 2 - 1; i >= 0; i--)
      siftDown(i, num, cmp, context);
    for (int end = num - 1; end > 0; end--)
    {
      swapBytes(0, end);
      siftDown(0, end, cmp, context);
    }
  }

private:
  bool overlapsStorage(const T *source, int n) const
  {
    uintptr_t s = (uintptr_t)source, e = s + (size_t)n * sizeof(T);
    uintptr_t b = (uintptr_t)data, f = b + (size_t)capacity * sizeof(T);
    return data && s < f && e > b;
  }
  void destroy(int at, int n)
  {
    for (int i = 0; i < n; i++)
      data[at + i].~T();
  }
  void swapBytes(int a, int b)
  {
    alignas(T) unsigned char tmp[sizeof(T)];
    memcpy(tmp, (const void *)(data + a), sizeof(T));
    memcpy((void *)(data + a), (const void *)(data + b), sizeof(T));
    memcpy((void *)(data + b), tmp, sizeof(T));
  }
  void siftDown(int root, int end, int (*cmp)(void *, const void *, const void *), void *context)
  {
    while (root < end / 2) // root has at least one child
    {
      int child = 2 * root + 1;
      if (child + 1 < end && cmp(context, data + child, data + child + 1) < 0)
        child++;
      if (cmp(context, data + root, data + child) >= 0)
        return;
      swapBytes(root, child);
      root = child;
    }
  }
};
