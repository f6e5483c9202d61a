// distIcons.cpp -- distance-field icon sets: the descriptor into named icons, and each icon a
// turned, scaled 240-byte quad with five colours into a render batch.
#include "render/distFont.h"
#include "render/d3d_misc.h"
#include "render/d3d_shaders.h"
#include "render/distFormat.h"
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/debug.h"
#include <string.h>

// Turns an icon descriptor into a table of named atlas rectangles and writes a requested icon as
// two triangles into a render batch. init_dist_icons has to run before load, which passes on the
// shader and declaration it made. read fills the table, getIconId turns a name into an index, and
// renderIcon combines that index with the atlas scales and the batch state. An index of -1, which
// the ids below start with, draws nothing.
DistIcons ui_icons;
int dot_icon = -1, dot_arrow_icon = -1, portal_icon = -1;

static Shader *dist_icon_shader;
static IDirect3DVertexDeclaration9 *dist_icon_vdecl;

struct DistIconVertex
{
  float x, y;
  uint32_t c1, params;
  float u, v;
  uint32_t c2, c3, c4, c5;
};
static_assert(sizeof(DistIconVertex) == 40, "the icon's vertex layout");

void init_dist_icons()
{
  // The first number of each element is the byte offset of a field of DistIconVertex (0 for x, 8
  // for c1, 12 for params, 16 for u, 24 to 36 for c2 to c5), so the two must change together.
  static const VsdElement layout[] = {{0, 0, 2, 0, 0},  {8, 0, 5, 2, 0},  {12, 0, 5, 2, 1}, {16, 0, 2, 3, 0},
                                      {24, 0, 5, 3, 1}, {28, 0, 5, 3, 2}, {32, 0, 5, 3, 3}, {36, 0, 5, 3, 4},
                                      VSD_END};
  dist_icon_vdecl = get_vdecl(layout);
  dist_icon_shader = create_shader("disticon.sh", "");
}

// A copy of the name on the second heap.
static char *copy_name(const char *name)
{
  size_t bytes = strlen(name) + 1;
  char *copy = (char *)dlmalloc(bytes);
  G_ASSERT(copy);
  memcpy(copy, name, bytes);
  return copy;
}

// The destructor frees the name, so sharing the pointer between two icons would free it twice.
DistIcons::Icon::Icon(const Icon &o)
    : name(o.name ? copy_name(o.name) : nullptr), u(o.u), v(o.v), width(o.width), height(o.height),
      xoffset(o.xoffset), yoffset(o.yoffset), orgW(o.orgW), orgH(o.orgH)
{
}

DistIcons::Icon::~Icon() { dlfree(name); }

DistIcons::DistIcons() : texture(nullptr), state(nullptr) {}

DistIcons::~DistIcons() { clear(); }

void DistIcons::clear()
{
  free_dist_page(texture, state);
  icons.clear();
}

// page needs room for DIST_NAME_MAX + 1 = 128 bytes. A failure returns at once and leaves the
// values read so far in the members.
bool DistIcons::read(FILE *f, const char *name, char *page)
{
  DistDescriptorReader r(f, name);
  char file[256];
  int sw, sh, n;
  if (!r.match(4, "info file=\"%255[^\"]\" scaleW=%d scaleH=%d spread=%d", file, &sw, &sh, &spread) ||
      !r.inRange(sw, 1, 16384, "scaleW") || !r.inRange(sh, 1, 16384, "scaleH") ||
      !r.inRange(spread, 1, 1024, "spread"))
    return false;
  // The scan buffer is larger than the limit, so an overlong name is refused rather than cut.
  if (strlen(file) > size_t(DIST_NAME_MAX))
    return r.fail("page name longer than %d characters", DIST_NAME_MAX);
  strcpy(page, file);
  invScaleW = 1.0f / float(sw);
  invScaleH = 1.0f / float(sh);
  if (!r.match(1, "icons count=%d", &n) || !r.inRange(n, 0, 65536, "icon count"))
    return false;
  icons.resize(n);
  for (int i = 0; i < n; i++)
  {
    char iconName[256];
    float v[8];
    if (!r.match(9, "icon \"%255[^\"]\" %f %f %f %f %f %f %f %f", iconName, &v[0], &v[1], &v[2], &v[3], &v[4],
                 &v[5], &v[6], &v[7]) ||
        !r.finite(v, 8))
      return false;
    if (strlen(iconName) > size_t(DIST_NAME_MAX))
      return r.fail("icon name longer than %d characters", DIST_NAME_MAX);
    Icon &ic = icons[i];
    // The old pointer is not freed, so the slot must still hold the null of a fresh icon.
    ic.name = copy_name(iconName);
    ic.orgW = v[0];
    ic.orgH = v[1];
    // Only the corner is normalised here (128 in an atlas 512 wide gives 0.25); the sizes stay in
    // atlas pixels because renderIcon needs them for the screen quad as well.
    ic.u = v[2] * invScaleW;
    ic.v = v[3] * invScaleH;
    ic.width = v[4];
    ic.height = v[5];
    ic.xoffset = v[6];
    ic.yoffset = v[7];
  }
  return true;
}

