// effect.sh -- trails and lightning: ribbons of light in world space, their bands of the effect
// texture (glowfx.dds) tinted by the vertex colour and scaled by its alpha, added to the scene.
// SINGLE_RT: one floating-point effects target.
#include "world.h"
#include "fx.h"

struct RibbonOut
{
    float4 pos : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

#ifdef VSH
RibbonOut vsh(float3 p : POSITION0, float4 color : COLOR0, float2 uv : TEXCOORD0)
{
    RibbonOut o;
    o.pos = to_clip(p);
    o.color = color;
    o.uv = uv;
    return o;
}
#endif

#ifdef PSH
sampler2D effectTex : register(s0);

FxTargets psh(RibbonOut i)
{
    return fx_light(tex2D(effectTex, i.uv).rgb * i.color.rgb * i.color.a);
}
#endif
