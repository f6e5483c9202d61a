// rendererStubs.h -- renderer functions the world passes call whose own parts are not built yet:
// the scene image's UI state. Each owner replaces its entry here with the real function in its
// own file.
#pragma once

struct Texture;

// The UI image state that shows the grabbed scene takes the scene image texture.
void set_scene_image_state_texture(Texture *tex);
