// calc_aper.sh -- the aperture texture: per cell the sine of the horizon's elevation toward +x,
// +z, -x and -z (r, g, b, a), found by marching the height texture outward at growing steps.
// QUALITY 0, 1, 2 (the land-shadow setting) march farther with more steps; 2 also widens each
// direction to three rays 22.5 degrees apart and averages them, for softer shadow edges.
#define QUAD_RECT 1
#include "quad.h"

float4 texel : register(c0); // one height texel: (1/256, 1/256, 0, 0)
sampler2D hmapTex : register(s0);

#if QUALITY == 0
#define STEPS 6
#define GROWTH 1.8
#define RAYS 1
#elif QUALITY == 1
#define STEPS 10
#define GROWTH 1.45
#define RAYS 1
#else
#define STEPS 12
#define GROWTH 1.4
#define RAYS 3
#endif

// The highest sine of elevation seen from height h0 along one direction (in cells).
float horizon_along(float2 uv, float h0, float2 dir)
{
    float best = 0;
    float dist = 1;
    for (int k = 0; k < STEPS; k++)
    {
        float h = tex2Dlod(hmapTex, float4(uv + dir * (dist * texel.x), 0, 0)).r - h0;
        best = max(best, h * rsqrt(h * h + dist * dist));
        dist *= GROWTH;
    }
    return best;
}

float4 psh(QuadOut i) : COLOR0
{
    float h0 = tex2Dlod(hmapTex, float4(i.uv, 0, 0)).r;
    const float2 dirs[4] = {float2(1, 0), float2(0, 1), float2(-1, 0), float2(0, -1)};
    float4 sines;
    for (int d = 0; d < 4; d++)
    {
#if RAYS == 1
        sines[d] = horizon_along(i.uv, h0, dirs[d]);
#else
        // 22.5 degrees either side: the direction turned by (cos, sin) = (0.92388, 0.38268).
        float2 a = dirs[d], b = float2(-a.y, a.x) * 0.38268;
        sines[d] = (horizon_along(i.uv, h0, a) + horizon_along(i.uv, h0, a * 0.92388 + b) +
                    horizon_along(i.uv, h0, a * 0.92388 - b)) * (1.0 / 3);
#endif
    }
    return sines;
}
