// debugVis.cpp -- debug triangles and lines of 16-byte vertices through the shared writer,
// reopening it for the other primitive type whenever the type changes.
#include "render/debugVis.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/d3d_vbuf.h"
#include "render/dynVBWriter.h"
#include "libs/inc/misc/debug.h"
#include <emmintrin.h>
#include <string.h>

// Draws debug shapes by turning each into triangles or lines and streaming their vertices into the
// shared writer. The box, cube and cross functions all end in draw_debug_vis_tri or
// draw_debug_vis_line, and both of these go through emit. init_debug_vis must come first, and
// shapes are accepted only between start_draw_debug_vis and end_draw_debug_vis. prim_type
// remembers what the writer is open for, so that emit can tell when to flush and reopen it.
static const int TRIANGLE_LIST = 4, LINE_LIST = 2;

static Shader *debug_vis_shader;
static IDirect3DVertexDeclaration9 *debug_vis_vdecl;
static int prim_type = TRIANGLE_LIST;
static bool drawing_debug_vis; // between start_draw_debug_vis and end_draw_debug_vis

void init_debug_vis()
{
  // Position takes the first 12 bytes and colour starts at byte 12, which matches the 16-byte
  // stride and what emit writes.
  static const VsdElement layout[] = {{0, 0, 3, 0, 0}, {12, 0, 5, 2, 0}, VSD_END};
  debug_vis_vdecl = get_vdecl(layout);
  debug_vis_shader = create_shader("debug_vis.sh", "");
}

void close_debug_vis()
{
  destroy_shader(debug_vis_shader);
  debug_vis_shader = nullptr;
}

void start_draw_debug_vis()
{
  set_vdecl(debug_vis_vdecl);
  set_vb(0, common_vb_writer.vb, 0, 16);
  set_shader(debug_vis_shader);
  set_cull_mode(0);
  prim_type = TRIANGLE_LIST;
  common_vb_writer.begin(draw_prim_callback, prim_type);
  drawing_debug_vis = true;
}

void end_draw_debug_vis()
{
  drawing_debug_vis = false;
  // The flush draws what is still pending, so it must come before the cull mode changes.
  common_vb_writer.flush(true);
  set_cull_mode(1);
}

// One primitive of n vertices (x, y, z, colour), stream stores into the write-only buffer.
static void emit(int type, const vec4f *pos, const D3dColor *colors, int n)
{
  G_ASSERT(drawing_debug_vis);
  if (type != prim_type)
  {
    // Pending vertices belong to the old primitive type and must be drawn before the writer is
    // reopened for the new one.
    common_vb_writer.flush(true);
    prim_type = type;
    common_vb_writer.begin(draw_prim_callback, type);
  }
  // Reserves the space of one whole primitive: 48 bytes for a triangle, 32 for a line.
  int *dst = (int *)common_vb_writer.group(16 * n, 1);
  for (int i = 0; i < n; i++)
  {
    float p[4];
    storeu4(p, pos[i]);
    int w[4];
    // Only x, y and z are copied; the fourth word carries the packed colour instead of w. Building
    // the vertex in a local array means the destination is never read.
    memcpy(w, p, 12);
    w[3] = int(colors[i].u);
    for (int k = 0; k < 4; k++)
      _mm_stream_si32(dst + 4 * i + k, w[k]);
  }
}

void draw_debug_vis_tri(vec4f a, vec4f b, vec4f c, D3dColor ca, D3dColor cb, D3dColor cc)
{
  const vec4f p[3] = {a, b, c};
  const D3dColor col[3] = {ca, cb, cc};
  emit(TRIANGLE_LIST, p, col, 3);
}

void draw_debug_vis_line(vec4f a, vec4f b, D3dColor ca, D3dColor cb)
{
  const vec4f p[2] = {a, b};
  const D3dColor col[2] = {ca, cb};
  emit(LINE_LIST, p, col, 2);
}

// Corner xyz of a box: bit 2 picks x, bit 1 y, bit 0 z from hi (set) or lo.
static vec4f corner(vec4f lo, vec4f hi, int xyz)
{
  // For example, 0b101 gives hi.x, lo.y, hi.z.
  return make4(getX(xyz & 4 ? hi : lo), getY(xyz & 2 ? hi : lo), getZ(xyz & 1 ? hi : lo), 0);
}

void draw_debug_vis_solid_box(vec4f a, vec4f b, D3dColor color, float grow)
{
  vec4f g = splat(grow);
  // Taking the minimum and maximum first lets a and b be any two opposite corners.
  vec4f lo = _mm_sub_ps(min4(a, b), g), hi = _mm_add_ps(max4(a, b), g);
  // Each pair of triangles makes one face and shares its diagonal: the first two cover the face at
  // the low z, meeting along 0b100 to 0b010.
  static const int tris[12][3] = {{0b000, 0b100, 0b010}, {0b110, 0b010, 0b100}, {0b000, 0b010, 0b001},
                                  {0b011, 0b001, 0b010}, {0b000, 0b100, 0b001}, {0b101, 0b001, 0b100},
                                  {0b001, 0b101, 0b011}, {0b111, 0b011, 0b101}, {0b100, 0b110, 0b101},
                                  {0b111, 0b101, 0b110}, {0b010, 0b110, 0b011}, {0b111, 0b011, 0b110}};
  for (const auto &t : tris)
    draw_debug_vis_tri(corner(lo, hi, t[0]), corner(lo, hi, t[1]), corner(lo, hi, t[2]), color, color, color);
}

// Both corners are the centre, so the box has no extent until grow moves each side out by size.
void draw_debug_vis_cube(vec4f centre, float size, D3dColor color) { draw_debug_vis_solid_box(centre, centre, color, size); }

void draw_debug_vis_wire_box(vec4f a, vec4f b, D3dColor color)
{
  vec4f lo = min4(a, b), hi = max4(a, b);
  // Four edges around the low z face, four around the high one, then the four that join them along
  // z.
  static const int edges[12][2] = {{0b000, 0b100}, {0b100, 0b110}, {0b110, 0b010}, {0b010, 0b000},
                                   {0b001, 0b101}, {0b101, 0b111}, {0b111, 0b011}, {0b011, 0b001},
                                   {0b000, 0b001}, {0b010, 0b011}, {0b100, 0b101}, {0b110, 0b111}};
  for (const auto &e : edges)
    draw_debug_vis_line(corner(lo, hi, e[0]), corner(lo, hi, e[1]), color, color);
}

void draw_debug_vis_cross_point(vec4f p, float size, D3dColor color)
{
  for (int axis = 0; axis < 3; axis++)
  {
    float d[4] = {0, 0, 0, 0};
    d[axis] = size;
    vec4f v = loadu4(d);
    draw_debug_vis_line(_mm_sub_ps(p, v), _mm_add_ps(p, v), color, color);
  }
}
