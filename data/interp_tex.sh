// interp_tex.sh -- the blend of two textures of one size by the update fraction.
float4 to_uv : register(c16); // (0.5, -0.5, 0.5 + 0.5/size, 0.5 + 0.5/size)
float4 weight : register(c0); // k in every lane
sampler2D oldTex : register(s0);
sampler2D newTex : register(s1);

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
    return lerp(tex2D(oldTex, i.uv), tex2D(newTex, i.uv), weight);
}
