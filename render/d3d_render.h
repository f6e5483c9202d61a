// d3d_render.h -- the one Direct3D 9 device: its life, the frame with the GPU throttle, draw
// calls and clears, render targets, viewport and matrices, render states, front-buffer grab.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include "render/d3d_device.h"
#include "libs/inc/misc/math3d.h"

struct Texture;

extern GAME_API bool d3d_limit_buffered_frames;

// Creates everything; a device that cannot be made is fatal (the host does not test the result).
bool init_d3d(HWND window, int width, int height);
void close_d3d();
// Resets to a new size (0 keeps the current one) or window mode.
bool resize_d3d(int width, int height, bool fullscreen, bool force);
// True when the device can draw now; resets it when it can be reset or a reset was left incomplete.
bool check_d3d_device();
// One frame through draw_game_frame(t); true when drawn, to be presented.
bool render_frame(float t);
void present_frame();
void present_splash_frame();
void set_default_samplers();

void draw_indexed(int prim_type, int base_vertex, int min_index, int num_verts, int start_index, int prim_count);
void draw_prim(int prim_type, int start_vertex, int prim_count);
GAME_API void draw_postfx();
GAME_API void clear_view(D3dColor color);
GAME_API void clear_view_color(D3dColor color);
GAME_API void clear_view_z();

// Format codes 1..8: A8R8G8B8, G16R16, R16F, G16R16F, A16B16G16R16F, R32F, G32R32F, A32B32G32R32F.
D3DFORMAT get_d3d_format(int code);
Texture *create_rt_texture(int width, int height, int format_code);
Texture *create_screen_rt(); // 0 by 0: the back-buffer size, across resets too
void set_render_target(Texture *tex, int index, bool with_depth);
void set_back_buffer_rt();
void copy_texture(Texture *from, Texture *to);
bool copy_back_buffer_to_texture(Texture *tex);
bool is_blendable_rt_format(int format_code);

GAME_API void set_viewport(int x, int y, int width, int height);
GAME_API void set_view_tm(const Matrix44 &tm);
GAME_API void set_proj_tm(const Matrix44 &tm);
GAME_API void set_proj_tm(float fov, float aspect, float znear, float zfar);
GAME_API void get_glob_tm(Matrix44 &tm);

GAME_API void set_blend_none();
GAME_API void set_blend_additive();
GAME_API void set_blend_smooth_add();
GAME_API void set_blend_alpha();
GAME_API void set_blend_prealpha();
GAME_API void set_blend_multiply();
GAME_API void set_atest(int ref);
GAME_API void set_cull_mode(int cull);
GAME_API void set_zenable(bool on);
GAME_API void set_zwrite(bool on);
GAME_API void set_color_write_mask(int mask);
GAME_API void set_wireframe(bool on);
GAME_API void set_stencil_test(int mask, int ref, int func);
GAME_API void set_stencil_replace_bits(int bits);

// The window's client area as 32-bit A8R8G8B8 rows pitch bytes apart, clipped to the screen;
// null when nothing of it is on screen or a step fails.
void *grab_front_buffer(int &width, int &height, int &pitch);
void release_front_buffer_grab();

// Part of the window's client rectangle (origin x, y; size w, h) inside a screen of the given size.
bool clip_grab_rect(int x, int y, int w, int h, int screen_w, int screen_h, RECT &out);
