// horizon.sh -- the land beyond the far grid, out to 380 cells, bending down with distance:
// lit from the height texture's slopes and the aperture, hazed into the horizon sky. Drawn into
// the scene image after the light pass; every constant and texture is the deferred pass's.
#include "world.h"
#include "gbuffer.h"

sampler2D aperTex : register(s0);
sampler2D hmapTex : register(s1);
sampler2D colrTex : register(s2);
sampler2D topcTex : register(s3);

struct HorizonOut
{
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float3 keep : TEXCOORD1;
    float3 tint : TEXCOORD2;
};

#ifdef VSH
HorizonOut vsh(float2 cell : POSITION0, float h : POSITION1)
{
    float3 p = float3(cell.x, h, cell.y);
    HorizonOut o;
    o.pos = to_clip(p);
    o.uv = (p.xz + 0.5) * (1.0 / 256);
    float3 d = p - view_row[3].xyz;
    o.keep = haze_keep(d, fog_on.x, HORIZON_EDGE);
    o.tint = haze_tint(d);
    return o;
}
#endif

#ifdef PSH
float4 psh(HorizonOut i) : COLOR0
{
    // The grid is 4 cells apart: slopes over 2 cells each way.
    const float s = 2.0 / 256;
    float w = tex2D(hmapTex, i.uv - float2(s, 0)).r;
    float e = tex2D(hmapTex, i.uv + float2(s, 0)).r;
    float so = tex2D(hmapTex, i.uv - float2(0, s)).r;
    float no = tex2D(hmapTex, i.uv + float2(0, s)).r;
    float3 n = normalize(float3(w - e, 4, so - no));
    float4 base = tex2D(colrTex, i.uv);
    float4 top = tex2D(topcTex, i.uv);
    float4 horizon = tex2D(aperTex, i.uv);
    float3 albedo = lerp(base.rgb, top.rgb, top.a);
    float3 c = albedo * surface_light(n, land_sun(horizon, sun.xyz), land_aperture(horizon), 1);
    return float4(lerp(i.tint, c, i.keep), 1);
}
#endif
