// rendererStubs.h -- renderer functions the world passes call whose own parts are not built yet:
// the scene image's UI state, the debug visualisation and the common effects. Each owner replaces
// its entry here with the real function in its own file.
#pragma once
#include "libs/inc/misc/math3d.h"

struct Texture;

// The UI image state that shows the grabbed scene takes the scene image texture.
void set_scene_image_state_texture(Texture *tex);
void start_draw_debug_vis();
void end_draw_debug_vis();
void draw_debug_vis_cross_point(vec4f p, float size, D3dColor color);
void render_common_fx(float t, float k);
void init_common_fx();
void update_common_fx(float dt);
void reset_common_fx();
