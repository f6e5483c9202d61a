// land.h (after world.h) -- what both land shaders share: the land's textures, the world point of
// a vertex of the far grid or, with INST, of a near patch, its texture coordinates, and the
// surface's normal and albedo there.

sampler2D normTex : register(s1);
sampler2D colrTex : register(s2);
sampler2D topcTex : register(s3);
sampler2D detailTex : register(s4);

#ifdef VSH
#if INST
// A near patch's vertex: its place uv in the cell, the heights at the cell's four corners.
struct LandIn
{
    float2 uv : POSITION0;
    float2 cell : POSITION1;
    float4 hs : POSITION2;
};

float3 land_point(LandIn v)
{
    float h = lerp(lerp(v.hs.x, v.hs.y, v.uv.x), lerp(v.hs.z, v.hs.w, v.uv.x), v.uv.y);
    return float3(v.cell.x + v.uv.x, h, v.cell.y + v.uv.y);
}
#else
struct LandIn
{
    float2 cell : POSITION0;
    float h : POSITION1;
};

float3 land_point(LandIn v)
{
    return float3(v.cell.x, v.h, v.cell.y);
}
#endif

// xy the colour texture, zw the normal texture: cell centres sit at texel centres of the 256
// colour texels and every 4th normal texel.
float4 land_uv(float3 p)
{
    return float4((p.xz + 0.5) * land_scale.xy, (p.xz + 0.125) * land_scale.xy);
}
#endif

#ifdef PSH
float3 land_normal(float4 uv)
{
    return normalize(tex2D(normTex, uv.zw).xyz * 2 - 1);
}

// The surface colour under the top colour by its alpha, with the detail texture's grain.
float3 land_albedo(float4 uv, float2 detail)
{
    float4 base = tex2D(colrTex, uv.xy);
    float4 top = tex2D(topcTex, uv.xy);
    return lerp(base.rgb, top.rgb, top.a) * (tex2D(detailTex, detail).b * 0.6 + 0.7);
}
#endif
