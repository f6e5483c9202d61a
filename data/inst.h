// inst.h -- the world's instanced objects: a mesh vertex (position, normal, texture coordinate)
// placed by its instance record, lit forward at low quality or written into the G-buffer at high
// quality. The file that includes this defines INST_LAYOUT (0 simple and morph records, 1 house
// tiles, 2 splines) and INST_HIGH (0 forward, 1 G-buffer).
//
// Records, as the game-logic library writes them (render/renderInst.h has their layouts):
// - simple: three colours hold the rows of the orientation, each axis * 0.5 + 0.5 in rgb, the
//   scale / 8 in the first row's alpha; then the position; then a tint (0x80 keeps the texture).
//   A morph record's weights follow; these shaders do not bend.
// - house tile: the cell; (cos, sin) of its turn about y, the cell's ground and top heights; a
//   tint. Mesh y 0 to 1 spans ground to top, above 1 it counts in cells above the top.
// - spline: four control points of a cubic Bezier curve that mesh z 0..1 runs along; up at its
//   start and end (* 0.5 + 0.5); tints at its start and end.
#include "world.h"
#include "gbuffer.h"

sampler2D meshTex : register(s0);

struct MeshIn
{
    float3 pos : POSITION0;
    float3 normal : NORMAL0;
    float2 uv : TEXCOORD0;
};

struct MeshOut
{
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float3 normal : TEXCOORD1;
    float4 tint : TEXCOORD2; // a: view depth / 512 at high quality
    float3 keep : TEXCOORD3;
    float3 haze : TEXCOORD4;
};

#ifdef VSH
float4 depth_row : register(c9);

#if INST_LAYOUT == 0
struct InstIn
{
    float4 row0 : POSITION11;
    float4 row1 : POSITION12;
    float4 row2 : POSITION13;
    float3 pos : POSITION10;
    float4 tint : COLOR10;
};

void place(MeshIn m, InstIn i, out float3 p, out float3 n, out float3 tint)
{
    float s = i.row0.a * 8;
    float3 ax = i.row0.rgb * 2 - 1, ay = i.row1.rgb * 2 - 1, az = i.row2.rgb * 2 - 1;
    p = (m.pos.x * ax + m.pos.y * ay + m.pos.z * az) * s + i.pos;
    n = normalize(m.normal.x * ax + m.normal.y * ay + m.normal.z * az);
    tint = i.tint.rgb * 2;
}
#elif INST_LAYOUT == 1
struct InstIn
{
    float2 cell : POSITION10;
    float4 place : POSITION11;
    float4 tint : POSITION12;
};

void place(MeshIn m, InstIn i, out float3 p, out float3 n, out float3 tint)
{
    float c = i.place.x, s = i.place.y;
    float y = m.pos.y <= 1 ? lerp(i.place.z, i.place.w, m.pos.y) : i.place.w + m.pos.y - 1;
    p = float3(i.cell.x + 0.5 + c * m.pos.x - s * m.pos.z, y, i.cell.y + 0.5 + s * m.pos.x + c * m.pos.z);
    n = normalize(float3(c * m.normal.x - s * m.normal.z, m.normal.y, s * m.normal.x + c * m.normal.z));
    tint = i.tint.rgb * 2;
}
#else
struct InstIn
{
    float3 p0 : POSITION10;
    float3 p1 : POSITION11;
    float3 p2 : POSITION12;
    float3 p3 : POSITION13;
    float4 up0 : NORMAL10;
    float4 up1 : NORMAL11;
    float4 tint0 : COLOR10;
    float4 tint1 : COLOR11;
};

void place(MeshIn m, InstIn i, out float3 p, out float3 n, out float3 tint)
{
    float t = m.pos.z, u = 1 - t;
    float3 b = i.p0 * (u * u * u) + i.p1 * (3 * u * u * t) + i.p2 * (3 * u * t * t) + i.p3 * (t * t * t);
    float3 d = (i.p1 - i.p0) * (3 * u * u) + (i.p2 - i.p1) * (6 * u * t) + (i.p3 - i.p2) * (3 * t * t);
    float3 fwd = normalize(d + float3(0, 0, 0.0001));
    float3 up = normalize(lerp(i.up0.rgb, i.up1.rgb, t) * 2 - 1);
    float3 side = normalize(cross(up, fwd));
    up = cross(fwd, side);
    p = b + side * m.pos.x + up * m.pos.y;
    n = normalize(side * m.normal.x + up * m.normal.y + fwd * m.normal.z);
    tint = lerp(i.tint0.rgb, i.tint1.rgb, t) * 2;
}
#endif

MeshOut vsh(MeshIn m, InstIn i)
{
    float3 p, n, tint;
    place(m, i, p, n, tint);
    MeshOut o;
    o.pos = to_clip(p);
    o.uv = m.uv;
    // Bent toward the sky, so that a high sun still lights the sides of small objects as it
    // lights the land around them (at both qualities, since the G-buffer keeps the normal).
    o.normal = normalize(n + float3(0, 0.6, 0));
    o.tint = float4(tint, dot(float4(p, 1), depth_row));
    world_fog(p, o.keep, o.haze);
    return o;
}
#endif

#ifdef PSH
#if INST_HIGH
GBufferOut psh(MeshOut i)
{
    GBufferOut o;
    o.depth = float4(pack_depth(i.tint.a), 0);
    o.normal = float4(normalize(i.normal) * 0.5 + 0.5, 1);
    o.albedo = float4(tex2D(meshTex, i.uv).rgb * i.tint.rgb, 0.85);
    return o;
}
#else
float4 psh(MeshOut i) : COLOR0
{
    float3 n = normalize(i.normal);
    float3 albedo = tex2D(meshTex, i.uv).rgb * i.tint.rgb;
    float3 light = sky[4].rgb * saturate(dot(n, sun.xyz)) + sky[5].rgb * (0.6 + 0.4 * n.y);
    return float4(lerp(i.haze, albedo * light, i.keep), 1);
}
#endif
#endif
