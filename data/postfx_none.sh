// postfx_none.sh -- the scene image to the back buffer, tinted by the frame colour (rgb blended
// in by its alpha).
float4 to_uv : register(c16); // (0.5, -0.5, 0.5 + 0.5/width, 0.5 + 0.5/height)
float4 tint : register(c1);
sampler2D sceneTex : register(s0);

struct QuadOut
{
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
};

QuadOut vsh(float3 p : POSITION)
{
    QuadOut o;
    o.pos = float4(p.xy, 0, 1);
    o.uv = p.xy * to_uv.xy + to_uv.zw;
    return o;
}

float4 psh(QuadOut i) : COLOR0
{
    return float4(lerp(tex2D(sceneTex, i.uv).rgb, tint.rgb, tint.a), 1);
}
