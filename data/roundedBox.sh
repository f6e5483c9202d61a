// roundedBox.sh -- a GUI box with rounded corners, shaded per pixel from its vertices' values:
// the rect's centre and size; the widths of the bands along its left, top, right and bottom
// sides in which colour A turns into colour B (0..255 pixels); the corner radius; and, when p5
// is not negative, a halo of colour B around the box moved by the offsets and grown by p4,
// fading out over p5 pixels. Antialiased edges, premultiplied output.
#include "screen2d.h"

struct V
{
    float4 pos : POSITION;
    float2 px : TEXCOORD0;    // the pixel, from the top-left corner
    float4 box : TEXCOORD1;   // centre, size
    float4 edges : TEXCOORD2; // pixels
    float4 a : COLOR0;
    float4 b : COLOR1;
    float4 shape : TEXCOORD3; // offset x, offset y, p4, radius (pixels)
    float p5 : TEXCOORD4;
};

V vsh(float2 pos : POSITION0, float4 box : TEXCOORD0, float4 edges : TEXCOORD1, float4 a : COLOR0,
      float4 b : COLOR1, float4 shape : TEXCOORD2, float p5 : TEXCOORD3)
{
    V o;
    o.pos = pixel_to_clip(pos);
    o.px = pos;
    o.box = box;
    o.edges = edges * 255;
    o.a = a;
    o.b = b;
    o.shape = float4(shape.xyz * 255 - 127.5, shape.w * 255);
    o.p5 = p5;
    return o;
}

// Signed distance from p to a rounded rect of half size h and corner radius r: negative inside.
float rounded_rect(float2 p, float2 h, float r)
{
    float2 q = abs(p) - h + r;
    return length(max(q, 0)) + min(max(q.x, q.y), 0) - r;
}

float4 psh(V i) : COLOR0
{
    float2 p = i.px - i.box.xy;
    float2 h = i.box.zw * 0.5;
    float r = min(i.shape.w, min(h.x, h.y));
    float d = rounded_rect(p, h, r);
    float inside = saturate(0.5 - d);
    // Depth into the band of each side: 0 at the side, 1 at its band's inner end.
    float4 depth = float4(p.x + h.x, p.y + h.y, h.x - p.x, h.y - p.y) / max(i.edges, 0.001);
    float t = saturate(min(min(depth.x, depth.y), min(depth.z, depth.w)));
    float4 c = lerp(i.b, i.a, t);
    float body = c.a * inside;
    float halo = 0;
    if (i.p5 >= 0)
    {
        float dh = rounded_rect(p - i.shape.xy, h + i.shape.z, r + i.shape.z);
        halo = saturate(1 - dh / max(i.p5, 0.001)) * i.b.a * (1 - body);
    }
    return float4(c.rgb * body + i.b.rgb * halo, body + halo);
}
