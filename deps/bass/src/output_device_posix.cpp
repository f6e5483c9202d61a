// output_device_posix.cpp -- a platform without sound devices: every device number but 0 is invalid.
#include "core.h"

namespace bass
{
Output *open_device_output(int, DWORD)
{
  set_error(BASS_ERROR_DEVICE);
  return nullptr;
}
}
