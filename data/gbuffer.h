// gbuffer.h (after world.h) -- the G-buffer of the high-quality world as render/README.md fixes it: the packed
// depth, the outputs of a G-buffer writer, the full-screen passes' rays, and the land's light
// read from the aperture texture.

// Target 0: view depth over 512 as three bytes, the high byte in r.
float3 pack_depth(float d)
{
    float a = clamp(d, 0, 0.99999994) * 255;
    float r = floor(a);
    float b = (a - r) * 255;
    float g = floor(b);
    return float3(r, g, floor((b - g) * 255 + 0.5)) * (1.0 / 255);
}

float unpack_depth(float3 c)
{
    return dot(c, float3(1, 1.0 / 255, 1.0 / 65025));
}

// At high quality the haze reaches the sky where the horizon grid ends.
static const float HORIZON_EDGE = 380;

struct GBufferOut
{
    float4 depth : COLOR0;  // rgb packed depth, a water's opacity (0: opaque surface)
    float4 normal : COLOR1; // rgb n * 0.5 + 0.5, a sun visibility (water: foam)
    float4 albedo : COLOR2; // rgb albedo, a aperture
};

// The aperture texture holds, per cell, the sine of the horizon's elevation toward +x, +z, -x
// and -z. The sun shows above the horizon blended between the two nearest directions, with a
// soft edge of a few degrees.
float land_sun(float4 horizon, float3 sun_dir)
{
    float4 w = max(float4(sun_dir.x, sun_dir.z, -sun_dir.x, -sun_dir.z), 0);
    float h = dot(horizon, w) / max(dot(w, float4(1, 1, 1, 1)), 0.0001);
    return saturate((sun_dir.y - h) * 10 + 0.5);
}

// The part of the sky a cell sees: cos^2 of the horizon's elevation, averaged over the four.
float land_aperture(float4 horizon)
{
    return 1 - dot(horizon * horizon, float4(0.25, 0.25, 0.25, 0.25));
}

// Sun and sky light on an opaque surface: the sun by the normal, the land's and the balls'
// shadows; the sky's ambient by the normal's tilt and the aperture, a little darker in shadow.
float3 surface_light(float3 n, float sun_vis, float aperture, float shadow)
{
    float3 direct = sky[4].rgb * saturate(dot(n, sun.xyz)) * (sun_vis * shadow);
    float3 ambient = sky[5].rgb * ((0.6 + 0.4 * n.y) * aperture * (0.75 + 0.25 * shadow));
    return direct + ambient;
}

#ifdef VSH
float4 frustum[3] : register(c17); // the far-plane axes: x, y and forward, times 512
float4 quarter_texel : register(c20); // (4/W, 4/H): one texel of the quarter targets

// The world offset from the camera to the far plane at clip x, y: times the unpacked depth it
// reaches the pixel's point.
float3 frustum_ray(float2 clip)
{
    return clip.x * frustum[0].xyz + clip.y * frustum[1].xyz + frustum[2].xyz;
}
#endif
