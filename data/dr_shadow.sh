// dr_shadow.sh -- soft sun shadows of up to NUMVEC balls over one screen tile, into the
// quarter-size target that starts white and multiplies each tile's product of visibilities.
// A ball hides the sun from a point when it lies toward the sun within its radius; the shadow
// softens with the distance to the ball and fades out 8 radii away, where the ball's shadow
// sphere ends.
#include "world.h"
#include "gbuffer.h"

#ifdef VSH
float4 tile_to_clip : register(c15); // (2/16, 2/9, -1, -1)
#endif
#ifdef PSH
float4 camera : register(c16);
float4 quarter : register(c17); // (W/4, H/4, 4/W, 4/H)
sampler2D depthTex : register(s8); // quarter-size target 0
#endif

// Angular radius of the sun as the balls' penumbra sees it.
static const float SUN_SPREAD = 0.08;

struct ShadowOut
{
    float4 pos : POSITION;
    float4 ball[NUMVEC] : TEXCOORD0; // x, y, z, radius
    float3 ray : TEXCOORD8;
};

#ifdef VSH
ShadowOut vsh(float2 corner : POSITION0, float2 tile : POSITION1, float4 ball[NUMVEC] : TEXCOORD0)
{
    ShadowOut o;
    float2 clip = (tile + corner) * tile_to_clip.xy + tile_to_clip.zw;
    o.pos = float4(clip, 0, 1);
    o.ball = ball;
    o.ray = frustum_ray(clip);
    return o;
}
#endif

#ifdef PSH
float visibility(float3 p, float4 ball)
{
    float3 v = ball.xyz - p;
    float r = ball.w;
    float t = dot(v, sun.xyz); // how far toward the sun the ball lies
    float off = sqrt(max(dot(v, v) - t * t, 0)); // how far off the sun's ray through p
    float spread = max(t, 0) * SUN_SPREAD + 0.05 * r;
    float cover = saturate((r + spread - off) / (2 * spread));
    float strength = saturate(r * r / (spread * spread)) * saturate(t * 4 / r) * saturate(2 - t / (4 * r));
    return 1 - cover * strength;
}

float4 psh(ShadowOut i, float2 vpos : VPOS) : COLOR0
{
    float2 uv = (vpos + 0.5) * quarter.zw;
    float3 p = camera.xyz + i.ray * unpack_depth(tex2D(depthTex, uv).rgb);
    float v = 1;
    for (int k = 0; k < NUMVEC; k++)
        v *= visibility(p, i.ball[k]);
    return float4(v, v, v, 1);
}
#endif
