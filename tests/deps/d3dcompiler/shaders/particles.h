/* Turns a particle centre into a sized, rolled quad facing along two rows of cur_view_itm, and
   lets SINGLE_RT select one or two colour outputs through PS_OUT and PS_SEM. */
float4x4 glob : register(c0);
float4x4 cur_view_itm : register(c4);
sampler2D atlas : register(s0);

struct PVs { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };

PVs particle_vs(float2 corner, float3 center, float2 size_roll, float4 col, float4 tc)
{
    float s, c;
    sincos(size_roll.y, s, c);
    /* At a quarter turn, corner (1, 0) becomes (0, size_roll.x). */
    float2 rc = float2(corner.x * c - corner.y * s, corner.x * s + corner.y * c) * size_roll.x;
    float3 right = cur_view_itm[0].xyz;
    float3 up = cur_view_itm[1].xyz;
    float3 p = center + right * rc.x + up * rc.y;
    PVs o;
    o.pos = mul(float4(p, 1), glob);
    o.col = col;
    o.uv = tc.xy + corner * tc.zw;
    return o;
}

#ifdef SINGLE_RT
float4 particle_out(float4 c) : COLOR0 { return c; }
#define PS_OUT float4
#define PS_SEM : COLOR0
#else
struct PsOut { float4 b : COLOR0; float4 a : COLOR1; };
#define PS_OUT PsOut
#define PS_SEM
#endif
