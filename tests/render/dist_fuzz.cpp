// dist_fuzz.cpp -- a distance-field font descriptor from arbitrary bytes (an icon set's when built
// with DIST_ICONS): the read fails or gives tables that lay out and write text (icons) soundly.
#include "render/distFont.h"
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size == 0)
    return 0;
  FILE *f = fmemopen((void *)data, size, "r");
  if (!f)
    return 0;
  char page[256];
  RenderBatch batch(4096);
  StdRenderBatchState state;
#ifdef DIST_ICONS
  DistIcons icons;
  if (icons.read(f, "fuzz", page))
    for (int id = 0; id < icons.icons.size() && id < 64; id++)
    {
      icons.getIconId(icons.icons[id].name);
      icons.renderIcon(batch, make4(10, 20, 0.6f, 0.8f), 1.5f, id, 1, 2, 3, 4, 0, 0, 0, 0, 0, &state);
    }
#else
  DistFont font;
  if (font.read(f, "fuzz", page))
  {
    const char *text = (const char *)data;
    int len = size < 200 ? int(size) : 200;
    int n;
    font.calcTextBox(text, len, &n);
    font.renderText(batch, make4(0, 0, 100, 50), int(data[0]), 0xFFFFFFFF, 24, text, len, 0, 2, 2, 4, 0, &state);
  }
#endif
  fclose(f);
  return 0;
}
