// screen.h -- the full-screen quad of the deferred passes (draw_postfx's corners, FVF XYZ): the
// full-size and quarter-size texel centres of each pixel, and its frustum ray (gbuffer.h).

struct ScreenOut
{
    float4 pos : POSITION;
    float4 uv : TEXCOORD0; // xy full-size targets, zw quarter-size targets
    float3 ray : TEXCOORD1;
};

#ifdef VSH
float4 to_uv : register(c16); // (0.5, -0.5, 0.5 + 0.5/W, 0.5 + 0.5/H)

ScreenOut vsh(float3 p : POSITION)
{
    ScreenOut o;
    o.pos = float4(p.xy, 0, 1);
    o.uv.xy = p.xy * to_uv.xy + to_uv.zw;
    o.uv.zw = p.xy * to_uv.xy + 0.5 + 0.5 * quarter_texel.xy;
    o.ray = frustum_ray(p.xy);
    return o;
}
#endif
