// map_light_low.sh -- the world map's relief shading, multiplied over the map: lit from the
// upper left of the map, read from the normal texture.
#define QUAD_RECT 1
#include "quad.h"

sampler2D normTex : register(s0);

float4 psh(QuadOut i) : COLOR0
{
    float3 n = tex2D(normTex, i.uv).xyz * 2 - 1;
    float l = saturate(0.3 + 0.85 * dot(n, float3(-0.48, 0.8, -0.36)));
    return float4(l, l, l, 1);
}
