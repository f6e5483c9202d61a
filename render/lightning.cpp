// lightning.cpp -- building, ageing and drawing lightning bolts.
//
// Degenerate input draws degenerate but finite geometry: a half width or wavelength of (nearly)
// 0 is taken at a small floor for the texture and noise scales, a lifetime of 0 or less counts as
// fully swept, and a side vector of zero length (the view ray along the bolt) stays zero.
#include "render/lightning.h"
#include "render/commonFx.h"
#include "render/fxVertex.h"
#include "render/sceneView.h"
#include "terrain/noise.h"
#include "libs/inc/misc/rnd.h"

DynArray<LightningBolt> bolt_list;

static const float MIN_HALF_WIDTH = 1e-6f, MIN_WAVELENGTH = 1e-3f;

// x itself unless it is smaller in size than floor (or NaN).
static float at_least(float x, float floor) { return fabsf(x) >= floor ? x : floor; }

void LightningBolt::build(vec4f a, vec4f b, vec4f c, float h, float wavelength, float jitter, float life,
                          D3dColor color, int count)
{
  age = 0;
  lifetime = life;
  halfWidth = h;
  int n = maxInt(count, 3);
  points.resize(n);
  float w0 = lcg_frnd(game_rnd_seed);
  float offset[3];
  for (float &o : offset)
    o = lcg_srnd(game_rnd_seed) * 1000;

  float hk = at_least(h, MIN_HALF_WIDTH);
  float k = 1 / (16 * hk);                                 // u per world unit
  float freq = 16 * hk / at_least(wavelength, MIN_WAVELENGTH); // noise per u
  vec4f bend = b - a - c;
  float prevU = w0;
  vec4f prevPos = a;
  for (int i = 0; i < n; i++)
  {
    float s = float(i) / float(n - 1);
    float x = freq * prevU;
    vec4f noise = make4(sum_noise1_octaves(4, nullptr, x + offset[0], 0.5f),
                        sum_noise1_octaves(4, nullptr, x + offset[1], 0.5f),
                        sum_noise1_octaves(4, nullptr, x + offset[2], 0.5f), 0);
    LightningPoint &p = points[i];
    p.pos = a + c * s + bend * (s * s) + noise * (4 * jitter * s * (1 - s));
    p.color = color;
    p.u = i == 0 ? w0 : prevU + k * getX(len3(p.pos - prevPos));
    prevU = p.u;
    prevPos = p.pos;
  }
  points[0].color = points[n - 1].color = 0;
}

void add_lightning_fx(vec4f from, vec4f to, vec4f tangent, float halfWidth, float wavelength, float jitter,
                      float lifetime, D3dColor color, int count)
{
  bolt_list.appendNew().build(from, wrap_near(to, from), tangent, halfWidth, wavelength, jitter, lifetime, color,
                              count);
}

void update_bolts(float dt)
{
  for (int i = 0; i < bolt_list.size();)
  {
    LightningBolt &b = bolt_list[i];
    b.age += dt;
    if (!(b.age < b.lifetime)) // a NaN lifetime ends too
      bolt_list.removeFast(i, 1);
    else
      i++;
  }
}

namespace
{
struct DrawnPoint
{
  vec4f centre, side;
  D3dColor color;
  float u;
};

// v scaled to length h with the estimate of 1/sqrt; zero when v has no length.
vec4f side_of(vec4f v, float h)
{
  float l2 = getX(len3Sq(v));
  return l2 > 1e-30f ? v * (getX(rsqrt4(splat(l2))) * h) : zero4();
}
}

void LightningBolt::write(float t, int first, int end, char *dst) const
{
  const int n = points.size();
  const vec4f cam = cur_view_itm.row[3];
  const float progress = lifetime > 0 ? minf((age + t) / lifetime, 1) : 1;
  const vec4f o = wrap_offset(points[0].pos, cam);
  const vec4f m = points[0].pos + o;
  auto drawn = [&](int i) {
    DrawnPoint d;
    d.centre = points[i].pos + o;
    d.u = points[i].u;
    if (i == 0)
    {
      d.side = side_of(cross(points[1].pos - points[0].pos, m - cam), halfWidth);
      d.color = points[0].color;
      return d;
    }
    d.side = side_of(cross(d.centre - m, d.centre - cam), halfWidth);
    float w = (0.5f - fabsf(2 * progress - float(i) / float(n - 1) - 0.5f)) * 20;
    w = w > 0 ? (w < 1 ? w : 1) : 0;
    d.color = fromFloat4(toFloat4(points[i].color) * (w * w * (3 - 2 * w)));
    return d;
  };
  DrawnPoint q = drawn(first - 1);
  for (int i = first; i < end; i++, dst += FX_QUAD_BYTES)
  {
    DrawnPoint e = drawn(i);
    stream_quad(dst, ribbon_vertex(q.centre + q.side, q.color, q.u, 0.75f),
                ribbon_vertex(q.centre - q.side, q.color, q.u, 1),
                ribbon_vertex(e.centre + e.side, e.color, e.u, 0.75f),
                ribbon_vertex(e.centre - e.side, e.color, e.u, 1));
    q = e;
  }
}
