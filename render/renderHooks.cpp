// renderHooks.cpp -- the no-op defaults of the renderer's outside calls.
#include "render/renderHooks.h"

static void no_frame(float) {}
static void nothing() {}
static void no_text(const char *) {}
static void no_text_len(const char *, int) {}

void (*draw_game_frame)(float t) = no_frame;
void (*draw_splash)() = nothing;
void (*app_after_resize)() = nothing;
void (*set_error_message)(const char *text) = no_text;
void (*append_error_message)(const char *text, int len) = no_text_len;

// The host's display settings, read by the device layer.
bool isFullscreen = false;
bool app_use_vsync = false;
