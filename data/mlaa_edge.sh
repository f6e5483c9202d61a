// mlaa_edge.sh -- the edges of the scene image: a jump in brightness to the right neighbour (r)
// or to the pixel below (g); a is set with an edge on any of the pixel's four sides, for the
// stencil of the later passes.
#include "mlaa.h"

#ifdef PSH
sampler2D sceneTex : register(s0);

float luma(float2 uv)
{
    return dot(tex2D(sceneTex, uv).rgb, float3(0.299, 0.587, 0.114));
}

float4 psh(MlaaOut i) : COLOR0
{
    float2 x = float2(i.step.x, 0), y = float2(0, i.step.y);
    float l = luma(i.uv);
    float2 e = float2(abs(l - luma(i.uv + x)) > 0.08 ? 1 : 0, abs(l - luma(i.uv + y)) > 0.08 ? 1 : 0);
    float2 before = float2(abs(l - luma(i.uv - x)) > 0.08 ? 1 : 0, abs(l - luma(i.uv - y)) > 0.08 ? 1 : 0);
    return float4(e, 0, max(max(e.x, e.y), max(before.x, before.y)));
}
#endif
