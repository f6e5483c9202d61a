// map_light_low.sh -- the world map's relief shading, multiplied over the map: lit from the
// upper left of the map, read from the normal texture.
float4 quad : register(c16);
float4 to_uv : register(c17);
sampler2D normTex : register(s0);

struct QuadOut
{
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
};

QuadOut vsh(float3 p : POSITION)
{
    QuadOut o;
    float2 clip = p.xy * quad.xy + quad.zw;
    o.pos = float4(clip, 0, 1);
    o.uv = clip * to_uv.xy + to_uv.zw;
    return o;
}

float4 psh(QuadOut i) : COLOR0
{
    float3 n = tex2D(normTex, i.uv).xyz * 2 - 1;
    float l = saturate(0.3 + 0.85 * dot(n, float3(-0.48, 0.8, -0.36)));
    return float4(l, l, l, 1);
}
