// wave.h -- RIFF WAVE files held in memory: the format check and the decoding to float frames.
#pragma once
#include <stddef.h>
#include <stdint.h>

// A parsed file. Invariant after a successful wave_parse: data points at frames * block_align
// readable bytes inside the parsed buffer, channels is 1 or 2, frames is 1 to 2^31 - 1.
struct WaveFormat
{
  bool is_float;      // IEEE float samples (32-bit); else integer PCM
  int channels;       // 1 or 2
  uint32_t rate;      // frames per second, 1000 to 192000
  int bits;           // container bits per sample: 8, 16, 24 or 32
  int block_align;    // bytes per frame
  const uint8_t *data;
  uint64_t frames;
};

// Checks every size in the file against the buffer and against each other; answers 0, or the
// BASS error code: BASS_ERROR_FILEFORM for a file that is not a well-formed WAVE file,
// BASS_ERROR_FORMAT for a well-formed one in a sample format we do not play.
int wave_parse(const void *file, size_t size, WaveFormat *out);

// Decodes count frames from frame first (first + count <= frames) as interleaved floats in -1..1.
void wave_decode(const WaveFormat &w, uint64_t first, size_t count, float *out);
