#include "common.h"
float4 texel_scale : register(c17);
sampler2D font_tex : register(s0);

struct VsIn { float2 pos : POSITION0; float4 col : COLOR0; float2 tc : TEXCOORD0; };
struct VsOut { float4 pos : POSITION; float4 col : COLOR0; float3 tc : TEXCOORD0; };

VsOut vsh(VsIn i)
{
    VsOut o;
    o.pos = pixel_to_clip(i.pos);
    o.col = i.col;
    o.tc = float3(i.tc * texel_scale.xy, i.tc.x < 0 ? 1 : 0);
    return o;
}

float4 psh(float4 col : COLOR0, float3 tc : TEXCOORD0) : COLOR0
{
    float4 t = tex2D(font_tex, tc.xy);
    return tc.z > 0.5 ? col : col * t;
}
