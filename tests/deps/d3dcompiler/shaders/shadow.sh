float4x4 glob : register(c0);
float4 balls[NUMVEC] : register(c31);
float4 light : register(c20);

void vsh(float3 p : POSITION0, out float4 pos : POSITION, out float3 wp : TEXCOORD0)
{
    pos = mul(float4(p, 1), glob);
    wp = p;
}

float4 psh(float3 wp : TEXCOORD0, float2 vp : VPOS) : COLOR0
{
    float shade = 1;
    for (int i = 0; i < NUMVEC; i++) {
        float3 d = balls[i].xyz - wp;
        float t = dot(d, light.xyz);
        float3 c = d - light.xyz * t;
        float occ = saturate(1 - (length(c) - balls[i].w) * 2);
        if (t > 0)
            shade *= 1 - occ * 0.7;
    }
    clip(shade - 0.01);
    return float4(shade.xxx, 1) + frac(vp.x * 0.5) * 0.001;
}
