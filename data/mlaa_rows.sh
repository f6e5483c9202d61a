// mlaa_rows.sh -- one doubling pass over the rows: with FIRST the runs of g edges up to 2 pixels
// left and right of each pixel from the edges alone; after it, a run that reached the pass's
// distance d gains the run d pixels on (the previous pass's), reaching 2d.
#include "mlaa.h"

#ifdef PSH
sampler2D edgeTex : register(s0);
sampler2D runTex : register(s1);

float4 psh(MlaaOut i) : COLOR0
{
#if FIRST
    float2 one = i.step.xy;
    float l1 = tex2D(edgeTex, i.uv - one).g, l2 = tex2D(edgeTex, i.uv - 2 * one).g;
    float r1 = tex2D(edgeTex, i.uv + one).g, r2 = tex2D(edgeTex, i.uv + 2 * one).g;
    return float4(l1 * (1 + l2), r1 * (1 + r2), 0, 0) * (1.0 / 255);
#else
    float2 run = tex2D(runTex, i.uv).rg;
    float left = tex2D(runTex, i.uv - i.step.zw).r;
    float right = tex2D(runTex, i.uv + i.step.zw).g;
    return float4(run + float2(left * full_run(run.x), right * full_run(run.y)), 0, 0);
#endif
}
#endif
