// bassTest.h -- a fixture with the library opened on the recording output, and what it recorded.
#pragma once
#include <bass.h>
#include "deps/bass/src/record.h"
#include "tests/deps/bass/waveFile.h"
#include <gtest/gtest.h>

struct BassTest : ::testing::Test
{
  void SetUp() override
  {
    bass_record_output(true);
    ASSERT_TRUE(BASS_Init(-1, 44100, BASS_DEVICE_3D, nullptr, nullptr));
  }
  void TearDown() override
  {
    BASS_Free();
    bass_record_output(false);
  }
  // Output frame i of the recording: left (side 0) or right (side 1).
  static int out(size_t i, int side) { return bass_recording()[2 * i + size_t(side)]; }
  static size_t recorded() { return bass_recording().size() / 2; }
  // A stream over file (kept alive by the fixture).
  HSTREAM stream(const Bytes &file, DWORD flags = 0)
  {
    files.push_back(file);
    return BASS_StreamCreateFile(TRUE, files.back().data(), 0, files.back().size(), flags);
  }
  std::vector<Bytes> files;
};
