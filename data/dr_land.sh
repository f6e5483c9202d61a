// dr_land.sh -- the land at high quality into the G-buffer: far grid, or near patches with INST.
// Depth, normal, albedo with detail, and from the aperture texture the land's own shadow and the
// sky it sees (gbuffer.h; render/README.md).
#include "world.h"
#include "gbuffer.h"

float4 depth_row : register(c9); // view depth / 512 = dot(p, depth_row), w = 1

sampler2D aperTex : register(s0);
sampler2D normTex : register(s1);
sampler2D colrTex : register(s2);
sampler2D topcTex : register(s3);
sampler2D detailTex : register(s4);

struct LandOut
{
    float4 pos : POSITION;
    float4 uv : TEXCOORD0; // xy colour and aperture texture, zw normal texture
    float3 detail : TEXCOORD1; // xy detail texture, z depth
};

#ifdef VSH
#if INST
LandOut vsh(float2 uv : POSITION0, float2 cell : POSITION1, float4 hs : POSITION2)
{
    float h = lerp(lerp(hs.x, hs.y, uv.x), lerp(hs.z, hs.w, uv.x), uv.y);
    float3 p = float3(cell.x + uv.x, h, cell.y + uv.y);
#else
LandOut vsh(float2 cell : POSITION0, float h : POSITION1)
{
    float3 p = float3(cell.x, h, cell.y);
#endif
    LandOut o;
    o.pos = to_clip(p);
    // Cell centres sit at texel centres of the 256 colour texels and every 4th normal texel.
    o.uv.xy = (p.xz + 0.5) * land_scale.xy;
    o.uv.zw = (p.xz + 0.125) * land_scale.xy;
    o.detail = float3(p.xz * 0.25, dot(float4(p, 1), depth_row));
    return o;
}
#endif

#ifdef PSH
GBufferOut psh(LandOut i)
{
    float3 n = normalize(tex2D(normTex, i.uv.zw).xyz * 2 - 1);
    float4 base = tex2D(colrTex, i.uv.xy);
    float4 top = tex2D(topcTex, i.uv.xy);
    float4 horizon = tex2D(aperTex, i.uv.xy);
    float3 albedo = lerp(base.rgb, top.rgb, top.a) * (tex2D(detailTex, i.detail.xy).b * 0.6 + 0.7);
    GBufferOut o;
    o.depth = float4(pack_depth(i.detail.z), 0);
    o.normal = float4(n * 0.5 + 0.5, land_sun(horizon, sun.xyz));
    o.albedo = float4(albedo, land_aperture(horizon));
    return o;
}
#endif
