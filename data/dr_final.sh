// dr_final.sh -- the lit G-buffer into the scene image, hazed by distance into the horizon sky
// as the horizon is, so the far land runs into it without a seam.
#include "world.h"
#include "gbuffer.h"
#include "screen.h"

#ifdef PSH
float4 fog_on : register(c17); // x: 1 with fog
sampler2D depthTex : register(s8);
sampler2D litTex : register(s11);

float4 psh(ScreenOut i) : COLOR0
{
    float3 c = tex2D(litTex, i.uv.xy).rgb;
    float3 d = i.ray * unpack_depth(tex2D(depthTex, i.uv.xy).rgb);
    return float4(lerp(haze_tint(d), c, haze_keep(d, fog_on.x, HORIZON_EDGE)), 1);
}
#endif
