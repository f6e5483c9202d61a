// hmErosion.cpp -- droplet erosion: drops run downhill with inertia, take sediment where they are
// fast on a steep slope, lay it down where they slow or meet a rise, and colour what they lay.
//
// The work is two passes over the same drops, each taking them one after the other. The height
// pass runs the drops: their paths, speeds and sediment depend on the heights alone, and it
// writes only hmap. For every deposit and erosion it records what the colour pass needs, and
// the colour pass replays the records in order: it writes only the surface (top colours,
// surface types and ground colours) and the drop's carried colour, and runs the colour
// reactions. Neither pass reads what the other writes, so the colour pass runs behind the
// height pass on a helper thread and the result has the same bits as one pass doing both.
//
// A drop's whole state stays in locals; per step only the four corners of a deposit or the
// sixteen points of an erosion are written, and the corners of the next cell are the ones
// already read for its height.
#include "terrain/hmErosion.h"
#include "terrain/hmHooks.h"
#include "terrain/hmUtil.h"
#include "terrain/hmWorkers.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/math3d.h"
#include "libs/inc/misc/refTime.h"
#include "libs/inc/misc/rnd.h"
#include <inttypes.h>
#include <math.h>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace HeightmapData
{
namespace
{
const int MAX_DROP_STEPS = 1024;
const int SPLASH_EVERY = 16384;

// k ^ e for e > 0, by squaring (repeatable products on every platform, and quick for any
// exponent). The plain loop's first product is 1 * k, which is k: it starts from k instead.
inline __m128 power(__m128 k, int e)
{
  if (e == 1)
    return k;
  for (; !(e & 1); e >>= 1)
    k = _mm_mul_ps(k, k);
  __m128 p = k;
  while (e >>= 1)
  {
    k = _mm_mul_ps(k, k);
    if (e & 1)
      p = _mm_mul_ps(p, k);
  }
  return p;
}

// A factor pair k_a^e_a k_b^e_b of a reaction's rate into out, leaving out a factor whose
// exponent is 0 or less (that factor is 1, and x * 1 is x); false when both are left out.
inline bool factorPair(__m128 ka, int ea, __m128 kb, int eb, __m128 &out)
{
  if (ea > 0 && eb > 0)
    out = _mm_mul_ps(power(ka, ea), power(kb, eb));
  else if (ea > 0)
    out = power(ka, ea);
  else if (eb > 0)
    out = power(kb, eb);
  else
    return false;
  return true;
}

// A reaction made ready for the lanes: the delta of channel i in all four lanes of delta[i].
struct Rule
{
  __m128 delta[4];
  int exponents[4];
  bool unit; // no exponent above 0: the rate is the delta itself

  // The product (k_r^e_r k_g^e_g) (k_b^e_b k_a^e_a) at the colours c, with the factors of 1 left
  // out, so that it has the bits of the full product.
  __m128 product(const __m128 c[4]) const
  {
    __m128 lo, hi;
    bool has_lo = factorPair(c[0], exponents[0], c[1], exponents[1], lo);
    bool has_hi = factorPair(c[2], exponents[2], c[3], exponents[3], hi);
    return has_lo ? (has_hi ? _mm_mul_ps(lo, hi) : lo) : has_hi ? hi : _mm_set1_ps(1.0f);
  }
};

// The reactions of one run, and the time they run at each deposit; none when count is 0.
struct Rules
{
  DynArray<Rule> list;
  float time;
  bool moves[4] = {}; // channel i has a delta other than 0: the others keep their value

  explicit Rules(const ErosionParams &p) : time(p.reactionTime)
  {
    if (!(p.reactionTime > 0))
      return;
    for (int r = 0; r < p.reactions.size(); r++)
    {
      const ErosionParams::Reaction &reaction = p.reactions[r];
      alignas(16) float d[4];
      _mm_store_ps(d, reaction.delta);
      Rule rule;
      rule.unit = true;
      for (int i = 0; i < 4; i++)
      {
        rule.exponents[i] = reaction.exponents[i];
        rule.delta[i] = _mm_set1_ps(d[i]);
        rule.unit = rule.unit && reaction.exponents[i] <= 0;
        moves[i] = moves[i] || d[i] != 0;
      }
      list.append(rule);
    }
  }
  int count() const { return list.size(); }
};

// Runs the reactions on four colours (the lanes of each channel c[i]: red, green, blue, alpha)
// for the rules' time each, in at most 10 rounds, each round no longer than it takes the first
// falling channel to reach 0 and at most the time left; lanes whose time is up stay as they
// are. A reaction's rate at colour k is its delta times the product of k_i ^ exponents_i (an
// exponent of 0 or less gives 1); the rates add up in the reactions' order. A channel that no
// reaction moves has the rate 0 throughout and is left out. The colours are worked on as
// locals, so that nothing they store can change the rules behind the compiler's back.
inline void react(const Rules &rules, __m128 colors[4])
{
  __m128 c[4] = {colors[0], colors[1], colors[2], colors[3]};
  const bool moves[4] = {rules.moves[0], rules.moves[1], rules.moves[2], rules.moves[3]};
  const __m128 zero = _mm_setzero_ps();
  __m128 left = _mm_set1_ps(rules.time);
  for (int round = 0; round < 10; round++)
  {
    __m128 running = _mm_cmpgt_ps(left, zero);
    if (!_mm_movemask_ps(running))
      break;
    __m128 rate[4] = {zero, zero, zero, zero};
    for (int r = 0; r < rules.count(); r++)
    {
      const Rule &rule = rules.list[r];
      if (rule.unit) // the product is 1 and delta * 1 is delta
      {
#pragma GCC unroll 4
        for (int i = 0; i < 4; i++)
          if (moves[i])
            rate[i] = _mm_add_ps(rate[i], rule.delta[i]);
        continue;
      }
      __m128 product = rule.product(c);
#pragma GCC unroll 4
      for (int i = 0; i < 4; i++)
        if (moves[i])
          rate[i] = _mm_add_ps(rate[i], _mm_mul_ps(rule.delta[i], product));
    }
    // The time of this round: until the first falling channel reaches 0, at most what is left.
    // A channel falling in no lane gives what is left, without its divisions.
    __m128 step = left;
#pragma GCC unroll 4
    for (int i = 0; i < 4; i++)
    {
      if (!moves[i])
        continue;
      __m128 falling = _mm_cmplt_ps(rate[i], zero);
      if (!_mm_movemask_ps(falling))
        continue;
      __m128 to_zero = _mm_div_ps(_mm_sub_ps(zero, c[i]), rate[i]);
      step = _mm_min_ps(step, _mm_or_ps(_mm_and_ps(falling, to_zero), _mm_andnot_ps(falling, left)));
    }
    step = _mm_and_ps(running, step);
    left = _mm_sub_ps(left, step);
#pragma GCC unroll 4
    for (int i = 0; i < 4; i++)
    {
      if (!moves[i])
        continue;
      __m128 moved = _mm_add_ps(c[i], _mm_mul_ps(step, rate[i]));
      c[i] = _mm_or_ps(_mm_and_ps(running, moved), _mm_andnot_ps(running, c[i]));
    }
  }
  for (int i = 0; i < 4; i++)
    colors[i] = c[i];
}

// Four packed colours (one a lane) as the lanes of their channels: ch[i] holds channel i, as
// toFloat4 gives it. toFloat4 scales the byte where it lies by 1/255 over its place value;
// the byte moved down and scaled by 1/255 is the same float, both products being exact
// powers of two apart.
inline void unpackColors(__m128i packed, __m128 ch[4])
{
  const __m128i byte = _mm_set1_epi32(255);
  const __m128 scale = _mm_set1_ps(1.0f / 255.0f);
  ch[0] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(packed, 16), byte)), scale);
  ch[1] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(packed, 8), byte)), scale);
  ch[2] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(packed, byte)), scale);
  ch[3] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(packed, 24)), scale);
}

