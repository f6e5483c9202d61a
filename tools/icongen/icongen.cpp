// icongen.cpp -- draws the programs' icon (an orange V on a blue disc) into a Windows .ico file
// with 16, 32 and 48 pixel images of 32 bits (alpha used, empty AND masks).
// Usage: icongen OUT.ico
#include "tools/common/writeFile.h"
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <algorithm>
#include <vector>

// Builds the whole icon in memory before writing it once. For each size, main asks draw for
// pixels; draw averages 16 calls to shade per pixel, and shade uses segment_distance to find the
// two strokes. The directory grows in one buffer and the images in another, because each directory
// entry needs its image's final offset, and the two are joined at the end.
static float segment_distance(float px, float py, float ax, float ay, float bx, float by)
{
  float dx = bx - ax, dy = by - ay;
  float t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  // Clamping keeps the nearest point on the segment, which gives the strokes round ends.
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return sqrtf(ex * ex + ey * ey);
}

// Straight (not premultiplied) colour of the point (x, y) in 0..1, top-down; alpha 0 outside.
static void shade(float x, float y, float rgba[4])
{
  float dx = x - 0.5f, dy = y - 0.5f, r = sqrtf(dx * dx + dy * dy);
  rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
  if (r > 0.48f)
    return;
  // Both strokes end at (0.5, 0.74); y grows downward, so they meet at the bottom.
  float v = std::min(segment_distance(x, y, 0.27f, 0.3f, 0.5f, 0.74f),
                     segment_distance(x, y, 0.73f, 0.3f, 0.5f, 0.74f));
  if (v < 0.075f)
  {
    rgba[0] = 0.93f, rgba[1] = 0.53f, rgba[2] = 0.13f;
  }
  else if (r > 0.43f)
  {
    rgba[0] = 0.67f, rgba[1] = 0.27f, rgba[2] = 0.07f;
  }
  else
  {
    float k = 1.0f - 0.6f * y;
    rgba[0] = 0.08f * k, rgba[1] = 0.13f * k, rgba[2] = 0.33f * k;
  }
  rgba[3] = 1;
}

// Bottom-up BGRA rows, each pixel averaged over 4 by 4 samples.
static std::vector<uint8_t> draw(int size)
{
  std::vector<uint8_t> out(size_t(size) * size * 4);
  const int n = 4;
  for (int py = 0; py < size; py++)
    for (int px = 0; px < size; px++)
    {
      float sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < n; sy++)
        for (int sx = 0; sx < n; sx++)
        {
          float c[4];
          shade((px + (sx + 0.5f) / n) / size, (py + (sy + 0.5f) / n) / size, c);
          // Weighting by alpha keeps the black of samples outside the disc from darkening its
          // edge.
          for (int i = 0; i < 3; i++)
            sum[i] += c[i] * c[3];
          sum[3] += c[3];
        }
      uint8_t *p = &out[(size_t(size - 1 - py) * size + px) * 4];
      float a = sum[3] / (n * n);
      // Dividing by the summed alpha restores straight colour: with 4 of 16 samples inside, alpha
      // is 64 but the colour stays full. The test avoids 0 / 0 outside the disc.
      for (int i = 0; i < 3; i++)
        p[2 - i] = uint8_t(lrintf(sum[3] > 0 ? 255 * sum[i] / sum[3] : 0));
      p[3] = uint8_t(lrintf(255 * a));
    }
  return out;
}

static void put16(std::vector<uint8_t> &b, unsigned v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
static void put32(std::vector<uint8_t> &b, unsigned v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

int main(int argc, char **argv)
{
  if (argc != 2)
  {
    fprintf(stderr, "usage: icongen OUT.ico\n");
    return 2;
  }
  const int sizes[] = {16, 32, 48};
  const int count = 3;
  std::vector<uint8_t> images, file;
  put16(file, 0), put16(file, 1), put16(file, count);
  // The first image follows the 6-byte header and three 16-byte entries, at 54.
  unsigned offset = 6 + 16 * count;
  for (int size : sizes)
  {
    std::vector<uint8_t> img;
    put32(img, 40), put32(img, unsigned(size)), put32(img, unsigned(size * 2)); // colour + mask rows
    put16(img, 1), put16(img, 32), put32(img, 0), put32(img, 0);
    put32(img, 0), put32(img, 0), put32(img, 0), put32(img, 0);
    std::vector<uint8_t> pixels = draw(size);
    img.insert(img.end(), pixels.begin(), pixels.end());
    // Mask rows are padded to 4 bytes: 48 pixels take 8 bytes a row, 16 take 4.
    img.resize(img.size() + size_t((size + 31) / 32 * 4) * size, 0); // AND mask: all shown
    file.push_back(uint8_t(size)), file.push_back(uint8_t(size)), file.push_back(0), file.push_back(0);
    // The size covers header, pixels and mask: 40 + 1024 + 64 = 1128 for 16 pixels, so the next
    // image starts at 1182.
    put16(file, 1), put16(file, 32), put32(file, unsigned(img.size())), put32(file, offset);
    offset += unsigned(img.size());
    images.insert(images.end(), img.begin(), img.end());
  }
  file.insert(file.end(), images.begin(), images.end());
  return write_file("icongen", argv[1], file) ? 0 : 1;
}
