// map_surf.sh -- the world map's ground: surface colour under the top colour, with detail.
float4 quad : register(c16);  // (1, 1, 0, 0): the whole map
float4 to_uv : register(c17); // clip to cell-texture coordinates, half a cell texel in
sampler2D colrTex : register(s0);
sampler2D topcTex : register(s1);
sampler2D detailTex : register(s2);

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
    float4 base = tex2D(colrTex, i.uv);
    float4 top = tex2D(topcTex, i.uv);
    float grain = tex2D(detailTex, i.uv * 32).b;
    return float4(lerp(base.rgb, top.rgb, top.a) * (grain * 0.4 + 0.8), 1);
}
