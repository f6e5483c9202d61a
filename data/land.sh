// land.sh -- the land at low quality: far grid, or near patches with INST.
// Lit by the sun and the sky's ambient, coloured by the surface and top colours with detail,
// fogged toward the horizon sky. The sky and land constants: world.h and render/README.md.
#include "world.h"

sampler2D normTex : register(s1);
sampler2D colrTex : register(s2);
sampler2D topcTex : register(s3);
sampler2D detailTex : register(s4);

struct LandOut
{
    float4 pos : POSITION;
    float4 uv : TEXCOORD0;   // xy colour texture, zw normal texture
    float2 detail : TEXCOORD1;
    float3 keep : TEXCOORD2;
    float3 tint : TEXCOORD3;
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
    o.detail = p.xz * 0.25;
    world_fog(p, o.keep, o.tint);
    return o;
}
#endif

#ifdef PSH
float4 psh(LandOut i) : COLOR0
{
    float3 n = normalize(tex2D(normTex, i.uv.zw).xyz * 2 - 1);
    float4 base = tex2D(colrTex, i.uv.xy);
    float4 top = tex2D(topcTex, i.uv.xy);
    float3 albedo = lerp(base.rgb, top.rgb, top.a) * (tex2D(detailTex, i.detail).b * 0.6 + 0.7);
    float3 light = sky[4].rgb * saturate(dot(n, sun.xyz)) + sky[5].rgb * (0.6 + 0.4 * n.y);
    return float4(lerp(i.tint, albedo * light, i.keep), 1);
}
#endif
