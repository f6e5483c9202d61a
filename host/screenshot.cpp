// screenshot.cpp -- the front buffer written as a PNG file into "shots/".
#include "host/screenshot.h"
#include "render/d3d_render.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/refTime.h"
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace
{
bool file_exists(const char *name) { return GetFileAttributesA(make_full_path(name)) != INVALID_FILE_ATTRIBUTES; }
}

void take_screenshot()
{
  int64_t start = get_ref_time();
  debug("screenshot...");
  int width, height, pitch;
  const uint8_t *grab = (const uint8_t *)grab_front_buffer(width, height, pitch);
  if (!grab)
    return;
  // The grab is locked for reading: the file's rows are made in a copy. A8R8G8B8 is B, G, R, A in
  // memory; the file wants R, G, B, A, all opaque.
  uint8_t *rgba = (uint8_t *)malloc(size_t(width) * height * 4);
  if (!rgba)
  {
    release_front_buffer_grab();
    debug("failed to save screenshot: no memory for %dx%d", width, height);
    return;
  }
  for (int y = 0; y < height; y++)
  {
    const uint8_t *p = grab + size_t(y) * pitch;
    uint8_t *q = rgba + size_t(y) * width * 4;
    for (int x = 0; x < width; x++, p += 4, q += 4)
    {
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
      q[3] = 255;
    }
  }
  release_front_buffer_grab();

  time_t now = time(nullptr);
  char name[64];
  screenshot_name(localtime(&now), file_exists, name, sizeof name);
  // The folder is not there on a fresh install.
  CreateDirectoryA(make_full_path("shots"), nullptr);
  TempString<260> path = make_full_path(name);
  stbi_write_png_compression_level = 9;
  bool ok = stbi_write_png(path, width, height, 4, rgba, width * 4) != 0;
  free(rgba);
  if (ok)
    debug("screenshot captured to '%s' in %d ms", path.text, get_time_msec(get_ref_time() - start));
  else
    debug("failed to save screenshot to '%s'", path.text);
}
