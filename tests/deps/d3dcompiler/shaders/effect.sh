#include "particles.h"

void vsh(float3 pos : POSITION0, float4 col : COLOR0, float2 uv : TEXCOORD0,
         out float4 opos : POSITION, out float4 ocol : COLOR0, out float2 ouv : TEXCOORD0)
{
    opos = mul(float4(pos, 1), glob);
    ocol = col;
    ouv = uv;
}

PS_OUT psh(float4 col : COLOR0, float2 uv : TEXCOORD0) PS_SEM
{
    float4 t = tex2D(atlas, uv);
    float band = step(0.75, uv.y);
    float4 c = lerp(t * col, col * t.a, band);
#ifdef SINGLE_RT
    return c;
#else
    PsOut o;
    o.b = c;
    o.a = c.aaaa * 0.5;
    return o;
#endif
}
