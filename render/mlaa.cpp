// mlaa.cpp -- the anti-aliasing passes for a back-buffer size.
#include "render/mlaa.h"

// Fills a table of 18 passes, one for the edges, eight for rows, eight for columns and one to
// combine, without touching the device. pass_of sets the common defaults, and mlaa_passes then
// overrides what differs. The order matters: each pass names handles as the swaps of the earlier
// passes left them.
static MlaaPass pass_of(WorldShader shader, int target, int s0, int s1, int s2, int address)
{
  MlaaPass p{};
  p.shader = shader;
  p.target = target;
  p.stage[0] = s0;
  p.stage[1] = s1;
  p.stage[2] = s2;
  for (int i = 0; i < 3; i++)
    p.address[i] = address;
  p.write_mask = 15;
  p.swap[0] = p.swap[1] = MLAA_KEEP;
  return p;
}

static void set4(float *to, float x, float y, float z, float w)
{
  to[0] = x;
  to[1] = y;
  to[2] = z;
  to[3] = w;
}

void mlaa_passes(int width, int height, MlaaPass out[MLAA_PASSES])
{
  float px = 1.0f / float(width), py = 1.0f / float(height);
  MlaaPass *p = out;
  *p = pass_of(WS_MLAA_EDGE, MLAA_A, MLAA_SCENE, MLAA_KEEP, MLAA_KEEP, MLAA_CLAMP);
  set4(p->vs_c17, px, py, 0, 0);
  p->clear = true;
  p->stencil = MLAA_MARK_EDGES;
  p++;
  // After each swap C holds the newest runs and B the older ones, so a pass never reads its own
  // target. With a width of 1000, d = 4 gives an offset of 0.004, four pixels.
  for (int d = 1; d <= 128; d *= 2, p++)
  {
    *p = pass_of(d == 1 ? WS_MLAA_ROWS_FIRST : WS_MLAA_ROWS, MLAA_B, MLAA_A, d > 1 ? MLAA_C : MLAA_KEEP, MLAA_KEEP,
                 MLAA_BORDER);
    set4(p->vs_c17, px, 0, float(d) * px, 0);
    set4(p->ps_c0, float(d) / 255, 0, 0, 0);
    p->clear = d == 1;
    p->stencil = MLAA_ON_EDGES;
    p->swap[0] = MLAA_B;
    p->swap[1] = MLAA_C;
  }
  for (int d = 1; d <= 128; d *= 2, p++)
  {
    // The last column pass draws into C, which holds the finished rows, so it must neither clear
    // it nor write red and green.
    bool last = d == 128;
    WorldShader s = last ? WS_MLAA_COLS_FINAL : d == 1 ? WS_MLAA_COLS_FIRST : WS_MLAA_COLS;
    *p = pass_of(s, last ? MLAA_C : MLAA_B, MLAA_A, d > 1 ? MLAA_D : MLAA_KEEP, MLAA_KEEP, MLAA_BORDER);
    set4(p->vs_c17, 0, py, 0, float(d) * py);
    set4(p->ps_c0, float(d) / 255, 0, 0, 0);
    p->clear = d == 1;
    p->write_mask = last ? 12 : 15; // blue and alpha: the rows stay in red and green
    p->stencil = MLAA_ON_EDGES;
    p->swap[0] = MLAA_B;
    p->swap[1] = MLAA_D;
  }
  *p = pass_of(WS_MLAA_COMBINE, MLAA_B, MLAA_SCENE, MLAA_A, MLAA_C, MLAA_BORDER);
  // Only stage 0 is the scene image; the edges and runs keep the border addressing.
  p->address[0] = MLAA_CLAMP;
  p->stencil = MLAA_ON_EDGES;
  p->copy_scene = true;
  set4(p->vs_c17, px, py, 0, 0);
  set4(p->ps_c0, px, py, 0, 0);
  // Afterwards the scene handle names the combined image, so later readers need no special case.
  p->swap[0] = MLAA_SCENE;
  p->swap[1] = MLAA_B;
}