// The lanes of four colours' channels as the bytes fromFloat4 packs for each colour.
inline void colorBytes(const __m128 ch[4], __m128i bytes[4])
{
  const __m128 full = _mm_set1_ps(255.0f);
#pragma GCC unroll 4
  for (int i = 0; i < 4; i++)
    bytes[i] = _mm_cvtps_epi32(_mm_mul_ps(saturate(ch[i]), full));
}

// The lanes of four colours' channels packed as fromFloat4 packs each colour.
inline __m128i packColors(const __m128 ch[4])
{
  __m128i b[4];
  colorBytes(ch, b);
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(b[3], 24), _mm_slli_epi32(b[0], 16)),
    _mm_or_si128(_mm_slli_epi32(b[1], 8), b[2]));
}

// The lanes of four colours' channels as packing and unpacking them again leaves them.
inline void requantize(__m128 ch[4])
{
  const __m128 scale = _mm_set1_ps(1.0f / 255.0f);
  __m128i b[4];
  colorBytes(ch, b);
#pragma GCC unroll 4
  for (int i = 0; i < 4; i++)
    ch[i] = _mm_mul_ps(_mm_cvtepi32_ps(b[i]), scale);
}

// One packed colour as (red, green, blue, alpha), as toFloat4 gives it: each byte widened in
// place and scaled by 1/255 (see unpackColors).
inline __m128 colorOf(unsigned packed)
{
  const __m128i zero = _mm_setzero_si128();
  __m128i bgra = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(packed)), zero), zero);
  __m128i rgba = _mm_shuffle_epi32(bgra, _MM_SHUFFLE(3, 0, 1, 2));
  return _mm_mul_ps(_mm_cvtepi32_ps(rgba), _mm_set1_ps(1.0f / 255.0f));
}

