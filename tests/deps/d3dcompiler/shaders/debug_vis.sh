float4x4 cur_glob_tm : register(c0);

void vsh(float3 pos : POSITION0, float4 col : COLOR0, out float4 opos : POSITION, out float4 ocol : COLOR0)
{
    opos = mul(float4(pos, 1), cur_glob_tm);
    ocol = col;
}

float4 psh(float4 col : COLOR0) : COLOR0
{
    return col;
}
