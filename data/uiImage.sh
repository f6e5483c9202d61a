// uiImage.sh -- a GUI image: the texture times the vertex colour, premultiplied.
#include "screen2d.h"

sampler2D image : register(s0);

void vsh(float2 pos : POSITION0, float4 color : COLOR0, float2 tc : TEXCOORD0,
         out float4 opos : POSITION, out float4 ocolor : COLOR0, out float2 otc : TEXCOORD0)
{
    opos = pixel_to_clip(pos);
    ocolor = color;
    otc = tc;
}

float4 psh(float4 color : COLOR0, float2 tc : TEXCOORD0) : COLOR0
{
    float4 c = tex2D(image, tc) * color;
    return float4(c.rgb * c.a, c.a);
}
