// postfx_none.sh -- the scene image to the back buffer, tinted by the frame colour (rgb blended
// in by its alpha).
#include "quad.h"

float4 tint : register(c1);
sampler2D sceneTex : register(s0);

float4 psh(QuadOut i) : COLOR0
{
    return float4(lerp(tex2D(sceneTex, i.uv).rgb, tint.rgb, tint.a), 1);
}
