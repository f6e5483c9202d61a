// uiPrimitives.h -- the GUI's rounded boxes and textured images for a render batch, drawn inside
// start_dist_font_render ... end_dist_font_render (screen pixels, origin top-left, y downward).
// The program only packs each box's values into its vertices; roundedBox.sh shades the box.
#pragma once
#include "render/renderBatch.h"
#include "libs/inc/misc/gameApi.h"

// The shared shaders, declarations and the rounded boxes' state; the game-logic library calls
// both at its start.
GAME_API void init_rounded_box_render();
GAME_API void init_ui_image_render();
// A state for images of one texture: the given shader, or "uiImage.sh" when null.
GAME_API void init_ui_image_state(StdRenderBatchState &state, Texture *texture, Shader *shader);
// rect and uv are (min x, min y, max x, max y).
GAME_API void render_ui_image(RenderBatch &batch, StdRenderBatchState &state, vec4f rect, D3dColor color, vec4f uv);
// A box of corner radius (at least 0.5) in rect; edges are the four widths of the band along
// its sides in which colorA turns into colorB; p5 >= 0 adds the halo of colour B around the
// box moved by the offsets and grown by p4, p5 pixels wide.
GAME_API void render_rounded_box(RenderBatch &batch, vec4f rect, vec4f edges, D3dColor colorA, float radius, float offsetX,
                        float offsetY, float p4, D3dColor colorB, float p5);

// A value clamped to 0..255 (NaN to 0) and rounded: the bytes of the packed vertex values.
uint32_t ui_byte(float v);
