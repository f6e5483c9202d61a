// postfx.h -- the scene image brought to the back buffer with the frame's tint, and the four
// screen-size targets that the passes and the anti-aliasing borrow.
#pragma once

struct Texture;

extern Texture *screen_rt_a, *screen_rt_b, *screen_rt_c, *screen_rt_d;
extern Texture *postfx_fp16_rt; // null unless the adapter blends A16B16G16R16F targets

void init_postfx();
void close_postfx();
void apply_postfx();
// The anti-aliasing of the scene image (use_ppaa); the handles of the scene image and the four
// targets are exchanged on the way (mlaa.h).
void apply_mlaa();
