// ddsWrite.h -- DDS files written from 0xAARRGGBB pixels: A8R8G8B8, X8R8G8B8, L8 (from red),
// DXT1 and DXT5 (stb_dxt), with an optional box-filtered mip chain.
#pragma once
#include <stdint.h>
#include <vector>

// The next mip level: each texel the average (rounded) of up to 2x2 texels of the level above.
std::vector<uint32_t> dds_half_level(const std::vector<uint32_t> &pixels, int width, int height);
// The bytes of one level in the file's layout.
std::vector<uint8_t> dds_encode_level(uint32_t format, const uint32_t *pixels, int width, int height);
// A whole file; mips makes the full chain down to 1x1.
std::vector<uint8_t> build_dds(uint32_t format, int width, int height, const uint32_t *pixels, bool mips);
