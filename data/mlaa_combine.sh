// mlaa_combine.sh -- the anti-aliased picture: each pixel next to an edge run takes part of its
// neighbour across the edge, as much as the silhouette rebuilt from the run's two ends covers
// of it. The silhouette runs from an end's step (half a pixel to the side the step is on) to the
// middle of the run; an end without a step, or with steps on both sides, keeps it on the edge.
#include "mlaa.h"

#ifdef PSH
sampler2D sceneTex : register(s0);
sampler2D edgeTex : register(s1);
sampler2D runTex : register(s2);
float4 texel : register(c0); // (1/W, 1/H, 0, 0)

// How far the silhouette of the run through the pixel at `at` crosses into it (positive) or into
// its neighbour across (negative): `before` and `after` count the run's pixels on either side,
// `along` steps along the run, `across` to the neighbour, `step_of` picks the channel of the
// edges that cross the run's ends.
float run_cover(float2 at, float before, float after, float2 along, float2 across, float2 step_of)
{
    float2 start = at - (before + 1) * along, end = at + after * along;
    float h0 = dot(tex2D(edgeTex, start).rg, step_of) - dot(tex2D(edgeTex, start + across).rg, step_of);
    float h1 = dot(tex2D(edgeTex, end).rg, step_of) - dot(tex2D(edgeTex, end + across).rg, step_of);
    float t = (before + 0.5) / (before + after + 1);
    return 0.5 * (t < 0.5 ? h0 * (1 - 2 * t) : h1 * (2 * t - 1));
}

float4 psh(MlaaOut i) : COLOR0
{
    float2 x = float2(texel.x, 0), y = float2(0, texel.y);
    float2 e = tex2D(edgeTex, i.uv).rg;
    float4 runs = tex2D(runTex, i.uv) * 255;
    float up_edge = tex2D(edgeTex, i.uv - y).g, left_edge = tex2D(edgeTex, i.uv - x).r;
    float4 up_runs = tex2D(runTex, i.uv - y) * 255, left_runs = tex2D(runTex, i.uv - x) * 255;
    // Rows: runs of edges below (this pixel is the upper side) and above (the lower side);
    // columns: edges to the right (the left side) and to the left (the right side).
    float4 w;
    w.x = max(e.g * run_cover(i.uv, runs.r, runs.g, x, y, float2(1, 0)), 0);
    w.y = max(-up_edge * run_cover(i.uv - y, up_runs.r, up_runs.g, x, y, float2(1, 0)), 0);
    w.z = max(e.r * run_cover(i.uv, runs.b, runs.a, y, x, float2(0, 1)), 0);
    w.w = max(-left_edge * run_cover(i.uv - x, left_runs.b, left_runs.a, y, x, float2(0, 1)), 0);
    w /= max(dot(w, float4(1, 1, 1, 1)), 1);
    float3 c = tex2D(sceneTex, i.uv).rgb;
    c += w.x * (tex2D(sceneTex, i.uv + y).rgb - c) + w.y * (tex2D(sceneTex, i.uv - y).rgb - c) +
         w.z * (tex2D(sceneTex, i.uv + x).rgb - c) + w.w * (tex2D(sceneTex, i.uv - x).rgb - c);
    return float4(c, 1);
}
#endif
