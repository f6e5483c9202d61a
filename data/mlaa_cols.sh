// mlaa_cols.sh -- one doubling pass over the columns, as mlaa_rows over the rows, for runs of r
// edges above (b) and below (a) each pixel. FINAL is the last pass, whose b and a go into the
// rows' result.
#include "mlaa.h"

#ifdef PSH
sampler2D edgeTex : register(s0);
sampler2D runTex : register(s1);

float4 psh(MlaaOut i) : COLOR0
{
#if FIRST
    float2 one = i.step.xy;
    float u1 = tex2D(edgeTex, i.uv - one).r, u2 = tex2D(edgeTex, i.uv - 2 * one).r;
    float d1 = tex2D(edgeTex, i.uv + one).r, d2 = tex2D(edgeTex, i.uv + 2 * one).r;
    return float4(0, 0, u1 * (1 + u2), d1 * (1 + d2)) * (1.0 / 255);
#else
    float2 run = tex2D(runTex, i.uv).ba;
    float up = tex2D(runTex, i.uv - i.step.zw).b;
    float down = tex2D(runTex, i.uv + i.step.zw).a;
    return float4(0, 0, run + float2(up * full_run(run.x), down * full_run(run.y)));
#endif
}
#endif