bool DistIcons::load(const char *name)
{
  return load_dist_set(*this, name, dist_icon_shader, dist_icon_vdecl, sizeof(DistIconVertex));
}

int DistIcons::getIconId(const char *name) const
{
  for (int i = 0; i < icons.size(); i++)
    if (strcmp(icons[i].name, name) == 0)
      return i;
  return -1;
}

float DistIcons::getOrgW(int id) const { return id >= 0 && id < icons.size() ? icons[id].orgW : 0; }
float DistIcons::getOrgH(int id) const { return id >= 0 && id < icons.size() ? icons[id].orgH : 0; }

void DistIcons::renderIcon(RenderBatch &batch, vec4f place, float size, int id, float p1, float p2, float p3, float p4,
                           D3dColor c1, D3dColor c2, D3dColor c3, D3dColor c4, D3dColor c5, BaseRenderBatchState *st)
{
  if (id < 0 || id >= icons.size())
    return;
  if (!st)
    st = state;
  if (!st)
    return; // no shader or no page: nothing that could draw
  const Icon &ic = icons[id];
  // The spread in screen pixels. With spread 8, size 1 and p1 = 0, alpha is (1 - 1/16) / 2 =
  // 0.469, packed as 120; p1 = 3 gives 0.375, packed as 96. p2 and p3 are centred on one half, so
  // 0 packs as 128, and results outside 0..1 are clamped.
  float sp = float(spread) * size;
  uint32_t params = pack_dist_params((1 - (p1 + 1) / (2 * sp)) / 2, (1 - 64 * p2 * invScaleW) / 2,
                                     (1 - 64 * p3 * invScaleH) / 2, (1 - (p4 + 1) / (2 * sp)) / 2);
  float pl[4];
  store4(pl, place);
  float x = pl[0], y = pl[1], c = pl[2], s = pl[3];
  // The local quad in screen pixels, then turned by (c, s) around the origin at (x, y).
  float a0 = ic.xoffset * size, a1 = (ic.xoffset + ic.width) * size;
  // y runs downward, so a positive yoffset lifts the quad above the origin: yoffset 8, height 12
  // and size 2 give -16..8.
  float b0 = -ic.yoffset * size, b1 = (ic.height - ic.yoffset) * size;
  float u1 = ic.u + ic.width * invScaleW, v1 = ic.v + ic.height * invScaleH;
  // (1, 0) keeps the icon upright and (0, 1) turns it a quarter clockwise on screen. The vector is
  // not normalised, so its length scales the quad too.
  auto corner = [&](float a, float b, float u, float v) {
    return DistIconVertex{x + a * c - b * s, y + a * s + b * c, c1.u, params, u, v, c2.u, c3.u, c4.u, c5.u};
  };
  const DistIconVertex lt = corner(a0, b0, ic.u, ic.v), rt = corner(a1, b0, u1, ic.v);
  const DistIconVertex rb = corner(a1, b1, u1, v1), lb = corner(a0, b1, ic.u, v1);
  // After a turn any corner can be the outermost one, so the box is taken over all four.
  vec4f lo = min4(min4(make4(lt.x, lt.y, 0, 0), make4(rt.x, rt.y, 0, 0)), min4(make4(rb.x, rb.y, 0, 0), make4(lb.x, lb.y, 0, 0)));
  vec4f hi = max4(max4(make4(lt.x, lt.y, 0, 0), make4(rt.x, rt.y, 0, 0)), max4(make4(rb.x, rb.y, 0, 0), make4(lb.x, lb.y, 0, 0)));
  float g = float(spread);
  // Joins the minima and maxima into (min x, min y, max x, max y), widened by the spread on every
  // side.
  vec4f bbox = _mm_add_ps(_mm_movelh_ps(lo, hi), make4(-g, -g, g, g));
  DistIconVertex *v = (DistIconVertex *)batch.add(st, bbox, 6 * int(sizeof(DistIconVertex)), 2);
  v[0] = lt, v[1] = rt, v[2] = rb, v[3] = lt, v[4] = rb, v[5] = lb;
}
