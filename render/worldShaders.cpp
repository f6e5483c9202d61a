// worldShaders.cpp -- the world's shaders by role: the low-quality forward files, the
// high-quality G-buffer files, and what both share.
#include "render/worldShaders.h"

namespace
{
// Each role holds a file and defines for both qualities, and the table below is indexed by
// WorldShader. world_shader picks one side of a row, and world_shader_count counts the rows whose
// file is not null there.
struct Role
{
  ShaderName low, high;
};

// The literal's own terminator supplies the empty string that ends the list. The space before the
// digit keeps \0 from being read together with it as the octal escape \01.
const char INST[] = "INST\0 1\0";
const char FIRST[] = "FIRST\0 1\0";
const char FINAL[] = "FINAL\0 1\0";

Role shared(const char *file, const char *defines = nullptr) { return Role{{file, defines}, {file, defines}}; }
Role high_only(const char *file, const char *defines = nullptr) { return Role{{nullptr, nullptr}, {file, defines}}; }
Role per_quality(const char *low, const char *high, const char *defines = nullptr)
{
  return Role{{low, defines}, {high, defines}};
}

// Rows must stay in the order of WorldShader, since nothing else ties them to their roles. A
// missing row at the end would compile as null files and count as no shader.
const Role roles[WORLD_SHADER_ROLES] = {
    per_quality("land.sh", "dr_land.sh"),
    per_quality("land.sh", "dr_land.sh", INST),
    per_quality("water.sh", "dr_water.sh"),
    shared("load_color.sh"),
    shared("load_float.sh"),
    per_quality("calc_norm_low.sh", "calc_norm.sh"),
    high_only("calc_aper.sh", "QUALITY\0 0\0"),
    high_only("calc_aper.sh", "QUALITY\0 1\0"),
    high_only("calc_aper.sh", "QUALITY\0 2\0"),
    shared("interp_tex.sh"),
    shared("horizon.sh"),
    shared("map_surf.sh"),
    shared("map_water.sh"),
    per_quality("map_light_low.sh", "map_light.sh"),
    shared("sky.sh"),
    high_only("dr_final.sh"),
    high_only("dr_calc_light.sh"),
    high_only("dr_shadow_blur.sh"),
    shared("postfx_main.sh"),
    shared("postfx_none.sh"),
    shared("mlaa_edge.sh"),
    shared("mlaa_rows.sh", FIRST),
    shared("mlaa_rows.sh"),
    shared("mlaa_cols.sh", FIRST),
    shared("mlaa_cols.sh"),
    shared("mlaa_cols.sh", FINAL),
    shared("mlaa_combine.sh"),
    high_only("dr_shadow.sh", "NUMVEC\0 8\0"),
    high_only("dr_shadow.sh", "NUMVEC\0 4\0"),
    high_only("dr_shadow.sh", "NUMVEC\0 2\0"),
    high_only("dr_shadow.sh", "NUMVEC\0 1\0"),
};
} // namespace

ShaderName world_shader(WorldShader role, int quality) { return quality == 1 ? roles[role].high : roles[role].low; }

// Roles sharing a file under different defines count separately: 31 at high quality, and 21 at
// low, where the ten high_only rows drop out.
int world_shader_count(int quality)
{
  int n = 0;
  for (int r = 0; r < WORLD_SHADER_ROLES; r++)
    n += world_shader(WorldShader(r), quality).file != nullptr;
  return n;
}
