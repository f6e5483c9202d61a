// disticon.sh -- distance-field icons. The page's alpha holds the icon's outline field, red,
// green and blue the fields of three inner layers (0.5 on each edge, rising inward). The
// outline is filled with colour 1, the layers with colours 2, 3 and 4 painted over it in that
// order, and colour 5 is the shadow below. The packed parameters are those of distfont.sh: the
// edges' threshold (alpha), the shadow's offset (red, green) and its threshold (blue).
// Premultiplied output.
#include "screen2d.h"
#include "distfield.h"

struct V
{
    float4 pos : POSITION;
    float4 c1 : COLOR0;
    float4 prm : COLOR1;
    float2 tc : TEXCOORD0;
    float4 c2 : TEXCOORD1;
    float4 c3 : TEXCOORD2;
    float4 c4 : TEXCOORD3;
    float4 c5 : TEXCOORD4;
};

V vsh(float2 pos : POSITION0, float4 c1 : COLOR0, float4 prm : COLOR1, float2 tc : TEXCOORD0,
      float4 c2 : TEXCOORD1, float4 c3 : TEXCOORD2, float4 c4 : TEXCOORD3, float4 c5 : TEXCOORD4)
{
    V o;
    o.pos = pixel_to_clip(pos);
    o.c1 = c1;
    o.prm = prm;
    o.tc = tc;
    o.c2 = c2;
    o.c3 = c3;
    o.c4 = c4;
    o.c5 = c5;
    return o;
}

float4 psh(V i) : COLOR0
{
    float4 f = tex2D(page, i.tc);
    float4 c = lerp(i.c1, i.c2, coverage(f.r, i.prm.a));
    c = lerp(c, i.c3, coverage(f.g, i.prm.a));
    c = lerp(c, i.c4, coverage(f.b, i.prm.a));
    float body = coverage(f.a, i.prm.a) * c.a;
    float shadow = shadow_coverage(i.tc, i.prm, i.c5.a, body);
    return float4(c.rgb * body + i.c5.rgb * shadow, body + shadow);
}
