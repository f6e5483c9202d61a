#include "common.h"
sampler2D page : register(s0);

struct VsIn { float2 pos : POSITION0; float4 c0 : COLOR0; float4 c1 : COLOR1; float2 tc : TEXCOORD0; float4 prm : TEXCOORD1; };
struct VsOut { float4 pos : POSITION; float4 c0 : COLOR0; float4 c1 : COLOR1; float2 tc : TEXCOORD0; float4 prm : TEXCOORD1; };

VsOut vsh(VsIn i)
{
    VsOut o;
    o.pos = pixel_to_clip(i.pos);
    o.c0 = i.c0;
    o.c1 = i.c1;
    o.tc = i.tc;
    o.prm = i.prm;
    return o;
}

float4 psh(VsOut i) : COLOR0
{
    float d = tex2D(page, i.tc).a;
    float soft = max(i.prm.b * 0.25, fwidth(d));
    float a = smoothstep(i.prm.a - soft, i.prm.a + soft, d);
    float s = tex2D(page, i.tc - (i.prm.rg - 0.5) * 0.01).a;
    float sa = smoothstep(i.prm.a - 0.2, i.prm.a + 0.2, s) * i.c1.a;
    float4 text = float4(i.c0.rgb, 1) * (a * i.c0.a);
    float4 shadow = float4(i.c1.rgb, 1) * sa;
    return text + shadow * (1 - text.a);
}
