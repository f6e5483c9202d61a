// postfx_main.sh -- the scene image to the back buffer at high quality: a soft glow around
// bright parts, a gentle S-curve of contrast, a slight darkening toward the corners, then the
// frame's tint (rgb blended in by its alpha).
#include "quad.h"

float4 screen : register(c0); // (1/W, 1/H, W, H)
float4 tint : register(c1);
sampler2D sceneTex : register(s0);

float4 psh(QuadOut i) : COLOR0
{
    float3 c = tex2D(sceneTex, i.uv).rgb;
    float2 o = 1.5 * screen.xy;
    float3 around = (tex2D(sceneTex, i.uv + o).rgb + tex2D(sceneTex, i.uv - o).rgb +
                     tex2D(sceneTex, i.uv + float2(o.x, -o.y)).rgb + tex2D(sceneTex, i.uv - float2(o.x, -o.y)).rgb) * 0.25;
    c += max(around - 0.75, 0) * 0.8;
    c = lerp(c, c * c * (3 - 2 * saturate(c)), 0.3);
    float2 r = i.uv - 0.5;
    c *= 1 - 0.35 * dot(r, r);
    return float4(lerp(saturate(c), tint.rgb, tint.a), 1);
}
