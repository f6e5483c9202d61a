// renderScene.h -- the frame's scene: view set-up, the forward pass into the scene image, the
// quarter-size targets and the grab of the back buffer.
#pragma once
#include "render/sceneView.h"

struct Texture;

extern Texture *scene_image_tex;      // back-buffer size; the host makes it at start-up
extern Texture *low_res_scene_tex[4]; // a quarter of the back buffer on each side

// The whole scene of the frame, t seconds after the last update; apply_postfx follows.
void render_scene(float t);
void render_scene_forward(float t, float k);
// Releases and recreates the quarter-size targets (at least 1 by 1); after every reset too.
void create_low_res_scene_textures();
void release_low_res_scene_textures();
// Copies the back buffer into the scene image for menus and loading screens.
void grab_scene_image();