// Lane J of v in all four lanes.
template <int J> inline __m128 lane(__m128 v)
{
  return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(J, J, J, J)));
}

// The cells of the corners of cell (ix, iz), in the order (ix, iz), (ix + 1, iz), (ix, iz + 1),
// (ix + 1, iz + 1): the lanes of a deposit.
inline void cornerCells(int ix, int iz, int cell[4])
{
  int x0 = ix & (HMAP_SIZE - 1), x1 = (ix + 1) & (HMAP_SIZE - 1);
  int z0 = (iz & (HMAP_SIZE - 1)) << HMAP_SIZE_SHIFT, z1 = ((iz + 1) & (HMAP_SIZE - 1)) << HMAP_SIZE_SHIFT;
  cell[0] = z0 | x0;
  cell[1] = z0 | x1;
  cell[2] = z1 | x0;
  cell[3] = z1 | x1;
}

// Amount a shared bilinearly among the corners of a cell at fractions (fx, fz), in corner
// order: a * (x weight) * (z weight), as written out per corner.
inline __m128 shares(float a, float fx, float fz)
{
  __m128 wx = _mm_setr_ps(1 - fx, fx, 1 - fx, fx), wz = _mm_setr_ps(1 - fz, 1 - fz, fz, fz);
  return _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(a), wx), wz);
}

// The grid points around (px, pz) in cell (ix, iz) that an erosion takes from: rows
// z = iz - 1 .. iz + 2 of the four columns x = ix - 1 .. ix + 2, each point weighted
// q = 1 - d^2 / 4 and taking part where q > 0.
struct ErosionGrid
{
  __m128 dx2; // (x - px)^2 of the columns; x as a float is exact
  float pz;
  int x0;            // the first column, wrapped
  bool side_by_side; // the four columns without the wrap between them

  ErosionGrid(int ix, float px, float pz_) : pz(pz_), x0((ix - 1) & (HMAP_SIZE - 1))
  {
    __m128 dx = _mm_sub_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(ix), _mm_setr_epi32(-1, 0, 1, 2))),
      _mm_set1_ps(px));
    dx2 = _mm_mul_ps(dx, dx);
    side_by_side = x0 <= HMAP_SIZE - 4;
  }
  __m128 weights(int z) const
  {
    float dz = float(z) - pz;
    return _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_add_ps(dx2, _mm_set1_ps(dz * dz)), _mm_set1_ps(0.25f)));
  }
};

// What the colour pass needs of one deposit or erosion of the height pass.
struct Sediment
{
  enum Kind
  {
    DEPOSIT,       // at the corners of cell (ix, iz), blending by blend[0]
    DEPOSIT_TWICE, // the same, then again by blend[1]
    ERODE,         // an erosion in cell (ix, iz)
  };
  struct Erosion
  {
    float x, z;    // the drop's position
    float amount;  // what it takes
    float carried; // the sediment it carried before
  };
  Kind kind;
  bool first; // the first of its drop, whose carried colour starts at 0
  int ix, iz;
  union
  {
    __m128 blend[2]; // of each deposit, by corner: 1 - e^(-q depositBlend) for the corner's share q
    Erosion erosion;
  };
};

