// output_record.cpp -- an output without a device or a thread: a test mixes into it step by step.
#include "core.h"
#include "record.h"

namespace
{
bool wanted;
std::vector<int16_t> recording;

struct RecordOutput : bass::Output
{
  void close() override {}
};
}

void bass_record_output(bool on) { wanted = on; }

void bass_record_step(int frames)
{
  size_t at = recording.size();
  recording.resize(at + size_t(frames) * 2);
  bass::mix(recording.data() + at, frames);
}

const std::vector<int16_t> &bass_recording() { return recording; }
void bass_record_clear() { recording.clear(); }

namespace bass
{
bool record_output_wanted() { return wanted; }

Output *open_record_output()
{
  recording.clear();
  return new RecordOutput();
}
}
