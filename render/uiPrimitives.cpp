// uiPrimitives.cpp -- rounded boxes (264 bytes each) and UI images (120 bytes) into a render batch.
#include "render/uiPrimitives.h"
#include "render/d3d_misc.h"
#include "render/d3d_shaders.h"
#include "render/vsdElement.h"

// The init functions fill these three once, and the render calls then only read them. A rounded
// box always goes through the one state here, while each image state belongs to its caller and
// takes a copy of the shader and declaration pointers. So init_ui_image_render must run before
// init_ui_image_state, or the state keeps null pointers.
static StdRenderBatchState rounded_box_state;
static Shader *ui_image_shader;
static IDirect3DVertexDeclaration9 *ui_image_vdecl;

struct UiImageVertex
{
  float x, y;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(UiImageVertex) == 20, "the UI image's vertex layout");

struct RoundedBoxVertex
{
  float x, y;
  float cx, cy, w, h; // the rect's centre and size
  uint32_t edges, colorA, colorB;
  uint32_t shape; // offset x, offset y, p4 (each + 127.5), radius
  float p5;
};
static_assert(sizeof(RoundedBoxVertex) == 44, "the rounded box's vertex layout");

uint32_t ui_byte(float v)
{
  if (!(v > 0)) // NaN too
    return 0;
  // Tested before the conversion, because turning a float beyond the integer's range into uint32_t
  // is undefined.
  if (v >= 255)
    return 255;
  return uint32_t(v + 0.5f);
}

// Byte order of a D3DCOLOR, 0xAARRGGBB, so the shader reads the arguments back as x, y, z, w: (1,
// 2, 3, 4) packs to 0x04010203.
static uint32_t pack_bytes(float r, float g, float b, float a)
{
  return ui_byte(a) << 24 | ui_byte(r) << 16 | ui_byte(g) << 8 | ui_byte(b);
}

void init_rounded_box_render()
{
  // The offsets must follow RoundedBoxVertex: 8 is cx to h as one FLOAT4, 24 edges, 28 and 32 the
  // colours, 36 shape, 40 p5.
  static const VsdElement layout[] = {{0, 0, 2, 0, 0},  {8, 0, 4, 3, 0},  {24, 0, 5, 3, 1}, {28, 0, 5, 2, 0},
                                      {32, 0, 5, 2, 1}, {36, 0, 5, 3, 2}, {40, 0, 1, 3, 3}, VSD_END};
  rounded_box_state.shader = create_shader("roundedBox.sh", "");
  rounded_box_state.vdecl = get_vdecl(layout);
  rounded_box_state.stride = sizeof(RoundedBoxVertex);
  rounded_box_state.texture = nullptr;
}

void init_ui_image_render()
{
  static const VsdElement layout[] = {{0, 0, 2, 0, 0}, {8, 0, 5, 2, 0}, {12, 0, 2, 3, 0}, VSD_END};
  ui_image_shader = create_shader("uiImage.sh", "");
  ui_image_vdecl = get_vdecl(layout);
}

void init_ui_image_state(StdRenderBatchState &state, Texture *texture, Shader *shader)
{
  state.shader = shader ? shader : ui_image_shader;
  state.vdecl = ui_image_vdecl;
  state.stride = sizeof(UiImageVertex);
  state.texture = texture;
}

void render_ui_image(RenderBatch &batch, StdRenderBatchState &state, vec4f rect, D3dColor color, vec4f uv)
{
  float r[4], t[4];
  store4(r, rect);
  store4(t, uv);
  UiImageVertex *v = (UiImageVertex *)batch.add(&state, rect, 6 * int(sizeof(UiImageVertex)), 2);
  const UiImageVertex lt = {r[0], r[1], color.u, t[0], t[1]}, rt = {r[2], r[1], color.u, t[2], t[1]};
  const UiImageVertex rb = {r[2], r[3], color.u, t[2], t[3]}, lb = {r[0], r[3], color.u, t[0], t[3]};
  // Two triangles, lt rt rb and lt rb lb, share the diagonal and wind the same way.
  v[0] = lt, v[1] = rt, v[2] = rb, v[3] = lt, v[4] = rb, v[5] = lb;
}

void render_rounded_box(RenderBatch &batch, vec4f rect, vec4f edges, D3dColor colorA, float radius, float offsetX,
                        float offsetY, float p4, D3dColor colorB, float p5)
{
  radius = radius > 0.5f ? radius : 0.5f; // NaN too
  vec4f quad = _mm_add_ps(rect, make4(-radius, -radius, radius, radius));
  // A negative or NaN p5 leaves the quad at the rect grown by the radius.
  if (p5 >= 0)
  {
    // With p4 2, p5 6 and offsetX 3, the halo runs from 5 left of the rect to 11 right of it.
    float g = p4 + p5;
    vec4f halo = _mm_add_ps(rect, make4(offsetX - g, offsetY - g, offsetX + g, offsetY + g));
    // Lanes 0 and 1 come from the minimum and 2 and 3 from the maximum, giving the union of both
    // rects.
    quad = _mm_shuffle_ps(min4(quad, halo), max4(quad, halo), _MM_SHUFFLE(3, 2, 1, 0));
  }
  float r[4], q[4], e[4];
  store4(r, rect);
  store4(q, quad);
  store4(e, edges);
  // With ui_byte's rounding, a whole offset n is stored as n + 128, so -128 to 127 fit and values
  // outside clamp. Edge widths and radius round to whole pixels.
  RoundedBoxVertex base = {0, 0, (r[0] + r[2]) / 2, (r[1] + r[3]) / 2, r[2] - r[0], r[3] - r[1],
                           pack_bytes(e[0], e[1], e[2], e[3]), colorA.u, colorB.u,
                           pack_bytes(offsetX + 127.5f, offsetY + 127.5f, p4 + 127.5f, radius), p5};
  RoundedBoxVertex *v = (RoundedBoxVertex *)batch.add(&rounded_box_state, quad, 6 * int(sizeof(RoundedBoxVertex)), 2);
  const float corners[6][2] = {{q[0], q[1]}, {q[2], q[1]}, {q[2], q[3]}, {q[0], q[1]}, {q[2], q[3]}, {q[0], q[3]}};
  for (int i = 0; i < 6; i++)
  {
    v[i] = base;
    v[i].x = corners[i][0];
    v[i].y = corners[i][1];
  }
}
