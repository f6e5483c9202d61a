// renderScene.h -- the frame's scene: view set-up, the forward and the deferred pass into the
// scene image, the quarter-size targets and the grab of the back buffer.
#pragma once
#include "render/sceneView.h"
#include "libs/inc/misc/gameApi.h"

struct Texture;
class StdRenderBatchState;

extern Texture *scene_image_tex;      // back-buffer size; the host makes it at start-up
extern Texture *low_res_scene_tex[4]; // a quarter of the back buffer on each side
// UI images of the grabbed scene (menus, loading screens); its texture is the scene image once
// one was grabbed, none before.
extern GAME_API StdRenderBatchState scene_image_state;

// The whole scene of the frame, t seconds after the last update: the pass of the quality, then
// the debug shapes and the effects over it; apply_postfx follows.
void render_scene(float t);
void render_scene_forward(float t, float k);
// High quality: G-buffer, shadow balls, light, horizon and sky, composite (render/README.md).
void render_scene_deferred(float t, float k, const Matrix44 &projection);
// The deferred pass's own shaders, made by the host on high quality.
void create_deferred_shaders();
void destroy_deferred_shaders();
// Changes gfx_quality while running: the land renderer, the deferred shaders and the shadows
// are made again for it (the sky and the post-effects serve both qualities as they are).
void set_world_quality(int quality);
// Releases and recreates the quarter-size targets (at least 1 by 1); after every reset too.
void create_low_res_scene_textures();
void release_low_res_scene_textures();
// Copies the back buffer into the scene image for menus and loading screens.
void grab_scene_image();

// Shared by the two passes: vs c8 fog, c30 sun, c31..c42 sky colours; the wireframe's clear.
void set_world_constants();
static const unsigned WIREFRAME_GREY = 0xB4B4B4B4;
