// fx.h -- what every effects pixel shader writes. With two targets, target 0 (screen_rt_b) gets
// blended surfaces, their colour premultiplied by their cover and the cover in alpha, and target
// 1 (screen_rt_a) gets added light; each saturates on its own. With SINGLE_RT the one
// floating-point target gets both summed, unclamped. postBlend.sh lays the result over the scene.

struct FxTargets
{
    float4 surface : COLOR0;
#ifndef SINGLE_RT
    float4 light : COLOR1;
#endif
};

// A surface of colour c.rgb covering c.a of the pixel.
FxTargets fx_surface(float4 c)
{
    FxTargets o;
    o.surface = float4(c.rgb * c.a, c.a);
#ifndef SINGLE_RT
    o.light = float4(0, 0, 0, 0);
#endif
    return o;
}

// Light added to whatever is behind.
FxTargets fx_light(float3 light)
{
    FxTargets o;
#ifdef SINGLE_RT
    o.surface = float4(light, 0);
#else
    o.surface = float4(0, 0, 0, 0);
    o.light = float4(light, 0);
#endif
    return o;
}
