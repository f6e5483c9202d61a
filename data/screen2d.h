// screen2d.h -- pixels to clip space for the 2D shaders: constant register 16 holds the scale and
// the offset, half-pixel shift included (y upward for the debug font, downward for the GUI).
float4 screen_map : register(c16);

float4 pixel_to_clip(float2 p)
{
    return float4(p * screen_map.xy + screen_map.zw, 0, 1);
}
