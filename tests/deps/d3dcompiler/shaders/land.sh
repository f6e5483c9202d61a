#define NUMVEC 8
float4x4 glob : register(c0);
float4 cam_pos : register(c8);
float4 sun_dir : register(c9);
float4 fog_params : register(c10);
float4 layers[NUMVEC] : register(c31);
sampler2D height_map : register(s0);
sampler2D detail : register(s1);
sampler2D splat : register(s2);

struct V { float4 pos : POSITION; float3 n : TEXCOORD0; float2 uv : TEXCOORD1; float fog : TEXCOORD2; float3 wp : TEXCOORD3; };

V vsh(float2 grid : POSITION0)
{
    V o;
    float4 h = tex2Dlod(height_map, float4(grid * 0.0078125, 0, 0));
    float3 p = float3(grid.x, h.x * 64, grid.y);
    o.pos = mul(float4(p, 1), glob);
    o.n = normalize(float3(h.y * 2 - 1, 1, h.z * 2 - 1));
    o.uv = grid * 0.125;
    float dist = distance(p, cam_pos.xyz);
    o.fog = saturate((dist - fog_params.x) * fog_params.y);
    o.wp = p;
    return o;
}

float4 psh(V i) : COLOR0
{
    float4 w = tex2D(splat, i.uv * 0.0625);
    float3 c = 0;
    [unroll] for (int k = 0; k < 4; k++)
        c += layers[k].rgb * w[k];
    float3 d = tex2D(detail, i.uv).rgb;
    float light = saturate(dot(normalize(i.n), -sun_dir.xyz)) * 0.8 + 0.2;
    float3 col = c * d * 2 * light;
    float3 fogged = lerp(col, layers[NUMVEC - 1].rgb, i.fog);
    return float4(fogged, 1);
}
