// debug_vis.sh -- debug shapes: world positions through the scene's view and projection
// (c0-c3, uploaded as rows for row vectors), the vertex colour passed through.
row_major float4x4 glob_tm : register(c0);

void vsh(float3 pos : POSITION0, float4 color : COLOR0, out float4 opos : POSITION, out float4 ocolor : COLOR0)
{
    opos = mul(float4(pos, 1), glob_tm);
    ocolor = color;
}

float4 psh(float4 color : COLOR0) : COLOR0
{
    return color;
}
