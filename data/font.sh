// font.sh -- the debug text font: the vertex colour times the font texture, point sampled;
// the texel coordinate (-1, -1) marks a solid fill in the vertex colour.
#include "screen2d.h"

float4 texel_scale : register(c17); // 1 / texture width, 1 / texture height
sampler2D font_tex : register(s0);

struct VsOut
{
    float4 pos : POSITION;
    float4 col : COLOR0;
    float3 tc : TEXCOORD0; // texture coordinates, then 1 for a solid fill
};

VsOut vsh(float2 pos : POSITION0, float4 col : COLOR0, float2 texel : TEXCOORD0)
{
    VsOut o;
    o.pos = pixel_to_clip(pos);
    o.col = col;
    o.tc = float3(texel * texel_scale.xy, texel.x < 0 ? 1 : 0);
    return o;
}

float4 psh(float4 col : COLOR0, float3 tc : TEXCOORD0) : COLOR0
{
    return col * lerp(tex2D(font_tex, tc.xy), 1, tc.z);
}
