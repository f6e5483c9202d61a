// quad.h -- the full-screen quad of the texture passes (draw_postfx's corners, FVF XYZ) and its
// texture coordinates. With QUAD_RECT the quad is first shrunk onto part of the target by
// c16 (scale, offset) and mapped by c17; without it c16 maps the whole target.

struct QuadOut
{
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
};

#ifdef VSH
#ifdef QUAD_RECT
float4 rect : register(c16);
float4 to_uv : register(c17);
#else
float4 to_uv : register(c16);
#endif

QuadOut vsh(float3 p : POSITION)
{
    QuadOut o;
#ifdef QUAD_RECT
    float2 clip = p.xy * rect.xy + rect.zw;
#else
    float2 clip = p.xy;
#endif
    o.pos = float4(clip, 0, 1);
    o.uv = clip * to_uv.xy + to_uv.zw;
    return o;
}
#endif