// Where a drop is: cell (ix, iz), unwrapped, and the fractions of its position in the cell.
struct Place
{
  int ix, iz;
  float fx, fz;
};

// The heights of a deposit of amount a at the drop's place: the corners rise by their shares
// q, one corner at a time (a wider load would straddle the last step's stores to the cells
// beside these and wait for them). Returns the colour blend of the corners, 1 - e^(-q depositBlend).
inline __m128 depositHeights(Place at, float a, float deposit_blend)
{
  int cell[4];
  cornerCells(at.ix, at.iz, cell);
  __m128 q = shares(a, at.fx, at.fz);
  alignas(16) float qs[4];
  _mm_store_ps(qs, q);
#pragma GCC unroll 4
  for (int c = 0; c < 4; c++)
    hmap[cell[c]] += qs[c];
  return _mm_sub_ps(_mm_set1_ps(1.0f), exp4(_mm_mul_ps(q, _mm_set1_ps(-deposit_blend))));
}

// The heights of an erosion of amount around (px, pz): each point takes q amount / (2 pi) (the
// weights sum to about 2 pi).
inline void erodeHeights(int ix, int iz, float px, float pz, float amount)
{
  const ErosionGrid grid(ix, px, pz);
  const __m128 per_weight = _mm_set1_ps(amount / TWO_PI);
  for (int z = iz - 1; z <= iz + 2; z++)
  {
    __m128 q = grid.weights(z);
    __m128 in = _mm_cmpgt_ps(q, _mm_setzero_ps());
    int inside = _mm_movemask_ps(in);
    if (!inside)
      continue;
    __m128 take = _mm_mul_ps(q, per_weight);
    float *h_row = hmap + ((z & (HMAP_SIZE - 1)) << HMAP_SIZE_SHIFT);
    if (grid.side_by_side)
    {
      _mm_storeu_ps(h_row + grid.x0, _mm_sub_ps(_mm_loadu_ps(h_row + grid.x0), _mm_and_ps(in, take)));
      continue;
    }
    alignas(16) float takes[4];
    _mm_store_ps(takes, take);
    for (int j = 0; j < 4; j++)
      if (inside >> j & 1)
        h_row[(grid.x0 + j) & (HMAP_SIZE - 1)] -= takes[j];
  }
}

// The colour side of the height pass's deposits and erosions, replayed in their order.
struct ColorPass
{
  const ErosionParams &p;
  const Rules &rules;
  __m128 color = _mm_setzero_ps(); // the carried colour of the drop, channels 0..1

  void replay(const Sediment *s, int count)
  {
    for (int i = 0; i < count; i++)
    {
      if (s[i].first)
        color = _mm_setzero_ps();
      if (s[i].kind == Sediment::ERODE)
        erode(s[i]);
      else
        deposit(s[i]);
    }
  }

  // The colours of a deposit: each corner loses its surface type and top colour unless it is
  // grass, takes the carried colour by its blend, and then reacts; a second deposit does the
  // same to the colours as the first packed them, without the trip through memory. The
  // corners are the four lanes throughout.
  void deposit(const Sediment &s)
  {
    int cell[4];
    cornerCells(s.ix, s.iz, cell);
#pragma GCC unroll 4
    for (int c = 0; c < 4; c++)
    {
      Surface &cs = surface[cell[c]];
      if (cs.surfaceType() != ST_GRASS)
        cs.clearTop();
    }
    __m128 k[4];
    unpackColors(_mm_setr_epi32(int(surface[cell[0]].color), int(surface[cell[1]].color),
      int(surface[cell[2]].color), int(surface[cell[3]].color)), k);
    const __m128 carried[4] = {lane<0>(color), lane<1>(color), lane<2>(color), lane<3>(color)};
    for (int d = 0; d <= int(s.kind == Sediment::DEPOSIT_TWICE); d++)
    {
      if (d)
        requantize(k);
#pragma GCC unroll 4
      for (int i = 0; i < 4; i++)
        k[i] = _mm_add_ps(k[i], _mm_mul_ps(s.blend[d], _mm_sub_ps(carried[i], k[i])));
      if (rules.count())
        react(rules, k);
    }
    __m128i packed = packColors(k);
    surface[cell[0]].color = unsigned(_mm_cvtsi128_si32(packed));
    surface[cell[1]].color = unsigned(_mm_cvtsi128_si32(_mm_shuffle_epi32(packed, _MM_SHUFFLE(1, 1, 1, 1))));
    surface[cell[2]].color = unsigned(_mm_cvtsi128_si32(_mm_shuffle_epi32(packed, _MM_SHUFFLE(2, 2, 2, 2))));
    surface[cell[3]].color = unsigned(_mm_cvtsi128_si32(_mm_shuffle_epi32(packed, _MM_SHUFFLE(3, 3, 3, 3))));
  }

