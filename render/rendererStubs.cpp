// rendererStubs.cpp -- no-op stand-ins until the scene image state, debug visualisation and
// effects land.
#include "render/rendererStubs.h"

void set_scene_image_state_texture(Texture *) {}
void start_draw_debug_vis() {}
void end_draw_debug_vis() {}
void draw_debug_vis_cross_point(vec4f, float, D3dColor) {}
void render_common_fx(float, float) {}
void init_common_fx() {}
void update_common_fx(float) {}
void reset_common_fx() {}
