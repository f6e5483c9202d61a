// map_water.sh -- the world map's water, blended over the ground: clearer where shallow, white
// where it foams. Cell (x, z) of the 257 by 257 grid maps to map pixel (2x, 2z), z downward.
struct WaterOut
{
    float4 pos : POSITION;
    float2 water : TEXCOORD0; // depth, foam
};

WaterOut vsh(float2 cell : POSITION0, float2 water : TEXCOORD0)
{
    WaterOut o;
    o.pos = float4(cell.x / 128 - 1, 1 - cell.y / 128, 0, 1);
    o.water = water;
    return o;
}

float4 psh(WaterOut i) : COLOR0
{
    float depth = i.water.x;
    float3 deep = float3(0.05, 0.16, 0.34), shallow = float3(0.2, 0.45, 0.6);
    float3 c = lerp(shallow, deep, saturate(depth * 0.25));
    c = lerp(c, float3(0.9, 0.95, 1), saturate(i.water.y));
    return float4(c, saturate(depth * 4 + 0.3));
}
