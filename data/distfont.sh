// distfont.sh -- distance-field text. The page's alpha holds the glyph's field (0.5 on the edge,
// rising inward); the packed parameters hold the edge's threshold (alpha: the ramp runs from it
// to 1 minus it, so a lower threshold widens and softens the edge), the shadow's offset in
// texture units (red and green, (1 - 2x) / 64 each) and the shadow's threshold (blue). The text
// colour sits over the second colour, the shadow's; the output is premultiplied.
#include "screen2d.h"

sampler2D page : register(s0);

struct V
{
    float4 pos : POSITION;
    float4 color : COLOR0;
    float4 color2 : COLOR1;
    float2 tc : TEXCOORD0;
    float4 prm : TEXCOORD1;
};

V vsh(float2 pos : POSITION0, float4 color : COLOR0, float4 color2 : COLOR1, float2 tc : TEXCOORD0,
      float4 prm : TEXCOORD1)
{
    V o;
    o.pos = pixel_to_clip(pos);
    o.color = color;
    o.color2 = color2;
    o.tc = tc;
    o.prm = prm;
    return o;
}

float coverage(float field, float threshold)
{
    return saturate((field - threshold) / max(1 - 2 * threshold, 0.002));
}

float4 psh(V i) : COLOR0
{
    float text = coverage(tex2D(page, i.tc).a, i.prm.a) * i.color.a;
    float2 offset = (1 - 2 * i.prm.rg) / 64;
    float shadow = coverage(tex2D(page, i.tc - offset).a, i.prm.b) * i.color2.a * (1 - text);
    return float4(i.color.rgb * text + i.color2.rgb * shadow, text + shadow);
}