  // Point J of a row of an erosion, when inside: it loses its surface type and top colour, and
  // its colour mixes into the carried colour c by the shares keep and mix, unless nothing was
  // carried and nothing taken (mixing). Returns the new carried colour.
  template <int J>
  static __m128 erodePoint(Surface *s_row, int x0, int inside, int mixing, __m128 keep, __m128 mix, __m128 c)
  {
    if (!(inside >> J & 1))
      return c;
    Surface &s = s_row[(x0 + J) & (HMAP_SIZE - 1)];
    s.clearTop();
    if (!(mixing >> J & 1))
      return c;
    return _mm_add_ps(_mm_mul_ps(c, lane<J>(keep)), _mm_mul_ps(colorOf(s.color), lane<J>(mix)));
  }

  // The colours of an erosion: each point that gives take of the amount mixes its colour into
  // the carried colour c as c * s / (s + take) + (its colour) * take / (s + take), s being the
  // sediment carried before.
  void erode(const Sediment &s)
  {
    const ErosionGrid grid(s.ix, s.erosion.x, s.erosion.z);
    const __m128 per_weight = _mm_set1_ps(s.erosion.amount / TWO_PI), carried = _mm_set1_ps(s.erosion.carried);
    const __m128 zero = _mm_setzero_ps();
    __m128 c = color;
    for (int z = s.iz - 1; z <= s.iz + 2; z++)
    {
      __m128 q = grid.weights(z);
      int inside = _mm_movemask_ps(_mm_cmpgt_ps(q, zero));
      if (!inside)
        continue;
      __m128 take = _mm_mul_ps(q, per_weight);
      __m128 total = _mm_add_ps(carried, take);
      __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), total);
      __m128 keep = _mm_mul_ps(carried, inv), mix = _mm_mul_ps(take, inv);
      int mixing = inside & _mm_movemask_ps(_mm_cmpneq_ps(total, zero));
      Surface *s_row = surface + ((z & (HMAP_SIZE - 1)) << HMAP_SIZE_SHIFT);
      c = erodePoint<0>(s_row, grid.x0, inside, mixing, keep, mix, c);
      c = erodePoint<1>(s_row, grid.x0, inside, mixing, keep, mix, c);
      c = erodePoint<2>(s_row, grid.x0, inside, mixing, keep, mix, c);
      c = erodePoint<3>(s_row, grid.x0, inside, mixing, keep, mix, c);
    }
    color = c;
  }
};

// Batches of records from the height pass to the colour pass. The height pass fills one batch
// while a helper thread replays the ones before; without the helper (a single core, or the
// workers limited to one part) each batch is replayed as soon as it is full. Only the calling
// thread allocates and calls hooks.
class SedimentPipe : public SecondHeapObject
{
public:
  SedimentPipe(const ErosionParams &p, const Rules &rules)
    : deposit_blend(p.depositBlend), colors{p, rules, _mm_setzero_ps()}
  {
    if (worker_parts() > 1)
      helper = std::thread([this] { replayBatches(); });
  }
  ~SedimentPipe()
  {
    drain();
    if (helper.joinable())
    {
      {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
      }
      changed.notify_all();
      helper.join();
    }
  }

