// tempData.h -- one large scratch block on the second heap, held for one computation.
#pragma once
#include <new>
#include "libs/inc/cont/dynArray.h"

template <class T>
class TempData
{
public:
  T *data;

  TempData() : data(nullptr) { alloc(); }
  TempData(const TempData &) = delete;
  TempData &operator=(const TempData &) = delete;
  ~TempData()
  {
    G_ASSERT(data);
    data->~T();
    DefaultAllocator::free(data);
    data = nullptr;
  }

  // The block, value-initialised (a grid of floats reads as zeros).
  void alloc()
  {
    G_ASSERT(!data);
    void *p = DefaultAllocator::realloc(nullptr, sizeof(T));
    data = p ? new (p) T() : nullptr;
    G_ASSERT(data);
  }

  T *get() const { return data; }
};
