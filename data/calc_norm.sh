// calc_norm.sh -- the 1024 by 1024 normal map at high quality: a Sobel filter over the height
// texture's 3 by 3 neighbourhood one texel apart, smoother than plain differences; the normal
// packed as n * 0.5 + 0.5.
#define QUAD_RECT 1
#include "quad.h"

float4 texel : register(c0); // one height texel: (1/256, 1/256, 0, 0)
sampler2D hmapTex : register(s0);

float height(float2 uv, float dx, float dz)
{
    return tex2D(hmapTex, uv + float2(dx, dz) * texel.xy).r;
}

float4 psh(QuadOut i) : COLOR0
{
    float nw = height(i.uv, -1, 1), n = height(i.uv, 0, 1), ne = height(i.uv, 1, 1);
    float w = height(i.uv, -1, 0), e = height(i.uv, 1, 0);
    float sw = height(i.uv, -1, -1), s = height(i.uv, 0, -1), se = height(i.uv, 1, -1);
    float dx = (ne + 2 * e + se) - (nw + 2 * w + sw);
    float dz = (nw + 2 * n + ne) - (sw + 2 * s + se);
    float3 normal = normalize(float3(-dx, 8, -dz));
    return float4(normal * 0.5 + 0.5, 1);
}
