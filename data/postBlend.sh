// postBlend.sh -- the effects targets laid over the scene image with premultiplied blending: the
// scene keeps what the surfaces leave uncovered, and the light is added. SINGLE_RT: both come
// from the one floating-point target, whose cover may have summed past 1.
#include "quad.h"

#ifdef PSH
#ifdef SINGLE_RT
sampler2D effects : register(s0);

// The surfaces' cover sums as thin layers do: 1 - exp(-sum), so that dense smoke stays its own
// colour instead of burning white; the colour (and the light among it) is scaled alike.
float4 psh(QuadOut i) : COLOR0
{
    float4 e = tex2D(effects, i.uv);
    float a = max(e.a, 0.001);
    float cover = 1 - exp(-a);
    return float4(e.rgb * (cover / a), cover);
}
#else
sampler2D surfaces : register(s0);
sampler2D light : register(s1);

float4 psh(QuadOut i) : COLOR0
{
    float4 s = tex2D(surfaces, i.uv);
    return float4(s.rgb + tex2D(light, i.uv).rgb, s.a);
}
#endif
#endif
