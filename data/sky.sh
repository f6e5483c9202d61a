// sky.sh -- the sky behind everything: a quad 10 units in front of the camera, coloured along
// each pixel's view direction by the sky colours of the frame.
#include "world.h"

struct SkyOut
{
    float4 pos : POSITION;
    float3 dir : TEXCOORD0;
};

#ifdef VSH
SkyOut vsh(float3 p : POSITION0)
{
    SkyOut o;
    o.pos = to_clip(p);
    o.dir = p - view_row[3].xyz;
    return o;
}
#endif

#ifdef PSH
float4 psh(SkyOut i) : COLOR0
{
    return float4(sky_color(normalize(i.dir)), 1);
}
#endif
