float4 uv_map : register(c16);
#ifdef SINGLE_RT
sampler2D hdr : register(s0);
#else
sampler2D rt_b : register(s0);
sampler2D rt_a : register(s1);
#endif

void vsh(float3 pos : POSITION0, out float4 opos : POSITION, out float2 uv : TEXCOORD0)
{
    opos = float4(pos, 1);
    uv = pos.xy * uv_map.xy + uv_map.zw;
}

float4 psh(float2 uv : TEXCOORD0) : COLOR0
{
#ifdef SINGLE_RT
    float4 c = tex2D(hdr, uv);
    return float4(c.rgb, saturate(c.a));
#else
    float4 b = tex2D(rt_b, uv);
    float a = tex2D(rt_a, uv).a;
    return float4(b.rgb, saturate(a));
#endif
}
