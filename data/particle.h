// particle.h -- the camera-facing quad of blendPart.sh and glowPart.sh: a corner of the shared
// quad (stream 0) set around one particle instance (stream 1), turned by the particle's roll.
#include "world.h"
#include "fx.h"

struct ParticleOut
{
    float4 pos : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

#ifdef VSH
// cell: the atlas cell's centre, then its half size in texture units (v negated: up is -v).
ParticleOut vsh(float2 corner : POSITION10, float3 center : POSITION0, float2 sizeRoll : POSITION1,
                float4 color : COLOR0, float4 cell : TEXCOORD0)
{
    float s, c;
    sincos(sizeRoll.y, s, c);
    float2 r = float2(corner.x * c - corner.y * s, corner.x * s + corner.y * c) * sizeRoll.x;
    ParticleOut o;
    o.pos = to_clip(center + view_row[0].xyz * r.x + view_row[1].xyz * r.y);
    o.color = color;
    o.uv = cell.xy + corner * cell.zw;
    return o;
}
#endif

sampler2D atlas : register(s0);
