// dr_shadow_blur.sh -- one direction of the blur of the quarter-size ball shadows: five taps,
// each weighed down where its depth differs from the centre's, so shadows do not bleed over
// silhouettes.
#include "world.h"
#include "gbuffer.h"
#include "screen.h"

#ifdef PSH
float4 step_uv : register(c18); // one and two quarter texels along the blur
sampler2D depthTex : register(s8);  // quarter-size target 0
sampler2D shadowTex : register(s11);

float4 psh(ScreenOut i) : COLOR0
{
    float2 uv = i.uv.zw;
    float d0 = unpack_depth(tex2D(depthTex, uv).rgb) * 512;
    float tolerance = 0.5 + d0 * 0.03;
    float sum = tex2D(shadowTex, uv).r * 6;
    float weight = 6;
    // (offset in texels, weight): 1 4 6 4 1 with the centre's 6 above.
    const float2 taps[4] = {float2(-2, 1), float2(-1, 4), float2(1, 4), float2(2, 1)};
    for (int k = 0; k < 4; k++)
    {
        float s = taps[k].x;
        float2 at = uv + (abs(s) > 1 ? step_uv.zw : step_uv.xy) * sign(s);
        float d = unpack_depth(tex2D(depthTex, at).rgb) * 512;
        float w = taps[k].y * saturate(1 - abs(d - d0) / tolerance);
        sum += tex2D(shadowTex, at).r * w;
        weight += w;
    }
    float v = sum / weight;
    return float4(v, v, v, 1);
}
#endif
