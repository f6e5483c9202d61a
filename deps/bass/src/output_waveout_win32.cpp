// output_waveout_win32.cpp -- the Windows output: 16-bit stereo on wave-out, fed by a mixing thread
// that refills whichever of a few short buffers the device has played.
#include "core.h"
#include <mmsystem.h>

namespace
{
const int BUFFERS = 4;
// Four 20 ms buffers queue up to about 80 ms of sound, which is how long mixing can be held up,
// for example waiting for the library's lock, before the device runs dry.
const int BUFFER_MS = 20;

struct WaveOut : bass::Output
{
  HWAVEOUT device = nullptr;
  HANDLE done_event = nullptr;
  HANDLE thread = nullptr;
  volatile LONG running = 1;
  WAVEHDR headers[BUFFERS] = {};
  std::vector<int16_t> memory;
  int frames = 0;

  static DWORD WINAPI thread_main(void *self)
  {
    static_cast<WaveOut *>(self)->run();
    return 0;
  }

  void run()
  {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    while (InterlockedCompareExchange(&running, 1, 1))
    {
      // A header belongs to this thread only while WHDR_DONE is set; otherwise the device may
      // still be reading its memory. The event is auto-reset, so several finished buffers can
      // collapse into one wake-up, hence the scan of all headers each time.
      for (WAVEHDR &h : headers)
        if (h.dwFlags & WHDR_DONE)
        {
          h.dwFlags &= ~DWORD(WHDR_DONE);
          bass::mix(reinterpret_cast<int16_t *>(h.lpData), frames);
          waveOutWrite(device, &h, sizeof h);
        }
      WaitForSingleObject(done_event, 100);
    }
  }

  // Opens wave-out device id at rate; answers 0 or the BASS error.
  int open(UINT id, DWORD rate)
  {
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = rate * 4;
    done_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!done_event)
      return BASS_ERROR_MEM;
    MMRESULT r = waveOutOpen(&device, id, &f, DWORD_PTR(done_event), 0, CALLBACK_EVENT);
    if (r != MMSYSERR_NOERROR)
    {
      device = nullptr;
      return r == MMSYSERR_BADDEVICEID ? BASS_ERROR_DEVICE : BASS_ERROR_DRIVER;
    }
    // Rounded down to whole frames: 44100 Hz gives 882 frames, or 3528 bytes a buffer, and 11025
    // Hz gives 220.
    frames = int(rate) * BUFFER_MS / 1000;
    // The headers point into this vector, so it must not be resized while the device is open.
    memory.assign(size_t(frames) * 2 * BUFFERS, 0);
    for (int i = 0; i < BUFFERS; i++)
    {
      WAVEHDR &h = headers[i];
      h.lpData = reinterpret_cast<LPSTR>(memory.data() + size_t(i) * size_t(frames) * 2);
      h.dwBufferLength = DWORD(frames) * 4;
      waveOutPrepareHeader(device, &h, sizeof h);
      h.dwFlags |= WHDR_DONE; // the thread fills it first
    }
    // Started last, because the thread uses the device, headers and frames without a lock.
    thread = CreateThread(nullptr, 0, thread_main, this, 0, nullptr);
    if (!thread)
      return BASS_ERROR_MEM;
    SetEvent(done_event);
    return 0;
  }

  // The thread must end before the reset, which marks every queued buffer done and would set it
  // refilling them. Don't call this holding g.lock: the thread may be waiting for it in mix, and
  // the wait here has no timeout.
  void close() override
  {
    if (thread)
    {
      InterlockedExchange(&running, 0);
      SetEvent(done_event);
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
      thread = nullptr;
    }
    if (device)
    {
      waveOutReset(device);
      for (WAVEHDR &h : headers)
        if (h.dwFlags & WHDR_PREPARED)
          waveOutUnprepareHeader(device, &h, sizeof h);
      waveOutClose(device);
      device = nullptr;
    }
    if (done_event)
      CloseHandle(done_event);
    done_event = nullptr;
  }
};
}

namespace bass
{
Output *open_device_output(int device, DWORD rate)
{
  UINT count = waveOutGetNumDevs();
  if (count == 0 || device == 0 || (device > 0 && UINT(device) > count))
  {
    set_error(BASS_ERROR_DEVICE);
    return nullptr;
  }
  // The default device (-1) is the wave mapper, which follows the system's choice.
  UINT id = device < 0 ? WAVE_MAPPER : UINT(device - 1);
  WaveOut *out = new WaveOut();
  if (int e = out->open(id, rate))
  {
    // Copes with a half-finished open, since each step checks its own handle.
    out->close();
    delete out;
    set_error(e);
    return nullptr;
  }
  return out;
}
}
