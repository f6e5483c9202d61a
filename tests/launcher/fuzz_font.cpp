// fuzz_font.cpp -- fuzz target: a font grid of arbitrary pixels, then text of arbitrary bytes
// measured and drawn anywhere in and around a small target (extents, advances, clipping).
#include "libs/inc/misc/config.h"
#include "launcher/settingsScreen.h"
#include <stdint.h>
#include <string.h>
#include <vector>

void read_config_settings(ConfigSettings &) {}
bool write_config_settings(const ConfigSettings &) { return true; }
void start_game_program() {}
void open_maker_site() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 8)
    return 0;
  // Cells of 1 to 12 pixels a side: the build's font grid has 9 by 12.
  int w = 16 * (1 + data[0] % 12), h = 16 * (1 + data[1] % 12), scale = 1 + data[2] % 5;
  float x = float(int8_t(data[3])), y = float(int8_t(data[4]));
  int alignX = data[5] % 3 - 1, alignY = data[6] % 3 - 1;
  size_t textLen = data[7] % 48;
  data += 8, size -= 8;
  if (textLen > size)
    textLen = size;
  std::vector<char> text(data, data + textLen);
  data += textLen, size -= textLen;

  DynArray<uint32_t> px;
  px.resize(w * h);
  for (int i = 0; i < w * h && size; i++)
    px[i] = size_t(i) < size ? uint32_t(data[i]) << 24 | 0xFFFFFF : 0;
  SoftwareGuiRenderer r;
  r.setFont(r.addFont("fuzz.tga", w, h, px));
  std::vector<uint32_t> target(40 * 24, 0);
  r.setTarget(target.data(), 40 * 4, 40, 24);
  float tw, th;
  r.measureText(text.data(), int(text.size()), tw, th, scale);
  r.drawText(text.data(), int(text.size()), x, y, alignX, alignY, 0xFFFFFFFF, scale);
  return 0;
}
