// renderHooks.h -- what the renderer calls outside itself: the host's frame content, splash and
// after-resize step, and the error bar. No-ops until their owners set them.
#pragma once

extern void (*draw_game_frame)(float t);
extern void (*draw_splash)();
extern void (*app_after_resize)();
extern void (*set_error_message)(const char *text);
extern void (*append_error_message)(const char *text, int len);
