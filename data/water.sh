// water.sh -- the water surface at low quality: deep colour, the sky reflected at grazing
// angles, the sun's glint, foam; fogged like the land. Reads the constants and the detail
// texture that render_land left bound.
#include "world.h"

sampler2D detailTex : register(s4);

struct WaterOut
{
    float4 pos : POSITION;
    float3 eye : TEXCOORD0; // from the surface to the camera
    float3 ripple : TEXCOORD1; // xy detail coordinates, z foam
    float3 keep : TEXCOORD2;
    float3 tint : TEXCOORD3;
};

#ifdef VSH
WaterOut vsh(float2 cell : POSITION0, float surface : POSITION1, float foam : TEXCOORD1)
{
    float3 p = float3(cell.x, surface, cell.y);
    WaterOut o;
    o.pos = to_clip(p);
    o.eye = view_row[3].xyz - p;
    o.ripple = float3(p.xz * 0.37, foam);
    world_fog(p, o.keep, o.tint);
    return o;
}
#endif

#ifdef PSH
float4 psh(WaterOut i) : COLOR0
{
    float2 d = tex2D(detailTex, i.ripple.xy).rg - 0.5;
    float3 n = normalize(float3(d.x * 0.6, 1, d.y * 0.6));
    float3 v = normalize(i.eye);
    float facing = saturate(dot(n, v));
    float fresnel = 0.12 + 0.88 * pow(1 - facing + 0.000001, 3);
    float3 daylight = sky[4].rgb * saturate(sun.y) + sky[5].rgb;
    float3 c = lerp(sky[6].rgb * daylight, sky[10].rgb, fresnel);
    float glint = pow(saturate(dot(reflect(-v, n), sun.xyz)) + 0.000001, 300);
    c += sky[4].rgb * glint * sky[9].x;
    c = lerp(c, daylight * 0.9, saturate(i.ripple.z));
    return float4(lerp(i.tint, c, i.keep), 1);
}
#endif
