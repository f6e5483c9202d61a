// dr_land.sh -- the land at high quality into the G-buffer: far grid, or near patches with INST.
// Depth, normal, albedo with detail, and from the aperture texture the land's own shadow and the
// sky it sees (gbuffer.h; render/README.md).
#include "world.h"
#include "gbuffer.h"
#include "land.h"

float4 depth_row : register(c9); // view depth / 512 = dot(p, depth_row), w = 1

sampler2D aperTex : register(s0);

struct LandOut
{
    float4 pos : POSITION;
    float4 uv : TEXCOORD0; // xy colour and aperture texture, zw normal texture
    float3 detail : TEXCOORD1; // xy detail texture, z depth
};

#ifdef VSH
LandOut vsh(LandIn v)
{
    float3 p = land_point(v);
    LandOut o;
    o.pos = to_clip(p);
    o.uv = land_uv(p);
    o.detail = float3(p.xz * 0.25, dot(float4(p, 1), depth_row));
    return o;
}
#endif

#ifdef PSH
GBufferOut psh(LandOut i)
{
    float3 n = land_normal(i.uv);
    float3 albedo = land_albedo(i.uv, i.detail.xy);
    float4 horizon = tex2D(aperTex, i.uv.xy);
    GBufferOut o;
    o.depth = float4(pack_depth(i.detail.z), 0);
    o.normal = float4(n * 0.5 + 0.5, land_sun(horizon, sun.xyz));
    o.albedo = float4(albedo, land_aperture(horizon));
    return o;
}
#endif
