// render_bench.cpp -- the renderer's loaders on large inputs: the mesh block checked field by field,
// the DDS header and level walk, the shader cache reader, vertex-element conversion.
#include "render/ddsFormat.h"
#include "tools/ddswriter/ddsWrite.h"
#include "render/meshFormat.h"
#include "tools/meshwriter/meshWrite.h"
#include "render/shaderCacheFile.h"
#include "render/vsdElement.h"
#include <benchmark/benchmark.h>
#include <string.h>

// A 65535-vertex, 100000-triangle mesh: every index is checked against the vertex count.
static void BM_ParseMeshBlock(benchmark::State &state)
{
  MeshDesc m;
  m.shader = "stone.sh";
  m.shaderHigh = "stone_hi.sh";
  m.textures = {"stone.dds"};
  // The leading offsets 0, 12 and 16 split the 24-byte stride into elements of 12, 4 and 8 bytes;
  // change them together with the stride and the vertex buffer's size.
  m.layout = {{0, 0, 3, 0, 0}, {12, 0, 5, 2, 0}, {16, 0, 2, 3, 0}};
  m.stride = 24;
  m.vertices.resize(size_t(65535) * 24);
  // 7919 shares no factor with 65535, so the indices scatter over every vertex before repeating (i
  // = 9 gives 71271 - 65535 = 5736) and stay below the vertex count. The largest product, about
  // 2.38 billion, fits unsigned but not int.
  for (unsigned i = 0; i < 300000; i++)
    m.indices.push_back(uint16_t((i * 7919u) % 65535u));
  std::vector<uint8_t> file = build_mesh_file(m);
  DynArray<uint8_t> block;
  block.assign(file.data() + 8, int(file.size() - 8));
  DynArray<uint8_t> work;
  for (auto _ : state)
  {
    // A fresh copy each round keeps one parse's changes to its buffer from reaching the next; the
    // copy is timed too.
    work = block;
    MeshFileData d;
    parse_mesh_block(work, d);
    benchmark::DoNotOptimize(d.indices);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * block.num);
}
BENCHMARK(BM_ParseMeshBlock);

static void BM_DdsHeaderAndLevels(benchmark::State &state)
{
  std::vector<uint32_t> p(size_t(256) * 256, 0xFF808080);
  std::vector<uint8_t> f = build_dds(DDS_FMT_DXT5, 256, 256, p.data(), true);
  for (auto _ : state)
  {
    const uint8_t *pixels;
    uint64_t size0;
    uint32_t format;
    int w, h, levels;
    parse_dds_header(f.data(), f.size(), pixels, size0, format, w, h, levels);
    benchmark::DoNotOptimize(dds_levels_bytes(format, w, h, levels));
  }
}
BENCHMARK(BM_DdsHeaderAndLevels);

static void BM_ShaderCacheRead(benchmark::State &state)
{
  // Three names, each listed twice; the count 6 passed below must match.
  const char *deps[] = {"land.sh", "inc/common.sh", "inc/noise.sh", "land.sh", "inc/common.sh", "inc/noise.sh"};
  std::vector<uint8_t> vs(6000, 1), ps(9000, 2);
  DynArray<uint8_t> f;
  build_shader_cache(f, deps, 6, "NUMVEC\0 8\0", vs.data(), int(vs.size()), ps.data(), int(ps.size()));
  for (auto _ : state)
  {
    ShaderCacheData d;
    benchmark::DoNotOptimize(parse_shader_cache(f.data, size_t(f.num), "NUMVEC\0 8\0", d));
  }
}
BENCHMARK(BM_ShaderCacheRead);

static void BM_ConvertVsd(benchmark::State &state)
{
  // convert_vsd gets no length, so the list must end with VSD_END.
  VsdElement list[] = {{0, 0, 3, 0, 0}, {12, 0, 3, 1, 0}, {24, 0, 5, 2, 0}, {28, 0, 2, 3, 0}, {0, 1, 4, 3, 1}, VSD_END};
  VertexElement9 a[MAX_VDECL_LEN], b[MAX_VDECL_LEN];
  // Converted once outside the timing, as the reference that each round's conversion of the same
  // list is compared with.
  int nb = convert_vsd(list, b);
  for (auto _ : state)
  {
    int na = convert_vsd(list, a);
    benchmark::DoNotOptimize(same_vertex_elements(a, na, b, nb));
  }
}
BENCHMARK(BM_ConvertVsd);
