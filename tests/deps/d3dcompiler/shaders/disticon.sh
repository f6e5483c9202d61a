#include "common.h"
sampler2D page : register(s0);

struct V { float4 pos : POSITION; float4 c1 : COLOR0; float4 prm : COLOR1; float2 tc : TEXCOORD0;
           float4 c2 : TEXCOORD1; float4 c3 : TEXCOORD2; float4 c4 : TEXCOORD3; float4 c5 : TEXCOORD4; };

V vsh(float2 pos : POSITION0, float4 c1 : COLOR0, float4 prm : COLOR1, float2 tc : TEXCOORD0,
      float4 c2 : TEXCOORD1, float4 c3 : TEXCOORD2, float4 c4 : TEXCOORD3, float4 c5 : TEXCOORD4)
{
    V o;
    o.pos = pixel_to_clip(pos);
    o.c1 = c1; o.prm = prm; o.tc = tc; o.c2 = c2; o.c3 = c3; o.c4 = c4; o.c5 = c5;
    return o;
}

float4 psh(V i) : COLOR0
{
    float4 t = tex2D(page, i.tc);
    float4 w = saturate((t - i.prm.a) * 8);
    float4 c = i.c1 * w.r + i.c2 * w.g + i.c3 * w.b + i.c4 * w.a;
    c = lerp(c, i.c5, saturate(1 - dot(w, 1)));
    return float4(c.rgb * c.a, c.a);
}
