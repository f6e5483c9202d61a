// distfont.sh -- distance-field text. The page's alpha holds the glyph's field (0.5 on the edge,
// rising inward); the packed parameters hold the edge's threshold (alpha: the ramp runs from it
// to 1 minus it, so a lower threshold widens and softens the edge), the shadow's offset in
// texture units (red and green, (1 - 2x) / 64 each) and the shadow's threshold (blue). The text
// colour sits over the second colour, the shadow's; the output is premultiplied.
#include "screen2d.h"
#include "distfield.h"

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

float4 psh(V i) : COLOR0
{
    float text = coverage(tex2D(page, i.tc).a, i.prm.a) * i.color.a;
    float shadow = shadow_coverage(i.tc, i.prm, i.color2.a, text);
    return float4(i.color.rgb * text + i.color2.rgb * shadow, text + shadow);
}
