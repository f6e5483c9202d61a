// load_color.sh -- one point per cell into a 256 by 256 colour target: cell (x, z) lands on the
// centre of texel (x, z).
float4 cell_to_clip : register(c16); // (1/128, -1/128, -1, 1)

struct PointOut
{
    float4 pos : POSITION;
    float4 color : COLOR0;
};

PointOut vsh(float2 cell : POSITION0, float4 color : COLOR0)
{
    PointOut o;
    o.pos = float4(cell * cell_to_clip.xy + cell_to_clip.zw, 0, 1);
    o.color = color;
    return o;
}

float4 psh(float4 color : COLOR0) : COLOR0
{
    return color;
}
