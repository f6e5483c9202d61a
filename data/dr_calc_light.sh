// dr_calc_light.sh -- the light of every G-buffer pixel: sun and sky on opaque surfaces with the
// land's and the balls' shadows; on water the bottom seen through it, the deep colour, the sky's
// reflection, the sun's glint and foam. The ball shadows come from the quarter-size target,
// taken from the quarter texels whose depth matches the pixel's.
#include "world.h"
#include "gbuffer.h"
#include "screen.h"

#ifdef PSH
float4 quarter : register(c17); // (W/4, H/4, 4/W, 4/H)
sampler2D depthTex : register(s8);
sampler2D normalTex : register(s9);
sampler2D albedoTex : register(s10);
sampler2D shadowTex : register(s11);
sampler2D quarterDepthTex : register(s12);

// The blurred ball shadow at a pixel of depth d: the four nearest quarter texels, bilinear,
// each weighed down by its difference in depth.
float ball_shadow(float2 uv, float d)
{
    float2 q = uv * quarter.xy - 0.5;
    float2 base = floor(q);
    float2 f = q - base;
    float tolerance = 0.5 + d * 0.03;
    float sum = 0.0001, weight = 0.0001;
    for (int k = 0; k < 4; k++)
    {
        float2 o = float2(k & 1, k >> 1);
        float2 at = (base + o + 0.5) * quarter.zw;
        float2 b = lerp(1 - f, f, o);
        float dq = unpack_depth(tex2D(quarterDepthTex, at).rgb) * 512;
        float w = b.x * b.y * saturate(1 - abs(dq - d) / tolerance) + 0.001 * b.x * b.y;
        sum += tex2D(shadowTex, at).r * w;
        weight += w;
    }
    return sum / weight;
}

float4 psh(ScreenOut i) : COLOR0
{
    float4 g0 = tex2D(depthTex, i.uv.xy);
    float4 g1 = tex2D(normalTex, i.uv.xy);
    float4 g2 = tex2D(albedoTex, i.uv.xy);
    float d = unpack_depth(g0.rgb) * 512;
    float shadow = ball_shadow(i.uv.xy, d);
    float3 n = normalize(g1.xyz * 2 - 1);
    float3 lit = g2.rgb * surface_light(n, g1.a, g2.a, shadow);

    // Water: what shows of the bottom, then the surface.
    float3 v = -normalize(i.ray);
    float3 daylight = sky[4].rgb * saturate(sun.y) + sky[5].rgb;
    // The bottom is seen through water that takes the deep colour's tint.
    float3 bottom = g2.rgb * surface_light(float3(0, 1, 0), 1, g2.a, shadow) * (0.4 + 0.6 * sky[6].rgb / max(max(sky[6].r, sky[6].g), max(sky[6].b, 0.001)));
    float3 c = lerp(bottom, sky[6].rgb * daylight, g0.a);
    float fresnel = 0.12 + 0.88 * pow(1 - saturate(dot(n, v)) + 0.000001, 3);
    c = lerp(c, sky[10].rgb, fresnel);
    float glint = pow(saturate(dot(reflect(-v, n), sun.xyz)) + 0.000001, 300);
    c += sky[4].rgb * (glint * sky[9].x * shadow);
    c = lerp(c, daylight * 0.9, g1.a);
    return float4(g0.a > 0.5 / 255 ? c : lit, 1);
}
#endif
