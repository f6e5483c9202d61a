// fakes.h -- what the launcher's native tests put in place of the window system, the registry
// and the programs the commands start.
#pragma once
#include "launcher/gui.h"
#include "libs/inc/misc/config.h"
#include "tests/libs/heldKeys.h"
#include <string>
#include <vector>

// Mouse buttons held, as the input layer reads them.
extern HeldKeysInput fake_input;

// Mouse actions through the real input queue; processInput runs after each.
void mouse_move(GuiScreen &s, float x, float y);
void mouse_down(GuiScreen &s, int button);
void mouse_up(GuiScreen &s, int button);
void click(GuiScreen &s, float x, float y, int button = 1);

// The registry as the settings record: what a read gives (nullptr: no key) and the writes.
extern const ConfigSettings *fake_stored_settings;
extern std::vector<ConfigSettings> fake_written_settings;
extern int maker_site_opened, game_started;

// Records everything drawn; text is 6 pixels a character per scale, 8 high per line.
class RecordingRenderer : public IGuiRenderer
{
public:
  struct Call
  {
    std::string what; // "fill", "frame", "text"
    float x0, y0, x1, y1;
    uint32_t color;
    std::string text;
    int alignX, alignY, scale;
  };
  std::vector<Call> calls;
  int w = 640, h = 480, font = 8;

  int width() override { return w; }
  int height() override { return h; }
  int fontHeight() override { return font; }
  void fillRect(float x0, float y0, float x1, float y1, uint32_t c) override
  {
    calls.push_back({"fill", x0, y0, x1, y1, c, "", 0, 0, 0});
  }
  void frameRect(float x0, float y0, float x1, float y1, uint32_t c) override
  {
    calls.push_back({"frame", x0, y0, x1, y1, c, "", 0, 0, 0});
  }
  void drawText(const char *t, int len, float x, float y, int ax, int ay, uint32_t c, int scale) override
  {
    calls.push_back({"text", x, y, 0, 0, c, len < 0 ? std::string(t) : std::string(t, size_t(len)), ax, ay, scale});
  }
  void measureText(const char *t, int len, float &tw, float &th, int scale) override
  {
    size_t n = len < 0 ? strlen(t) : size_t(len);
    tw = float(6 * scale * int(n));
    th = n ? float(font * scale) : 0;
  }
};
