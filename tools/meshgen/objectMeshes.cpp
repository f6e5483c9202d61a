// objectMeshes.cpp -- the object meshes from convex parts (boxes, lathes, prisms), each part wound
// so that its faces turn outward, with smooth normals on lathes; and their swatch texture.
#include "tools/meshgen/objectMeshes.h"
#include <math.h>
#include <string.h>

namespace
{
struct V3
{
  float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 normalized(V3 a)
{
  float l = sqrtf(dot(a, a));
  return l > 0 ? a * (1 / l) : V3{0, 1, 0};
}

// Swatches of the texture, 4 by 4.
enum Swatch
{
  SW_STONE, SW_WALL, SW_ROOF, SW_WINDOW,
  SW_BARK, SW_LEAVES, SW_NEEDLES, SW_MENHIR,
  SW_SCALES, SW_BELLY, SW_FEATHERS, SW_SKIN,
  SW_EYE, SW_WOOD, SW_MOSS, SW_PALE,
};

const float PI = 3.14159265f;

struct Vertex
{
  V3 p, n;
  float u, v;
};

// One mesh in the making: parts are added one by one, each convex and closed or open toward
// where nothing can see it.
struct Builder
{
  std::vector<Vertex> verts;
  std::vector<uint16_t> tris;
  std::vector<float> balls;

