// map_light.sh -- the world map's light at high quality, multiplied over the map: the sky each
// cell sees and the shadows of a light from the map's upper left, read from the aperture texture.
#define QUAD_RECT 1
#include "quad.h"
#include "world.h"
#include "gbuffer.h"

sampler2D aperTex : register(s0);

float4 psh(QuadOut i) : COLOR0
{
    float4 horizon = tex2D(aperTex, i.uv);
    float l = 0.35 + 0.45 * land_sun(horizon, float3(-0.48, 0.8, -0.36)) + 0.35 * land_aperture(horizon);
    return float4(l, l, l, 1);
}
