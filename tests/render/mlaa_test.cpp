// mlaa_test.cpp -- the anti-aliasing passes followed over the five exchanged textures: each
// doubling pass reads what the one before wrote, the columns end in the rows' texture, and the
// scene image ends up as the combined picture with the old scene image as work target; the
// passes after the edges draw only where the edges' stencil is set, the combine over a copy of
// the scene image.
#include "render/mlaa.h"
#include <gtest/gtest.h>
#include <vector>

TEST(Mlaa, PassesReadWhatTheLastOneWrote)
{
  MlaaPass passes[MLAA_PASSES];
  mlaa_passes(1280, 720, passes);
  // Textures 0..4 start behind the handles scene, a, b, c, d.
  int handle[MLAA_HANDLES] = {0, 1, 2, 3, 4};
  int written[MLAA_PASSES], read1[MLAA_PASSES], read2[MLAA_PASSES];
  for (int i = 0; i < MLAA_PASSES; i++)
  {
    const MlaaPass &p = passes[i];
    written[i] = handle[p.target];
    read1[i] = p.stage[1] == MLAA_KEEP ? -1 : handle[p.stage[1]];
    read2[i] = p.stage[2] == MLAA_KEEP ? -1 : handle[p.stage[2]];
    if (p.swap[0] != MLAA_KEEP)
      std::swap(handle[p.swap[0]], handle[p.swap[1]]);
  }
  EXPECT_EQ(passes[0].shader, WS_MLAA_EDGE);
  EXPECT_EQ(written[0], 1);
  EXPECT_EQ(passes[0].stage[0], MLAA_SCENE);
  EXPECT_EQ(passes[0].address[0], MLAA_CLAMP); // the scene image's border is no edge
  // The edges mark their pixels; the runs and the combine draw only there.
  EXPECT_EQ(passes[0].stencil, MLAA_MARK_EDGES);
  EXPECT_TRUE(passes[0].clear);
  for (int k = 0; k < 8; k++)
  {
    const MlaaPass &row = passes[1 + k], &col = passes[9 + k];
    float d = float(1 << k);
    EXPECT_EQ(row.shader, k == 0 ? WS_MLAA_ROWS_FIRST : WS_MLAA_ROWS) << k;
    EXPECT_EQ(col.shader, k == 0 ? WS_MLAA_COLS_FIRST : k == 7 ? WS_MLAA_COLS_FINAL : WS_MLAA_COLS) << k;
    EXPECT_EQ(row.clear, k == 0);
    EXPECT_EQ(col.clear, k == 0);
    EXPECT_FLOAT_EQ(row.vs_c17[2], d / 1280);
    EXPECT_FLOAT_EQ(col.vs_c17[3], d / 720);
    EXPECT_FLOAT_EQ(row.ps_c0[0], d / 255);
    EXPECT_FLOAT_EQ(col.ps_c0[0], d / 255);
    EXPECT_EQ(row.stage[0], MLAA_A);
    EXPECT_EQ(col.stage[0], MLAA_A);
    EXPECT_EQ(row.address[0], MLAA_BORDER);
    EXPECT_EQ(row.address[1], MLAA_BORDER);
    EXPECT_EQ(col.write_mask, k == 7 ? 12 : 15);
    EXPECT_EQ(row.stencil, MLAA_ON_EDGES);
    EXPECT_EQ(col.stencil, MLAA_ON_EDGES);
    if (k > 0)
    {
      EXPECT_EQ(read1[1 + k], written[k]) << "row pass " << k;
      EXPECT_EQ(read1[9 + k], written[8 + k]) << "column pass " << k;
    }
    // Work targets are never the edges or the scene.
    EXPECT_NE(written[1 + k], 0);
    EXPECT_NE(written[1 + k], 1);
    EXPECT_NE(written[9 + k], 1);
  }
  // The last column pass writes blue and alpha into the texture with the rows' result.
  EXPECT_EQ(written[16], written[8]);
  EXPECT_NE(read1[16], written[8]);
  const MlaaPass &combine = passes[17];
  EXPECT_EQ(combine.shader, WS_MLAA_COMBINE);
  EXPECT_EQ(combine.stage[0], MLAA_SCENE);
  EXPECT_EQ(read1[17], written[0]); // the edges
  EXPECT_EQ(read2[17], written[8]); // rows and columns
  EXPECT_EQ(combine.address[0], MLAA_CLAMP);
  EXPECT_EQ(combine.stencil, MLAA_ON_EDGES);
  EXPECT_TRUE(combine.copy_scene); // the pixels it leaves are the scene's
  for (int i = 0; i < 17; i++)
    EXPECT_FALSE(passes[i].copy_scene) << i;
  EXPECT_EQ(combine.address[2], MLAA_BORDER);
  EXPECT_FLOAT_EQ(combine.ps_c0[0], 1.0f / 1280);
  EXPECT_FLOAT_EQ(combine.ps_c0[1], 1.0f / 720);
  // The scene image is the combined picture, which was b; b is the old scene image.
  EXPECT_EQ(written[17], 2);
  EXPECT_EQ(std::vector<int>(handle, handle + MLAA_HANDLES), std::vector<int>({2, 1, 0, 3, 4}));
}