  // A deposit of amount a, then b when twice, at the drop's place: its heights now, its
  // colours in the colour pass.
  void lay(Place at, float a, float b, bool twice, bool first)
  {
    Sediment s;
    s.kind = twice ? Sediment::DEPOSIT_TWICE : Sediment::DEPOSIT;
    s.first = first;
    s.ix = at.ix;
    s.iz = at.iz;
    s.blend[0] = depositHeights(at, a, deposit_blend);
    if (twice)
      s.blend[1] = depositHeights(at, b, deposit_blend);
    add(s);
  }

  // An erosion of amount around (px, pz) in cell (ix, iz) by a drop that carried sediment.
  void erode(int ix, int iz, float px, float pz, float amount, float sediment, bool first)
  {
    erodeHeights(ix, iz, px, pz, amount);
    Sediment s;
    s.kind = Sediment::ERODE;
    s.first = first;
    s.ix = ix;
    s.iz = iz;
    s.erosion = Sediment::Erosion{px, pz, amount, sediment};
    add(s);
  }

  // Returns when the colour pass has replayed everything added.
  void drain()
  {
    if (batch[filled % BATCHES].count)
      handOver();
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return replayed == filled; });
  }

private:
  enum { BATCH = 8192, BATCHES = 4 };
  struct Batch
  {
    Sediment items[BATCH];
    int count = 0;
  };

  Batch batch[BATCHES];
  const float deposit_blend;
  // The colour pass writes its carried colour for every record: on cache lines of its own, so
  // that the height pass never waits for a line the helper has just written.
  char gap_before[64];
  ColorPass colors;
  char gap_after[64];
  unsigned filled = 0, replayed = 0; // batches handed over and replayed; under mutex
  bool stopping = false;
  std::mutex mutex;
  std::condition_variable changed;
  std::thread helper;

  void add(const Sediment &s)
  {
    Batch &b = batch[filled % BATCHES];
    b.items[b.count++] = s;
    if (b.count == BATCH)
      handOver();
  }

  void handOver()
  {
    if (!helper.joinable())
    {
      Batch &b = batch[filled % BATCHES];
      colors.replay(b.items, b.count);
      b.count = 0;
      filled++;
      replayed++;
      return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    filled++;
    changed.notify_all();
    changed.wait(lock, [&] { return filled - replayed < BATCHES; }); // the next batch is free
  }

  void replayBatches()
  {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
      changed.wait(lock, [&] { return replayed != filled || stopping; });
      if (replayed == filled)
        return;
      Batch &b = batch[replayed % BATCHES];
      lock.unlock();
      colors.replay(b.items, b.count);
      b.count = 0;
      lock.lock();
      replayed++;
      changed.notify_all();
    }
  }
};

bool paramsFinite(const ErosionParams &p)
{
  if (!allFinite({p.Kq, p.Kw, p.Kr, p.Kd, p.Ki, p.minSlope, p.g, p.depositBlend, p.reactionTime}))
    return false;
  for (int i = 0; i < p.reactions.size(); i++)
  {
    alignas(16) float d[4];
    _mm_store_ps(d, p.reactions[i].delta);
    if (!allFinite({d[0], d[1], d[2], d[3]}))
      return false;
  }
  return true;
}
}