  // A texture coordinate inside a swatch, (s, t) in 0..1 across it, kept off its edges so
  // that filtering does not reach the neighbours.
  static void swatch_uv(Swatch sw, float s, float t, float &u, float &v)
  {
    float cu = float(sw % 4), cv = float(sw / 4);
    s = s - floorf(s);
    t = t - floorf(t);
    u = (cu + 0.1f + 0.8f * s) / 4;
    v = (cv + 0.1f + 0.8f * t) / 4;
  }
  int vertex(V3 p, Swatch sw, float s, float t)
  {
    Vertex v{p, {0, 0, 0}, 0, 0};
    swatch_uv(sw, s, t, v.u, v.v);
    verts.push_back(v);
    return int(verts.size()) - 1;
  }
  // A triangle whose front face (cross(b - a, c - a)) turns away from centre; its normal is added
  // to its vertices'.
  void triangle(int a, int b, int c, V3 centre)
  {
    V3 n = cross(verts[b].p - verts[a].p, verts[c].p - verts[a].p);
    if (dot(n, (verts[a].p + verts[b].p + verts[c].p) * (1.0f / 3) - centre) < 0)
    {
      std::swap(b, c);
      n = n * -1;
    }
    tris.insert(tris.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
    for (int i : {a, b, c})
      verts[i].n = verts[i].n + n;
  }
  // A flat four-cornered face with its own vertices.
  void quad(V3 a, V3 b, V3 c, V3 d, Swatch sw, V3 centre, float repeat = 1)
  {
    int i = vertex(a, sw, 0, 0), j = vertex(b, sw, repeat, 0), k = vertex(c, sw, repeat, repeat), l = vertex(d, sw, 0, repeat);
    triangle(i, j, k, centre);
    triangle(i, k, l, centre);
  }
  // An axis-aligned box; bottom false leaves out its floor.
  void box(V3 lo, V3 hi, Swatch sw, bool bottom = false, Swatch top = SW_PALE)
  {
    V3 c = (lo + hi) * 0.5f;
    Swatch topSw = top == SW_PALE ? sw : top;
    V3 p[8];
    for (int i = 0; i < 8; i++)
      p[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
    quad(p[0], p[1], p[3], p[2], sw, c); // -z
    quad(p[4], p[5], p[7], p[6], sw, c); // +z
    quad(p[0], p[4], p[6], p[2], sw, c); // -x
    quad(p[1], p[5], p[7], p[3], sw, c); // +x
    quad(p[2], p[3], p[7], p[6], topSw, c);
    if (bottom)
      quad(p[0], p[1], p[5], p[4], sw, c);
  }
  // A solid of revolution around the vertical axis through (cx, cz): rings of (radius, y) from
  // the bottom up, each radius scaled per angle by shape (x and z stretch, bumps); smooth.
  void lathe(float cx, float cz, const std::vector<std::pair<float, float>> &rings, int segments, Swatch sw,
             float sx = 1, float sz = 1, float bumps = 0, unsigned seed = 0)
  {
    int base = int(verts.size());
    float ymid = (rings.front().second + rings.back().second) * 0.5f;
    V3 centre{cx, ymid, cz};
    for (size_t r = 0; r < rings.size(); r++)
      for (int s = 0; s <= segments; s++)
      {
        float a = 2 * PI * float(s % segments) / float(segments);
        unsigned h = (unsigned(s % segments) * 2654435761u) ^ (unsigned(r) * 40503u) ^ seed;
        h ^= h >> 13;
        h *= 0x5BD1E995u;
        float bump = 1 + bumps * (float((h >> 8) & 255) / 255.0f - 0.5f);
        float rad = rings[r].first * bump;
        vertex({cx + cosf(a) * rad * sx, rings[r].second, cz + sinf(a) * rad * sz}, sw, float(s) / float(segments) * 2,
               float(r) / float(rings.size() - 1));
      }
    for (size_t r = 0; r + 1 < rings.size(); r++)
      for (int s = 0; s < segments; s++)
      {
        int a = base + int(r) * (segments + 1) + s, b = a + 1, c = a + segments + 1, d = c + 1;
        if (rings[r].first > 0)
          triangle(a, b, d, centre);
        if (rings[r + 1].first > 0)
          triangle(a, d, c, centre);
      }
    // The seam's two columns are one: their normals too.
    for (size_t r = 0; r < rings.size(); r++)
    {
      Vertex &first = verts[size_t(base) + r * size_t(segments + 1)], &last = verts[size_t(base) + r * size_t(segments + 1) + size_t(segments)];
      first.n = last.n = first.n + last.n;
    }
  }
  // A ridge roof over x lo..hi, z lo..hi, rising from y0 at the z edges to y1 along the middle;
  // gables at the x ends.
  void ridge_roof(V3 lo, V3 hi, float y1, Swatch sw)
  {
    float zm = (lo.z + hi.z) * 0.5f, y0 = lo.y;
    V3 c{(lo.x + hi.x) * 0.5f, (y0 + y1) * 0.5f - 0.2f, zm};
    quad({lo.x, y0, lo.z}, {hi.x, y0, lo.z}, {hi.x, y1, zm}, {lo.x, y1, zm}, sw, c);
    quad({lo.x, y0, hi.z}, {hi.x, y0, hi.z}, {hi.x, y1, zm}, {lo.x, y1, zm}, sw, c);
    for (float x : {lo.x, hi.x})
    {
      int a = vertex({x, y0, lo.z}, SW_WALL, 0, 0), b = vertex({x, y0, hi.z}, SW_WALL, 1, 0), t = vertex({x, y1, zm}, SW_WALL, 0.5f, 1);
      triangle(a, b, t, c);
    }
  }
  void ball(float x, float y, float z, float r) { balls.insert(balls.end(), {x, y, z, r}); }

  MeshDesc finish(const char *shader, const char *shader_high)
  {
    MeshDesc m;
    m.shader = shader;
    m.shaderHigh = shader_high;
    m.textures = {OBJECT_TEXTURE_NAME};
    m.balls = balls;
    m.layout = {{0, 0, 3, 0, 0}, {12, 0, 3, 1, 0}, {24, 0, 2, 3, 0}};
    m.stride = 32;
    for (const Vertex &v : verts)
    {
      V3 n = normalized(v.n);
      float f[8] = {v.p.x, v.p.y, v.p.z, n.x, n.y, n.z, v.u, v.v};
      const uint8_t *b = (const uint8_t *)f;
      m.vertices.insert(m.vertices.end(), b, b + sizeof f);
    }
    m.indices = tris;
    return m;
  }
};

typedef std::vector<std::pair<float, float>> Rings;

// A rounded lump from y0 to y1: an ellipsoid of rings.
Rings lump(float radius, float y0, float y1, int rings = 6)
{
  Rings r;
  for (int i = 0; i <= rings; i++)
  {
    float a = PI * float(i) / float(rings);
    r.push_back({radius * sinf(a), y0 + (y1 - y0) * (1 - cosf(a)) * 0.5f});
  }
  return r;
}

MeshDesc simple(Builder &b) { return b.finish("inst.sh", "dr_inst.sh"); }
MeshDesc building(Builder &b) { return b.finish("inst_house.sh", "dr_inst_house.sh"); }

// Trees and stones.
MeshDesc stone(bool cup)
{
  Builder b;
  if (cup)
  {
    b.lathe(0, 0, {{0.55f, -0.1f}, {0.75f, 0.3f}, {0.6f, 0.55f}, {0.3f, 0.45f}, {0, 0.35f}}, 12, SW_STONE, 1, 0.85f, 0.25f, 7);
    b.ball(0, 0.3f, 0, 0.6f);
  }
  else
  {
    b.lathe(0, 0, lump(0.6f, -0.15f, 0.75f), 9, SW_STONE, 1.2f, 0.9f, 0.35f, 3);
    b.ball(0, 0.3f, 0, 0.6f);
  }
  return simple(b);
}

MeshDesc menhir(bool tapered)
{
  Builder b;
  if (tapered)
    b.lathe(0, 0, {{0.45f, -0.2f}, {0.42f, 1.2f}, {0.3f, 2.4f}, {0.12f, 3.0f}, {0, 3.1f}}, 6, SW_MENHIR, 1, 0.6f, 0.2f, 11);
  else
    b.lathe(0, 0, {{0.5f, -0.2f}, {0.45f, 1.0f}, {0.4f, 2.0f}, {0.3f, 2.5f}, {0, 2.6f}}, 5, SW_MENHIR, 1, 0.45f, 0.25f, 5);
  b.ball(0, 0.6f, 0, 0.45f);
  b.ball(0, 1.6f, 0, 0.4f);
  return simple(b);
}

MeshDesc tree(bool fir)
{
  Builder b;
  if (fir)
  {
    b.lathe(0, 0, {{0.14f, -0.2f}, {0.1f, 1.2f}}, 6, SW_BARK);
    b.lathe(0, 0, {{1.1f, 0.8f}, {0.6f, 1.9f}, {0, 2.8f}}, 9, SW_NEEDLES, 1, 1, 0.2f, 1);
    b.lathe(0, 0, {{0.85f, 1.9f}, {0.45f, 2.8f}, {0, 3.7f}}, 9, SW_NEEDLES, 1, 1, 0.2f, 2);
    b.lathe(0, 0, {{0.55f, 2.9f}, {0, 4.4f}}, 8, SW_NEEDLES);
    b.ball(0, 1.4f, 0, 0.8f);
    b.ball(0, 2.6f, 0, 0.6f);
  }
  else
  {
    b.lathe(0, 0, {{0.2f, -0.2f}, {0.16f, 0.8f}, {0.13f, 1.5f}}, 7, SW_BARK);
    b.lathe(0, 0, lump(1.05f, 1.0f, 2.9f, 7), 10, SW_LEAVES, 1, 1, 0.25f, 4);
    b.lathe(0.35f, -0.25f, lump(0.7f, 2.2f, 3.5f, 6), 9, SW_LEAVES, 1, 1, 0.25f, 9);
    b.lathe(-0.4f, 0.3f, lump(0.6f, 1.9f, 3.1f, 6), 8, SW_LEAVES, 1, 1, 0.25f, 6);
    b.ball(0, 2.0f, 0, 1.0f);
    b.ball(0.3f, 3.0f, -0.2f, 0.7f);
  }
  return simple(b);
}

// Creature parts: heads and tails point along +z.
MeshDesc wyvern_head()
{
  Builder b;
  b.lathe(0, 0, lump(0.3f, 0, 0.5f), 8, SW_SCALES, 1, 1.6f);
  b.box({-0.12f, 0.08f, 0.2f}, {0.12f, 0.26f, 0.75f}, SW_SCALES, true);
  b.box({-0.22f, 0.3f, -0.05f}, {-0.12f, 0.45f, 0.1f}, SW_EYE, true);
  b.box({0.12f, 0.3f, -0.05f}, {0.22f, 0.45f, 0.1f}, SW_EYE, true);
  b.ball(0, 0.25f, 0.2f, 0.3f);
  return simple(b);
}

MeshDesc wyvern_tail()
{
  Builder b;
  std::vector<std::pair<float, float>> r = {{0.25f, 0}, {0.18f, 0.5f}, {0.1f, 1.0f}, {0, 1.5f}};
  // Lying along +z: built upright, then turned.
  b.lathe(0, 0, r, 7, SW_SCALES);
  for (Vertex &v : b.verts)
  {
    v.p = {v.p.x, -v.p.z + 0.25f, v.p.y};
    v.n = {v.n.x, -v.n.z, v.n.y};
  }
  b.ball(0, 0.25f, 0.4f, 0.25f);
  return simple(b);
}

MeshDesc wyvern_body()
{
  // A tube along z 0..1 that the spline bends; x and y are across it, in cells.
  Builder b;
  b.lathe(0, 0, {{0, 0}, {0.3f, 0.05f}, {0.5f, 0.3f}, {0.45f, 0.7f}, {0.3f, 0.95f}, {0, 1}}, 8, SW_SCALES, 1, 0.8f);
  for (Vertex &v : b.verts)
  {
    v.p = {v.p.x, -v.p.z, v.p.y};
    v.n = {v.n.x, -v.n.z, v.n.y};
  }
  b.box({-1.2f, 0.1f, 0.35f}, {1.2f, 0.16f, 0.6f}, SW_BELLY, true);
  b.ball(0, 0, 0.5f, 0.5f);
  return b.finish("inst_spline.sh", "dr_inst_spline.sh");
}

MeshDesc bird_body()
{
  Builder b;
  b.lathe(0, 0, lump(0.18f, 0, 0.3f), 7, SW_FEATHERS, 1, 2.0f);
  b.box({-0.6f, 0.14f, -0.1f}, {0.6f, 0.18f, 0.12f}, SW_FEATHERS, true);
  b.ball(0, 0.15f, 0, 0.25f);
  return simple(b);
}

MeshDesc gatherer_body()
{
  Builder b;
  b.lathe(0, 0, {{0.25f, 0}, {0.35f, 0.3f}, {0.3f, 0.7f}, {0.18f, 0.95f}, {0, 1.05f}}, 8, SW_SKIN);
  b.ball(0, 0.5f, 0, 0.35f);
  return simple(b);
}

MeshDesc gatherer_eye()
{
  Builder b;
  b.lathe(0, 0, lump(0.08f, 0, 0.16f, 4), 6, SW_EYE);
  return simple(b);
}

// House tiles: the cell's block from its ground to its top (y 0..1) and what stands above it.
const float H = 0.5f;

void block(Builder &b, Swatch top = SW_WALL) { b.box({-H, 0, -H}, {H, 1, H}, SW_WALL, false, top); }

// Merlons along the -z edge, n of them, on the top.
void merlons(Builder &b, int n, float along_x0 = -H, float along_x1 = H)
{
  float w = (along_x1 - along_x0) / float(2 * n);
  for (int i = 0; i < n; i++)
  {
    float x0 = along_x0 + w * (0.5f + 2 * float(i));
    b.box({x0, 1, -H}, {x0 + w, 1.45f, -H + 0.22f}, SW_WALL);
  }
}

MeshDesc roof_corner()
{
  // A quarter of a hip roof over the house's middle, which lies toward +x +z.
  Builder b;
  block(b, SW_ROOF);
  V3 c{0, 1.2f, 0};
  int o = b.vertex({-H - 0.1f, 1, -H - 0.1f}, SW_ROOF, 0, 0), x = b.vertex({H, 1, -H - 0.1f}, SW_ROOF, 1, 0),
      z = b.vertex({-H - 0.1f, 1, H}, SW_ROOF, 0, 1), p = b.vertex({H, 2.2f, H}, SW_ROOF, 1, 1);
  b.triangle(o, x, p, c);
  b.triangle(o, p, z, c);
  b.ball(0, 1, 0, 0.6f);
  return building(b);
}

MeshDesc tower_corner()
{
  // A round corner tower with a pointed roof.
  Builder b;
  block(b);
  b.lathe(-0.1f, -0.1f, {{0.62f, 0}, {0.62f, 2.05f}}, 12, SW_WALL);
  b.lathe(-0.1f, -0.1f, {{0.72f, 1.8f}, {0.72f, 2.05f}}, 12, SW_WALL);
  b.lathe(-0.1f, -0.1f, {{0.8f, 2.05f}, {0.4f, 2.7f}, {0, 3.4f}}, 12, SW_ROOF);
  b.ball(-0.1f, 1.2f, -0.1f, 0.7f);
  b.ball(-0.1f, 2.4f, -0.1f, 0.6f);
  return building(b);
}

MeshDesc tower_wall(bool window)
{
  Builder b;
  block(b);
  b.box({-H, 1, -H}, {H, 1.25f, -H + 0.3f}, SW_WALL);
  merlons(b, 2);
  if (window)
    b.box({-0.12f, 0.45f, -H - 0.03f}, {0.12f, 0.8f, -H + 0.05f}, SW_WINDOW, true);
  else
    b.box({-0.15f, 0, -H - 0.15f}, {0.15f, 0.9f, -H + 0.05f}, SW_WALL, true);
  b.ball(0, 1, -0.2f, 0.4f);
  return building(b);
}

MeshDesc castle_walk()
{
  Builder b;
  // Planks on the top, a low parapet along the outer edge.
  block(b, SW_WOOD);
  b.box({-H, 1, -H}, {H, 1.12f, -H + 0.12f}, SW_WALL);
  return building(b);
}

MeshDesc merlon_tile(int edges, int count)
{
  // Merlons along one edge (-z) or two (-z and -x); a top with four little ones when edges = 0.
  Builder b;
  block(b);
  if (edges == 0)
  {
    b.box({-0.35f, 1, -0.35f}, {-0.1f, 1.35f, -0.1f}, SW_WALL);
    b.box({0.1f, 1, 0.1f}, {0.35f, 1.35f, 0.35f}, SW_WALL);
  }
  else
    merlons(b, count);
  if (edges == 2)
  {
    for (int i = 0; i < count; i++)
    {
      float w = 1.0f / float(2 * count), z0 = -H + w * (0.5f + 2 * float(i));
      b.box({-H, 1, z0}, {-H + 0.22f, 1.45f, z0 + w}, SW_WALL);
    }
  }
  b.ball(0, 0.8f, 0, 0.5f);
  return building(b);
}

MeshDesc castle_wall(int kind)
{
  // Four faces of the outer wall: plain, a window, a buttress, an arrow slit and moss.
  Builder b;
  block(b);
  b.box({-H, 1, -H}, {H, 1.15f, -H + 0.25f}, SW_WALL);
  if (kind == 1)
    b.box({-0.15f, 0.4f, -H - 0.03f}, {0.15f, 0.75f, -H + 0.05f}, SW_WINDOW, true);
  else if (kind == 2)
    b.box({-0.2f, 0, -H - 0.25f}, {0.2f, 0.7f, -H + 0.05f}, SW_WALL, true);
  else if (kind == 3)
  {
    b.box({-0.05f, 0.5f, -H - 0.03f}, {0.05f, 0.85f, -H + 0.05f}, SW_WINDOW, true);
    b.box({-H, 0, -H - 0.05f}, {H, 0.25f, -H + 0.05f}, SW_MOSS, true);
  }
  b.ball(0, 0.8f, 0, 0.5f);
  return building(b);
}

MeshDesc castle_slant(int kind)
{
  // A roofed lean-to over the cell, sloping down toward -z; kinds differ in the roof's pitch
  // and in a chimney.
  Builder b;
  block(b);
  float ridge = 1.3f + 0.25f * float(kind % 2);
  b.ridge_roof({-H - 0.05f, 1, -H - 0.08f}, {H + 0.05f, 1, H + 0.08f}, ridge, kind < 2 ? SW_ROOF : SW_WOOD);
  if (kind >= 2)
    b.box({0.15f, 1, 0.1f}, {0.35f, ridge + 0.4f, 0.3f}, SW_STONE);
  b.ball(0, 1.1f, 0, 0.5f);
  return building(b);
}

MeshDesc castle_corner(bool round)
{
  Builder b;
  block(b);
  if (round)
  {
    b.lathe(-0.05f, -0.05f, {{0.66f, 0}, {0.66f, 2.5f}}, 12, SW_WALL);
    b.lathe(-0.05f, -0.05f, {{0.76f, 2.2f}, {0.76f, 2.5f}}, 12, SW_WALL);
    b.lathe(-0.05f, -0.05f, {{0.85f, 2.5f}, {0, 3.9f}}, 12, SW_ROOF);
  }
  else
  {
    b.box({-0.6f, 0, -0.6f}, {0.5f, 2.1f, 0.5f}, SW_WALL, false);
    for (int i = 0; i < 4; i++)
      b.box({-0.6f + 0.55f * float(i % 2), 2.1f, -0.6f + 0.55f * float(i / 2)},
            {-0.35f + 0.55f * float(i % 2), 2.45f, -0.35f + 0.55f * float(i / 2)}, SW_WALL);
  }
  b.ball(0, 1.2f, 0, 0.7f);
  b.ball(0, 2.4f, 0, 0.5f);
  return building(b);
}

// Noise for the swatches, the same on every machine.
float grain(int x, int y, unsigned seed)
{
  unsigned h = unsigned(x) * 0x8DA6B343u ^ unsigned(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return float(h & 0xFFFF) / 65535.0f;
}

uint32_t rgb(float r, float g, float b)
{
  auto c = [](float v) { return uint32_t(v < 0 ? 0 : v > 1 ? 255 : v * 255 + 0.5f); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// One texel of a swatch, (x, y) inside it in 0..63.
uint32_t swatch_texel(int sw, int x, int y)
{
  float n = grain(x, y, unsigned(sw)), m = grain(x / 4, y / 4, unsigned(sw) + 100);
  float v = 0.85f + 0.15f * n + 0.1f * (m - 0.5f);
  switch (sw)
  {
  case SW_STONE: return rgb(0.50f * v, 0.49f * v, 0.46f * v);
  case SW_MENHIR:
  {
    float lichen = m > 0.75f ? 1.0f : 0.0f;
    return rgb((0.62f - 0.15f * lichen) * v, (0.60f - 0.02f * lichen) * v, (0.55f - 0.2f * lichen) * v);
  }
  case SW_WALL:
  {
    // Blocks in courses, offset every other course; dark mortar between.
    int course = y / 8, xo = (x + (course % 2) * 8) % 16;
    bool mortar = y % 8 == 0 || xo == 0;
    float tone = 0.9f + 0.2f * grain((x + (course % 2) * 8) / 16, course, 77);
    return mortar ? rgb(0.35f, 0.33f, 0.3f) : rgb(0.72f * v * tone, 0.68f * v * tone, 0.6f * v * tone);
  }
  case SW_ROOF:
  {
    bool edge = y % 6 == 0 || (x + (y / 6) * 3) % 8 == 0;
    return edge ? rgb(0.35f, 0.12f, 0.08f) : rgb(0.66f * v, 0.25f * v, 0.15f * v);
  }
  case SW_WINDOW: return rgb(0.08f, 0.07f, 0.06f);
  case SW_BARK: return rgb(0.36f * v, 0.25f * v, 0.16f * v * (x % 6 ? 1.0f : 0.7f));
  case SW_LEAVES: return rgb((0.22f + 0.1f * m) * v, (0.45f + 0.1f * n) * v, 0.14f * v);
  case SW_NEEDLES: return rgb(0.12f * v, (0.32f + 0.08f * n) * v, 0.16f * v);
  case SW_SCALES: return rgb(0.3f * v, 0.42f * v * ((x + y) % 5 ? 1.0f : 0.8f), 0.22f * v);
  case SW_BELLY: return rgb(0.7f * v, 0.62f * v, 0.4f * v);
  case SW_FEATHERS: return rgb(0.45f * v, 0.42f * v, 0.4f * v);
  case SW_SKIN: return rgb(0.62f * v, 0.5f * v, 0.36f * v);
  case SW_EYE: return rgb(0.95f, 0.8f, 0.2f);
  case SW_WOOD: return rgb(0.5f * v, 0.36f * v, 0.22f * v * (y % 8 ? 1.0f : 0.6f));
  case SW_MOSS: return rgb(0.3f * v, 0.42f * v, 0.2f * v);
  default: return rgb(0.9f * v, 0.9f * v, 0.88f * v);
  }
}
} // namespace

std::vector<ObjectMesh> object_meshes()
{
  std::vector<ObjectMesh> m = {
    {"stone1.mesh", stone(false)},
    {"menhir1.mesh", menhir(false)},
    {"menhir2.mesh", menhir(true)},
    {"stone_cup1.mesh", stone(true)},
    {"tree1.mesh", tree(false)},
    {"tree1f.mesh", tree(true)},
    {"wyvern_head.mesh", wyvern_head()},
    {"wyvern_tail.mesh", wyvern_tail()},
    {"bird_body.mesh", bird_body()},
    {"wyvern_body.mesh", wyvern_body()},
    {"gatherer_body.mesh", gatherer_body()},
    {"gatherer_eye.mesh", gatherer_eye()},
    // The house tiles 'a' to 's'.
    {"roof_corner.mesh", roof_corner()},
    {"tower_corner.mesh", tower_corner()},
    {"tower_wall1.mesh", tower_wall(true)},
    {"tower_wall2.mesh", tower_wall(false)},
    {"castle_walk.mesh", castle_walk()},
    {"merlon_top.mesh", merlon_tile(0, 0)},
    {"merlon_corner.mesh", merlon_tile(2, 2)},
    {"merlon_wall1.mesh", merlon_tile(1, 2)},
    {"merlon_wall2.mesh", merlon_tile(1, 3)},
  };
  for (int k = 0; k < 4; k++)
    m.push_back({"castle_wall" + std::to_string(k + 1) + ".mesh", castle_wall(k)});
  for (int k = 0; k < 4; k++)
    m.push_back({"castle_slant" + std::to_string(k + 1) + ".mesh", castle_slant(k)});
  m.push_back({"castle_corner1.mesh", castle_corner(false)});
  m.push_back({"castle_corner2.mesh", castle_corner(true)});
  return m;
}

std::vector<uint32_t> object_texture()
{
  std::vector<uint32_t> px(size_t(OBJECT_TEXTURE_SIZE) * OBJECT_TEXTURE_SIZE);
  for (int y = 0; y < OBJECT_TEXTURE_SIZE; y++)
    for (int x = 0; x < OBJECT_TEXTURE_SIZE; x++)
      px[size_t(y) * OBJECT_TEXTURE_SIZE + x] = swatch_texel((y / 64) * 4 + x / 64, x % 64, y % 64);
  return px;
}
