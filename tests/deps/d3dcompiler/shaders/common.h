// Shared constants of the 2D shaders: c16 maps pixels to clip space.
float4 screen_map : register(c16);

float4 pixel_to_clip(float2 p)
{
    return float4(p * screen_map.xy + screen_map.zw, 0, 1);
}
