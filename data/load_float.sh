// load_float.sh -- one point per cell into a 256 by 256 float target: cell (x, z) lands on the
// centre of texel (x, z).
float4 cell_to_clip : register(c16); // (1/128, -1/128, -1, 1)

struct PointOut
{
    float4 pos : POSITION;
    float value : TEXCOORD0;
};

PointOut vsh(float2 cell : POSITION0, float value : TEXCOORD0)
{
    PointOut o;
    o.pos = float4(cell * cell_to_clip.xy + cell_to_clip.zw, 0, 1);
    o.value = value;
    return o;
}

float4 psh(float value : TEXCOORD0) : COLOR0
{
    return float4(value, 0, 0, 0);
}
