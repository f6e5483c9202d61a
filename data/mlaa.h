// mlaa.h -- shared by the anti-aliasing passes, whose order render/mlaa.h gives. The targets
// hold 8 bits a channel: edges 0 or 1, run lengths n/255. All stages sample with point
// filtering and a border of zeros, so nothing outside the screen is an edge.
//
// Edges (mlaa_edge): r = an edge between the pixel and its right neighbour, g = one between it
// and the pixel below. Runs: the number of pixels just left (r) and just right (g) of a pixel in
// its row whose g edge is set, and just above (b) and below (a) it in its column whose r edge is
// set; the rows and columns passes count them by doubling, capped at 255.

struct MlaaOut
{
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float4 step : TEXCOORD1; // xy one pixel along the pass, zw the pass's distance (vs c17)
};

#ifdef VSH
float4 to_uv : register(c16);
float4 step_uv : register(c17);

MlaaOut vsh(float3 p : POSITION)
{
    MlaaOut o;
    o.pos = float4(p.xy, 0, 1);
    o.uv = p.xy * to_uv.xy + to_uv.zw;
    o.step = step_uv;
    return o;
}
#endif

#ifdef PSH
float4 pass_distance : register(c0); // x: the pass's distance d / 255

// A run is full when it reached the pass's distance: then the run beyond adds to it.
float full_run(float count)
{
    return count > pass_distance.x - 0.5 / 255 ? 1 : 0;
}
#endif
