// record.h -- the test output: BASS_Init opens it in place of a device, and the test mixes by hand.
#pragma once
#include <stdint.h>
#include <vector>

// While on, BASS_Init with any device but 0 opens the recording output.
void bass_record_output(bool on);
// Mixes frames more output frames and appends them to the recording (16-bit stereo).
void bass_record_step(int frames);
// The recording so far, left and right interleaved; cleared by BASS_Init.
const std::vector<int16_t> &bass_recording();
void bass_record_clear();
