// font.h -- the debug text font "font.tga": text and solid rectangles in pixels with the origin
// at the bottom-left corner and y upward, drawn at once through the shared writer between
// start_draw_text and end_draw_text, or recorded into a render batch at any time; the text state
// with its stack; the plain splash frame.
#pragma once
#include "render/renderBatch.h"
#include "libs/inc/misc/gameApi.h"
#include "libs/inc/misc/utils.h"

struct TextState
{
  int lineGap;  // pixels between lines
  int glyphGap; // pixels between glyphs
  int scale;    // at least 1
};

// The font's own state: point filtering, its two vertex constants, no culling or depth, alpha
// blending and an alpha test of 1 while its run lasts.
class FontBatchState : public StdRenderBatchState
{
public:
  void begin(BaseRenderBatchState *prev) override;
  void end() override;
};

extern TextState text_state;
extern int font_cell_height; // pixels; 8 until the font is loaded
extern GAME_API TempString<256> splash_text;
extern GAME_API float splash_progress; // negative: no progress bar

// Start-up (after the shared writer, before the first splash) and shutdown; every failure to
// load is fatal.
void init_font();
void close_font();
// After every device reset or resize: scale = back-buffer height / (cell height * 30), at least 1.
void update_font_scale();
GAME_API StdRenderBatchState *get_font_batch_state();

// A null text is empty; a negative len runs to the terminating zero.
GAME_API void calc_text_size(const char *text, int len, int &width, int &height);
GAME_API void start_draw_text();
GAME_API void end_draw_text();
// Align -1 puts the text right of x and above y, 0 centres it, 1 puts it left of x and below y.
GAME_API void draw_text(const char *text, int len, int x, int y, int alignX, int alignY, D3dColor color);
GAME_API void draw_rect(int x0, int y0, int x1, int y1, D3dColor color);
// A one-pixel frame.
GAME_API void draw_box(int x0, int y0, int x1, int y1, D3dColor color);
GAME_API void batch_rect(RenderBatch &batch, int x0, int y0, int x1, int y1, D3dColor color);
GAME_API void batch_text(RenderBatch &batch, const char *text, int len, int x, int y, int alignX, int alignY,
                         D3dColor color);
void push_text_state();
void pop_text_state();

// Sets the splash text (cut to 255 characters) and progress and presents one splash frame.
GAME_API void show_splash(const char *text, float progress);
// The loading-screen frame before the distance-field font exists.
void draw_basic_splash();
