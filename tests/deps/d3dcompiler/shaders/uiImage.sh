#include "common.h"
sampler2D image : register(s0);

void vsh(float2 pos : POSITION0, float4 col : COLOR0, float2 tc : TEXCOORD0,
         out float4 opos : POSITION, out float4 ocol : COLOR0, out float2 otc : TEXCOORD0)
{
    opos = pixel_to_clip(pos);
    ocol = col;
    otc = tc;
}

float4 psh(float4 col : COLOR0, float2 tc : TEXCOORD0) : COLOR0
{
    float4 c = tex2D(image, tc) * col;
    c.rgb *= c.a;
    return c;
}
