// land.sh -- the land at low quality: far grid, or near patches with INST.
// Lit by the sun and the sky's ambient, coloured by the surface and top colours with detail,
// fogged toward the horizon sky. The sky and land constants: world.h and render/README.md.
#include "world.h"
#include "land.h"

struct LandOut
{
    float4 pos : POSITION;
    float4 uv : TEXCOORD0;   // xy colour texture, zw normal texture
    float2 detail : TEXCOORD1;
    float3 keep : TEXCOORD2;
    float3 tint : TEXCOORD3;
};

#ifdef VSH
LandOut vsh(LandIn v)
{
    float3 p = land_point(v);
    LandOut o;
    o.pos = to_clip(p);
    o.uv = land_uv(p);
    o.detail = p.xz * 0.25;
    world_fog(p, o.keep, o.tint);
    return o;
}
#endif

#ifdef PSH
float4 psh(LandOut i) : COLOR0
{
    float3 n = land_normal(i.uv);
    float3 albedo = land_albedo(i.uv, i.detail);
    float3 light = sky[4].rgb * saturate(dot(n, sun.xyz)) + sky[5].rgb * (0.6 + 0.4 * n.y);
    return float4(lerp(i.tint, albedo * light, i.keep), 1);
}
#endif
