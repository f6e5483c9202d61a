float4x4 glob : register(c0);
float4 time : register(c8);
float4 cam_pos : register(c9);
float4 waves[4] : register(c12);
sampler2D normals : register(s0);
sampler2D sky : register(s1);

struct V { float4 pos : POSITION; float2 uv0 : TEXCOORD0; float2 uv1 : TEXCOORD1; float3 view : TEXCOORD2; };

V vsh(float3 p : POSITION0)
{
    V o;
    float hgt = 0;
    for (int k = 0; k < 4; k++)
        hgt += sin(dot(p.xz, waves[k].xy) + time.x * waves[k].z) * waves[k].w;
    float3 wp = float3(p.x, p.y + hgt, p.z);
    o.pos = mul(float4(wp, 1), glob);
    o.uv0 = p.xz * 0.05 + time.x * float2(0.01, 0.02);
    o.uv1 = p.xz * 0.11 - time.x * float2(0.015, 0.005);
    float3 view = cam_pos.xyz - wp;
    float len = length(view);
    o.view = len > 0.001 ? view / len : float3(0, 1, 0);
    return o;
}

float4 psh(V i) : COLOR0
{
    float3 n = normalize(tex2D(normals, i.uv0).xzy + tex2D(normals, i.uv1).xzy - 1);
    float3 v = normalize(i.view);
    float fres = pow(1 - saturate(dot(n, v)), 5);
    float3 r = reflect(-v, n);
    float3 s = tex2D(sky, r.xz * 0.5 + 0.5).rgb;
    return float4(lerp(float3(0.05, 0.15, 0.2), s, fres), 0.8);
}
