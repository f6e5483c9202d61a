// map_surf.sh -- the world map's ground: surface colour under the top colour, with detail.
#define QUAD_RECT 1
#include "quad.h"

sampler2D colrTex : register(s0);
sampler2D topcTex : register(s1);
sampler2D detailTex : register(s2);

float4 psh(QuadOut i) : COLOR0
{
    float4 base = tex2D(colrTex, i.uv);
    float4 top = tex2D(topcTex, i.uv);
    float grain = tex2D(detailTex, i.uv * 32).b;
    return float4(lerp(base.rgb, top.rgb, top.a) * (grain * 0.4 + 0.8), 1);
}
