// rendererStubs.cpp -- no-op stand-ins until the scene image state and the effects land.
#include "render/rendererStubs.h"
#include "render/commonFx.h"

void set_scene_image_state_texture(Texture *) {}
void render_common_fx(float, float) {}
void init_common_fx() {}