const char *genDropletErosion(unsigned drops, ErosionParams &params)
{
  if (drops > MAX_EROSION_DROPS)
    return "genDropletErosion: more than 4194304 drops";
  if (!paramsFinite(params))
    return "genDropletErosion: a parameter is not a finite number";

  const ErosionParams &p = params;
  const Rules rules(p);
  // The parameters as locals: the loop's stores to hmap might otherwise change them, as far as
  // the compiler knows, and it would read them again at every step.
  const float Ki = p.Ki, min_slope = p.minSlope, Kq = p.Kq, Kd = p.Kd, Kr = p.Kr;
  const float two_g = 2 * p.g, water_kept = 1 - p.Kw;
  std::unique_ptr<SedimentPipe> pipe_block(new SedimentPipe(p, rules));
  SedimentPipe &pipe = *pipe_block;
  int64_t start = get_ref_time();
  uint64_t total_steps = 0, long_paths = 0, random_dirs = 0;
  for (unsigned n = 0; n < drops; n++)
  {
    if (n && n % SPLASH_EVERY == 0)
    {
      pipe.drain(); // the splash shows the world as it is
      terrain_hooks.show_splash("Calculating erosion", (float(n) + 0.5f) / float(drops));
    }

    Place at;
    at.ix = int(lcg_next(game_rnd_seed) & 255);
    at.iz = int(lcg_next(game_rnd_seed) & 255);
    at.fx = at.fz = 0;
    float px = float(at.ix), pz = float(at.iz);
    float h00 = heightAt(at.ix, at.iz), h10 = heightAt(at.ix + 1, at.iz);
    float h01 = heightAt(at.ix, at.iz + 1), h11 = heightAt(at.ix + 1, at.iz + 1);
    float h = h00, dx = 0, dz = 0, v = 0, w = 1, s = 0;
    bool first = true; // no record of the drop yet

    int steps = 0;
    for (;; steps++)
    {
      if (steps == MAX_DROP_STEPS)
      {
        debug("droplet #%d path is too long!", int(n));
        long_paths++;
        break;
      }
      float gx = (h00 + h01) - (h10 + h11), gz = (h00 + h10) - (h01 + h11);
      gx += (dx - gx) * Ki;
      gz += (dz - gz) * Ki;
      float len = sqrtf(gx * gx + gz * gz);
      if (len <= 1.0f / 8388608)
      {
        float angle = TWO_PI * lcg_frnd(game_rnd_seed);
        dx = cosf(angle);
        dz = sinf(angle);
        random_dirs++;
      }
      else
      {
        dx = gx / len;
        dz = gz / len;
      }

      float npx = px + dx, npz = pz + dz;
      Place next;
      next.ix = floorInt(npx);
      next.iz = floorInt(npz);
      next.fx = npx - float(next.ix);
      next.fz = npz - float(next.iz);
      float n00 = heightAt(next.ix, next.iz), n10 = heightAt(next.ix + 1, next.iz);
      float n01 = heightAt(next.ix, next.iz + 1), n11 = heightAt(next.ix + 1, next.iz + 1);
      float nh = bilinear(n00, n10, n01, n11, next.fx, next.fz);

      // A rise: lay what fills it, or all that is carried and end. Its deposit waits for the
      // one of this step, if any, so that both go in one visit to the corners.
      float rise = 0;
      bool risen = false;
      if (nh >= h)
      {
        rise = nh - h + 0.001f;
        if (rise >= s)
        {
          pipe.lay(at, s, 0, false, first);
          break;
        }
        risen = true;
        s -= rise;
        h += rise;
        v = 0;
      }

      float dh = h - nh;
      float capacity = maxf(dh, min_slope) * v * w * Kq;
      float e;
      if (s >= capacity)
      {
        float amount = (s - capacity) * Kd;
        if (risen)
          pipe.lay(at, rise, amount, true, first);
        else
          pipe.lay(at, amount, 0, false, first);
        s -= amount;
        e = dh + amount;
      }
      else
      {
        if (risen)
        {
          pipe.lay(at, rise, 0, false, first);
          first = false;
        }
        float amount = minf((capacity - s) * Kr, 0.99f * dh);
        pipe.erode(at.ix, at.iz, px, pz, amount, s, first);
        s += amount;
        e = dh - amount;
      }
      first = false;
      v = sqrtf(maxf(0.0f, v * v + two_g * e)); // a negative gravity stalls the drop
      w *= water_kept;

      px = npx;
      pz = npz;
      at = next;
      h = nh;
      h00 = n00;
      h10 = n10;
      h01 = n01;
      h11 = n11;
    }
    total_steps += steps;
  }
  pipe.drain();

  int64_t elapsed = get_ref_time() - start;
  double seconds = get_time_sec(elapsed);
  debug("computed %7d erosion droplets in %6u ms, %.0f droplets/s", int(drops), unsigned(get_time_msec(elapsed)),
    seconds > 0 ? drops / seconds : 0.0);
  debug("  %.2f average path length, %" PRIu64 " long paths cut, %" PRIu64 " random directions picked",
    drops ? double(total_steps) / drops : 0.0, long_paths, random_dirs);
  return nullptr;
}
}
