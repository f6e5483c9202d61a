#include "particles.h"

PVs vsh(float2 corner : POSITION10, float3 center : POSITION0, float2 size_roll : POSITION1, float4 col : COLOR0,
        float4 tc : TEXCOORD0)
{
    return particle_vs(corner, center, size_roll, col, tc);
}

PS_OUT psh(float4 col : COLOR0, float2 uv : TEXCOORD0) PS_SEM
{
    float4 t = tex2D(atlas, uv) * col;
#ifdef SINGLE_RT
    return float4(t.rgb * t.a, t.a);
#else
    PsOut o;
    o.b = float4(t.rgb * t.a, 0);
    o.a = float4(0, 0, 0, t.a);
    return o;
#endif
}
