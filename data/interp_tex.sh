// interp_tex.sh -- the blend of two textures of one size by the update fraction.
#include "quad.h"

float4 weight : register(c0); // k in every lane
sampler2D oldTex : register(s0);
sampler2D newTex : register(s1);

float4 psh(QuadOut i) : COLOR0
{
    return lerp(tex2D(oldTex, i.uv), tex2D(newTex, i.uv), weight);
}
