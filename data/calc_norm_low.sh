// calc_norm_low.sh -- the 1024 by 1024 normal map from the height texture: central differences
// one height texel apart, the normal packed as n * 0.5 + 0.5.
#define QUAD_RECT 1
#include "quad.h"

float4 texel : register(c0);  // one height texel: (1/256, 1/256, 0, 0)
sampler2D hmapTex : register(s0);

float4 psh(QuadOut i) : COLOR0
{
    float w = tex2D(hmapTex, i.uv - float2(texel.x, 0)).r;
    float e = tex2D(hmapTex, i.uv + float2(texel.x, 0)).r;
    float s = tex2D(hmapTex, i.uv - float2(0, texel.y)).r;
    float n = tex2D(hmapTex, i.uv + float2(0, texel.y)).r;
    float3 normal = normalize(float3(w - e, 2, s - n));
    return float4(normal * 0.5 + 0.5, 1);
}
