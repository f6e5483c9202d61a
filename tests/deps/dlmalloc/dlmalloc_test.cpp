// dlmalloc_test.cpp -- the second heap: alignment, contents kept across reallocation, limits.
#include <dlmalloc.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <vector>

// Sizes run 0, 7, 14 up to 2996, so zero bytes must also give a real block. The blocks stay
// allocated until the loop ends, so that each check sees a fresh address rather than one just
// freed.
TEST(SecondHeap, EveryBlockIs16ByteAligned)
{
  std::vector<void *> blocks;
  for (size_t size = 0; size < 3000; size += 7)
  {
    void *p = dlmalloc(size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((uintptr_t)p % 16, 0u) << size;
    memset(p, 0xAB, size);
    blocks.push_back(p);
  }
  for (void *p : blocks)
    dlfree(p);
  dlfree(nullptr);
}

TEST(SecondHeap, ReallocKeepsContentsAcrossSizes)
{
  // The order mixes growing and shrinking, with 512 next to 513, so blocks move between small and
  // large sizes both ways.
  const size_t sizes[] = {16, 600, 40, 100000, 520, 8, 512, 513, 3};
  unsigned char *p = (unsigned char *)dlrealloc(nullptr, 5);
  for (int i = 0; i < 5; i++)
    p[i] = (unsigned char)(i * 7 + 1);
  size_t kept = 5;
  for (size_t size : sizes)
  {
    p = (unsigned char *)dlrealloc(p, size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((uintptr_t)p % 16, 0u);
    // Only the smaller of the old and new size must survive. From 600 to 40 that is 40 bytes, and
    // from 40 to 100000 it is 40 again.
    size_t check = kept < size ? kept : size;
    for (size_t i = 0; i < check; i++)
      ASSERT_EQ(p[i], (unsigned char)(i * 7 + 1)) << "size " << size << " byte " << i;
    for (size_t i = 0; i < size; i++)
      p[i] = (unsigned char)(i * 7 + 1);
    kept = size;
  }
  EXPECT_EQ(dlrealloc(p, 0), nullptr);
}

TEST(SecondHeap, BlocksDoNotOverlap)
{
  std::vector<unsigned char *> blocks;
  for (int i = 0; i < 2000; i++)
  {
    size_t size = 16 + (i * 37) % 700;
    unsigned char *p = (unsigned char *)dlmalloc(size);
    memset(p, i & 0xFF, size);
    blocks.push_back(p);
    if (i % 3 == 0)
    {
      // Steps of three in i give a different i / 2 each time (0, 1, 3, 4), so no block is freed
      // twice. At i = 0 the block just pushed is the one freed.
      dlfree(blocks[i / 2]);
      blocks[i / 2] = nullptr;
    }
  }
  for (size_t i = 0; i < blocks.size(); i++)
  {
    if (!blocks[i])
      continue;
    size_t size = 16 + (i * 37) % 700;
    for (size_t k = 0; k < size; k++)
      ASSERT_EQ(blocks[i][k], (unsigned char)(i & 0xFF)) << i;
    dlfree(blocks[i]);
  }
}

// A size whose rounding or header would wrap is refused, never turned into a tiny block.
TEST(SecondHeap, ImpossibleSizesAreRefused)
{
  EXPECT_EQ(dlmalloc(SIZE_MAX), nullptr);
  EXPECT_EQ(dlmalloc(SIZE_MAX - 8), nullptr);
  void *p = dlmalloc(32);
  EXPECT_EQ(dlrealloc(p, SIZE_MAX - 4), nullptr);
  dlfree(p); // still ours after the refused reallocation
}
