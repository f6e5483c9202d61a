// distfield.h -- the distance-field page of distfont.sh and disticon.sh, and how both read it
// with the packed parameters: the edge's ramp and the shadow's offset and threshold.

sampler2D page : register(s0);

// 0 up to the threshold, rising to 1 at 1 minus it (the field is 0.5 on the edge).
float coverage(float field, float threshold)
{
    return saturate((field - threshold) / max(1 - 2 * threshold, 0.002));
}

// The shadow below a body of coverage `body`: the page's alpha at the packed offset (red and
// green, (1 - 2x) / 64 texture units each) over the shadow's threshold (blue), times alpha.
float shadow_coverage(float2 tc, float4 prm, float alpha, float body)
{
    float2 offset = (1 - 2 * prm.rg) / 64;
    return coverage(tex2D(page, tc - offset).a, prm.b) * alpha * (1 - body);
}
