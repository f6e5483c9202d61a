#include "common.h"

struct VsIn { float2 pos : POSITION0; float4 box : TEXCOORD0; float4 edges : TEXCOORD1; float4 ca : COLOR0;
              float4 cb : COLOR1; float4 shadow : TEXCOORD2; float p5 : TEXCOORD3; };
struct VsOut { float4 pos : POSITION; float2 px : TEXCOORD0; float4 box : TEXCOORD1; float4 edges : TEXCOORD2;
               float4 ca : COLOR0; float4 cb : COLOR1; float4 shadow : TEXCOORD3; float p5 : TEXCOORD4; };

VsOut vsh(VsIn i)
{
    VsOut o;
    o.pos = pixel_to_clip(i.pos);
    o.px = i.pos;
    o.box = i.box;
    o.edges = i.edges;
    o.ca = i.ca;
    o.cb = i.cb;
    o.shadow = float4(i.shadow.xyz * 255 - 127.5, i.shadow.w * 255);
    o.p5 = i.p5;
    return o;
}

float box_distance(float2 p, float2 half_size, float r)
{
    float2 q = abs(p) - half_size + r;
    return length(max(q, 0)) + min(max(q.x, q.y), 0) - r;
}

float4 psh(VsOut i) : COLOR0
{
    float r = max(i.shadow.w, 0.5);
    float d = box_distance(i.px - i.box.xy, i.box.zw * 0.5, r);
    float inside = saturate(0.5 - d);
    float border = saturate(1 - abs(d + 1));
    float sd = box_distance(i.px - i.box.xy - i.shadow.xy, i.box.zw * 0.5 + i.shadow.z, r + i.p5);
    float shadow = i.p5 >= 0 ? saturate(-sd / max(i.p5, 1)) : 0;
    float4 c = lerp(i.ca, i.cb, border * dot(i.edges, 0.25));
    float a = c.a * inside + shadow * 0.5 * (1 - inside);
    return float4(c.rgb * c.a * inside, a);
}
