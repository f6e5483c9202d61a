// dr_water.sh -- the water at high quality into G-buffer targets 0 and 1: its depth and how much
// of the bottom it hides (from the bottom's depth in the copy of target 0), the normal of two
// layers of ripples carried by the flow map and blended by their weight, and the foam.
#include "world.h"
#include "gbuffer.h"

float4 depth_row : register(c9);

#ifdef PSH
float4 flow_weight : register(c12); // x: the weight of the second layer's ripples
float4 to_screen : register(c13);   // (0.5, -0.5, 0.5 + 0.5/W, 0.5 + 0.5/H)
#endif

sampler2D foamTex : register(s4); // rg ripple slopes, b foam
sampler2D bottomTex : register(s8); // target 0 before the water

struct WaterOut
{
    float4 pos : POSITION;
    float4 flow : TEXCOORD0;   // the two layers' ripple coordinates
    float3 screen : TEXCOORD1; // clip x, y, w
    float2 depth_foam : TEXCOORD2;
};

#ifdef VSH
WaterOut vsh(float2 cell : POSITION0, float surface : POSITION1, float4 flow : TEXCOORD0, float foam : TEXCOORD1)
{
    float3 p = float3(cell.x, surface, cell.y);
    WaterOut o;
    o.pos = to_clip(p);
    o.flow = flow * 0.3;
    o.screen = o.pos.xyw;
    o.depth_foam = float2(dot(float4(p, 1), depth_row), foam);
    return o;
}
#endif

#ifdef PSH
struct WaterGBuffer
{
    float4 depth : COLOR0;
    float4 normal : COLOR1;
};

WaterGBuffer psh(WaterOut i)
{
    float4 a = tex2D(foamTex, i.flow.xy);
    float4 b = tex2D(foamTex, i.flow.zw);
    float4 t = lerp(a, b, flow_weight.x);
    float3 n = normalize(float3((t.r - 0.5) * 0.6, 1, (t.g - 0.5) * 0.6));
    float2 uv = i.screen.xy / i.screen.z * to_screen.xy + to_screen.zw;
    float bottom = unpack_depth(tex2D(bottomTex, uv).rgb);
    float thickness = max(bottom - i.depth_foam.x, 0) * 512;
    WaterGBuffer o;
    o.depth = float4(pack_depth(i.depth_foam.x), max(1 - exp(-1.2 * thickness), 1.0 / 255));
    o.normal = float4(n * 0.5 + 0.5, saturate(i.depth_foam.y * t.b));
    return o;
}
#endif
