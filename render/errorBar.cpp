// errorBar.cpp -- the error message and the visual log, kept and drawn with the debug font.
#include "render/errorBar.h"
#include "render/d3d_device.h"
#include "render/font.h"
#include "libs/inc/misc/debug.h"
#include <stdarg.h>
#include <string.h>

// Keeps one message and a bounded list of log lines between frames and draws them on request. The
// message array is either empty or ends in a terminating zero, which the append and the drawing
// rely on. Both drawing functions set their own scale between a push and a pop, so the caller's
// text state survives.
DynArray<char> error_message_text;
DynArray<TempString<128>> visual_log_lines;

static const int MAX_VISUAL_LOG_LINES = 100;

void set_error_message(const char *text)
{
  error_message_text.clear();
  if (!text || !*text)
    return;
  error_message_text.assign(text, int(strlen(text)) + 1);
  debug("ERROR MESSAGE SET: %s", text);
}

void append_error_message(const char *text, int len)
{
  if (!text)
    return;
  size_t n = len < 0 ? strlen(text) : strnlen(text, size_t(len));
  if (n == 0)
    return;
  if (has_error_message())
  {
    // Appending "cd" to "ab" gives "ab\ncd", with a new zero added below.
    error_message_text.last() = '\n'; // in place of the terminating zero
    error_message_text.appendMany(int(n), text);
  }
  else
    error_message_text.assign(text, int(n));
  error_message_text.append(0);
}

bool has_error_message() { return error_message_text.size() > 0; }

void draw_error_message()
{
  if (!has_error_message())
    return;
  push_text_state();
  text_state.scale = 2;
  draw_rect(0, d3d_ht - 12 * font_cell_height, d3d_wd, d3d_ht, 0xCC660000);
  // Vertical alignment 1 hangs the text from y, one cell height below the top edge of the bar.
  draw_text(error_message_text.data, -1, d3d_wd / 2, d3d_ht - font_cell_height, 0, 1, 0xFFFFEE00);
  pop_text_state();
}

void visual_log(const char *fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  visual_log_lines.appendNew().vformat(fmt, args);
  va_end(args);
  // Trimming after the append keeps the newest line and drops the oldest.
  if (visual_log_lines.size() > MAX_VISUAL_LOG_LINES)
    visual_log_lines.remove(0, visual_log_lines.size() - MAX_VISUAL_LOG_LINES);
}

void draw_visual_log()
{
  push_text_state();
  text_state.scale = 2;
  int n = visual_log_lines.size(), step = 2 * font_cell_height;
  // y grows upward, so the newest line is lowest: three lines with a step of 16 land at 48, 32 and
  // 16.
  for (int i = 0; i < n; i++)
    draw_text(visual_log_lines[i], -1, step, (n - i) * step, -1, -1, 0xFFFFFFFF);
  pop_text_state();
}

void clear_visual_log() { visual_log_lines.release(); }
