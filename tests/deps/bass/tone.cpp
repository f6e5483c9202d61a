// tone.cpp -- plays one test sound through bass.dll on the default device, for sound_wine.sh to
// record: "stream" (440 Hz, 1 s, level 0.5), "sample" (660 Hz, 0.8 s, level 0.25), "right" (a 3D
// 550 Hz source 2 units to the listener's right), "fade" (440 Hz fading out and stopping over 1 s).
#include <bass.h>
#include "tests/deps/bass/waveFile.h"
#include <math.h>
#include <stdio.h>
#include <string.h>

namespace
{
Bytes sine(double hz, double level, double seconds)
{
  std::vector<int16_t> s(size_t(seconds * 44100));
  for (size_t i = 0; i < s.size(); i++)
    s[i] = int16_t(lrint(32767 * level * sin(2 * 3.14159265358979323846 * hz * double(i) / 44100)));
  return wave16(1, 44100, s);
}

void wait_while_playing(DWORD channel)
{
  while (BASS_ChannelIsActive(channel) == BASS_ACTIVE_PLAYING)
    Sleep(10);
  Sleep(300); // the buffers queued after the end reach the device
}
}

int main(int argc, char **argv)
{
  const char *mode = argc > 1 ? argv[1] : "";
  printf("BASS version %08lx\n", (unsigned long)BASS_GetVersion());
  if (!BASS_Init(-1, 44100, BASS_DEVICE_3D, nullptr, nullptr))
  {
    printf("BASS_Init failed: error %d\n", BASS_ErrorGetCode());
    return 2;
  }
  BASS_Set3DFactors(1, 1, 1);
  BASS_3DVECTOR origin = {0, 0, 0}, front = {0, 0, 1}, top = {0, 1, 0};
  BASS_Set3DPosition(&origin, &origin, &front, &top);
  BASS_Apply3D();
  Sleep(100);
  Bytes file;
  DWORD channel = 0;
  if (strcmp(mode, "stream") == 0 || strcmp(mode, "fade") == 0)
  {
    file = sine(440, 0.5, strcmp(mode, "fade") == 0 ? 1.5 : 1.0);
    channel = BASS_StreamCreateFile(TRUE, file.data(), 0, file.size(), BASS_SAMPLE_FLOAT);
  }
  else if (strcmp(mode, "sample") == 0 || strcmp(mode, "right") == 0)
  {
    bool right = strcmp(mode, "right") == 0;
    file = right ? sine(550, 0.5, 0.8) : sine(660, 0.25, 0.8);
    HSAMPLE s = BASS_SampleLoad(TRUE, file.data(), 0, DWORD(file.size()), 1, right ? BASS_SAMPLE_3D : 0);
    channel = BASS_SampleGetChannel(s, FALSE);
    BASS_3DVECTOR place = {2, 0, 0};
    if (right && !BASS_ChannelSet3DPosition(channel, &place, nullptr, nullptr))
      channel = 0;
    BASS_Apply3D();
  }
  if (!channel || !BASS_ChannelPlay(channel, FALSE))
  {
    printf("no channel for '%s': error %d\n", mode, BASS_ErrorGetCode());
    return 3;
  }
  if (strcmp(mode, "fade") == 0)
    BASS_ChannelSlideAttribute(channel, BASS_ATTRIB_VOL, -1, 1000);
  wait_while_playing(channel);
  BASS_Free();
  printf("played '%s'\n", mode);
  return 0;
}
