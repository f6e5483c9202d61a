// world.h -- the constants every world shader shares, and the sky's colour along a direction.
// The registers are fixed by the renderer; render/README.md lists what each holds.

#ifdef VSH
float4 glob_row[4] : register(c0); // world to clip, rows (row-vector convention)
float4 view_row[4] : register(c4); // camera to world: right, up, forward, camera position
float4 fog_on : register(c8);      // x: 1 with fog
float4 land_scale : register(c16); // (1/256, 1/256, 1/512, 1/2048)
float4 sun : register(c30);        // (sun direction, cos 20 degrees)
float4 sky[12] : register(c31);    // the sky colours of the frame

float4 to_clip(float3 p)
{
    return p.x * glob_row[0] + p.y * glob_row[1] + p.z * glob_row[2] + glob_row[3];
}
#endif

#ifdef PSH
float4 sun : register(c0);
float4 sky[12] : register(c1);
#endif

// The sky along the unit direction dir: the horizon colour, brightening or darkening toward the
// zenith by the script's gain and falloff, and the sun's glow and disc.
float3 sky_color(float3 dir)
{
    float e = max(dir.y, 0.02);
    float3 c = sky[0].rgb + sky[1].rgb * exp(-sky[2].rgb / e);
    float d = dot(dir, sun.xyz);
    float glow = saturate((d - sun.w) / (1 - sun.w));
    c += sky[3].rgb * pow(glow + 0.000001, max(sky[8].x, 1));
    c += sky[3].rgb * sky[8].y * saturate((d - 0.9996) * 5000);
    return c;
}

#ifdef VSH
// Fog of a world point: per channel how much of the surface colour reaches the eye (1 without
// fog), faded to nothing toward the edge of the drawn land 128 cells out; and the colour it
// fades to, the sky at the horizon in the point's direction.
void world_fog(float3 p, out float3 keep, out float3 tint)
{
    float3 d = p - view_row[3].xyz;
    float dist = length(d);
    float flat_dist = length(d.xz);
    float3 f = exp(-sky[7].rgb * (dist * land_scale.w)) * saturate((128 - flat_dist) * 0.025);
    keep = lerp(float3(1, 1, 1), f, fog_on.x);
    tint = sky_color(normalize(float3(d.x, 0, d.z) + float3(0.0001, 0, 0)));
}
#endif
