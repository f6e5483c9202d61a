// warpEffect.sh -- the warp between two worlds: every frame redraws the one before it, turned
// about the middle (faster near it), drawn outward and washed toward a pale blue, each by as
// much as the time since that frame, so a frame that comes too soon redraws the same picture.
#include "quad.h"

float4 warp : register(c1); // x seconds since the last warp frame, y seconds into the warp
sampler2D lastFrame : register(s0);

float4 psh(QuadOut i) : COLOR0
{
    float2 d = i.uv - 0.5;
    float turn = warp.x * 4.0 * (1.0 - length(d));
    float s = sin(turn), c = cos(turn);
    float2 uv = 0.5 + float2(d.x * c - d.y * s, d.x * s + d.y * c) * (1.0 - 0.6 * warp.x);
    float3 picture = tex2D(lastFrame, uv).rgb;
    float wash = saturate(2.0 * warp.x * warp.y);
    return float4(lerp(picture, float3(0.75, 0.85, 1.0), wash), 1);
}
