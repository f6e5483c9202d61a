// mlaa_edge.sh -- the edges of the scene image: a jump in brightness to the right neighbour (r)
// or to the pixel below (g); a is set with either, for the stencil of the run passes.
#include "mlaa.h"

#ifdef PSH
sampler2D sceneTex : register(s0);

float luma(float2 uv)
{
    return dot(tex2D(sceneTex, uv).rgb, float3(0.299, 0.587, 0.114));
}

float4 psh(MlaaOut i) : COLOR0
{
    float l = luma(i.uv);
    float right = luma(i.uv + float2(i.step.x, 0));
    float below = luma(i.uv + float2(0, i.step.y));
    float2 e = float2(abs(l - right) > 0.08 ? 1 : 0, abs(l - below) > 0.08 ? 1 : 0);
    return float4(e, 0, max(e.x, e.y));
}
#endif
