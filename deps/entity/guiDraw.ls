// guiDraw.ls -- the GUI's drawing with the game's 2D primitives.
#include "deps/entity/gui.h"
#include "render/d3d_device.h"

float gui_unit() { return float(d3d_ht) * 0.001f; }

// The renderer's rounded boxes and distance-field fonts are not there yet: nothing is drawn,
// and a text is measured as half its size per character.
void gui_draw_box(vec4f, vec4f, float, vec4f) {}
void gui_draw_text(vec4f, const char *, float, vec4f, int) {}
float gui_text_width(const char *text, float size) { return float(strlen(text)) * size * 0.5f; }
