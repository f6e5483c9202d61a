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

// The haze over a surface d away from the camera: per channel how much of its colour reaches
// the eye (1 without fog), faded to nothing toward `edge` cells out; and the colour it fades to,
// the sky at the horizon in d's direction.
float3 haze_keep(float3 d, float fog, float edge)
{
    float3 f = exp(-sky[7].rgb * (length(d) * (1.0 / 2048))) * saturate((edge - length(d.xz)) * 0.025);
    return lerp(float3(1, 1, 1), f, fog);
}

float3 haze_tint(float3 d)
{
    return sky_color(normalize(float3(d.x, 0, d.z) + float3(0.0001, 0, 0)));
}

#ifdef VSH
// The low-quality fog of a world point: the drawn land ends 128 cells out.
void world_fog(float3 p, out float3 keep, out float3 tint)
{
    float3 d = p - view_row[3].xyz;
    keep = haze_keep(d, fog_on.x, 128);
    tint = haze_tint(d);
}
#endif
