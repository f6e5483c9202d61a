// wine_device.h -- the one window and device of a Wine test program, scratch files in a data
// folder of its own, and pixel readback.
#pragma once
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include <stdint.h>
#include <string>
#include <vector>

// A visible popup window whose client area is the whole window.
HWND open_test_window(int width, int height);
// The window and the device on it, made once per program; app_path points at a fresh folder.
void open_test_device(int width, int height);
void set_window_rect(int x, int y, int width, int height);
HWND test_window();

// A file of the data folder, written whole.
void write_data_file(const char *name, const void *bytes, size_t size);
inline void write_data_file(const char *name, const std::vector<uint8_t> &bytes) { write_data_file(name, bytes.data(), bytes.size()); }

// Level 0 of a render-target texture (or the back buffer when null), as 0xAARRGGBB rows.
std::vector<uint32_t> read_pixels(Texture *rt, int &width, int &height);

// Fixed-function drawing in clip space (identity transforms): a rectangle of one colour at depth z,
// wound as the device draws front faces, or the other way round.
void prepare_flat_drawing();
void draw_flat_rect(uint32_t argb, float x0, float y0, float x1, float y1, float z = 0.5f, bool reversed = false);
