// run_test.cpp -- compiled shaders run on the bytecode interpreter: computed results per feature
#include "tests/deps/d3dcompiler/shader_util.h"
#include "tests/deps/d3dcompiler/sm3_interp.h"

#include <cmath>

#include <gtest/gtest.h>

using hlsltest::compile;
using hlsltest::Compiled;
using sm3::Vec4;

namespace {

// Compiles HLSL source held in strings, runs the bytecode on the sm3 interpreter and compares
// output registers with values worked out by hand or by plain C++ loops. A test fills a Runner's
// shader first, then inputs and constants, then runs it and reads outputs; inputs and vertex
// outputs are found by semantic because the compiler picks their registers, while constants and
// pixel colours are addressed by number. The first test is a table of short bodies tried in both
// stages. The later ones cover matrices, indexed constants, textures, derivatives and entry point
// signatures.
Vec4 v4(float x, float y, float z, float w) { return Vec4{x, y, z, w}; }

// The tolerance grows with the wanted value above 1 and is absolute below it: with tol = 1e-4, a
// wanted 16 may be off by 0.0016, a wanted 0.5 by 0.0001.
void expect_near(const Vec4& got, const Vec4& want, const std::string& what, float tol = 2e-5f)
{
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], want[k], tol * std::fmax(1.0f, std::fabs(want[k]))) << what << " component " << k;
}

// Runs a compiled shader; `setup` fills inputs by semantic and constants.
struct Runner {
    // Set `sh` before calling input() or output(), since both look up registers in its code. Each
    // Runner has a machine of its own, so no register values carry over between runs.
    Compiled sh;
    sm3::Machine m;

    bool run()
    {
        // The sm3:: prefix is needed: inside the struct, plain `run` would find this method. The
        // failure is recorded without ending the test, and the caller decides from the result
        // whether to go on.
        if (!sm3::run(sh.code, m)) {
            ADD_FAILURE() << "interpreter: " << m.error;
            return false;
        }
        return true;
    }
    void input(sm3::Usage u, unsigned index, Vec4 value)
    {
        // A negative register means the shader has no such input, and the value is dropped. This
        // lets the expression table set both a and b even for a body that uses only one of them.
        int r = sm3::input_register(sh.code, u, index);
        if (r >= 0)
            m.v[r] = value;
    }
    Vec4 output(sm3::Usage u, unsigned index)
    {
        int r = sm3::output_register(sh.code, u, index);
        // A missing output is a test failure, but a default Vec4 is still returned so that the
        // caller's comparison can run without indexing by a negative number.
        EXPECT_GE(r, 0) << "no output register for usage " << u << " index " << index;
        return r >= 0 ? m.o[r] : Vec4();
    }
};

// a is below b in x and y and above it in z and w, so comparisons and selects show both results in
// one run: `a > b` gives (0, 0, 1, 1). Changing either constant invalidates the wanted values
// throughout the table.
const Vec4 kA = v4(0.5f, -1.5f, 2, 4);
const Vec4 kB = v4(1, 2, -3, 0.25f);

struct ExprCase {
    const char* body;  // body of float4 main(float4 a, float4 b)
    // A body that returns a scalar fills all four components: dot(a, b) = 0.5 - 3 - 6 + 1 = -7.5,
    // so -7.5 is wanted four times.
    Vec4 want;
    // Text placed before main: functions, structs, static constants or macros that the body uses.
    const char* globals = "";
};

// Every case runs as a vertex shader (result in POSITION) and as a pixel shader (COLOR0):
// the two stages use different instructions for comparisons, selects and abs.
const ExprCase kExprCases[] = {
    {"return a + b;", v4(1.5f, 0.5f, -1, 4.25f)},
    {"return a * b - 1;", v4(-0.5f, -4, -7, 0)},
    {"return a / b;", v4(0.5f, -0.75f, -2.0f / 3, 16)},
    {"return float4(a.xy, b.zw);", v4(0.5f, -1.5f, -3, 0.25f)},
    {"return a.wzyx;", v4(4, 2, -1.5f, 0.5f)},
    {"float4 r = 0; r.zx = a.xy; return r;", v4(-1.5f, 0, 0.5f, 0)},
    {"return -a.yxwz;", v4(1.5f, -0.5f, -4, -2)},
    {"return a.x + b;", v4(1.5f, 2.5f, -2.5f, 0.75f)},
    {"return a.x + b.y * a.z - b.w / 0.5;", v4(4, 4, 4, 4)},
    {"float4 r = a; r.yw += b.xy; r.x *= 4; return r;", v4(2, -0.5f, 2, 6)},
    {"a.x = 7; return a;", v4(7, -1.5f, 2, 4)},
    {"half2 h = a.xy; return float4(h, h * 2);", v4(0.5f, -1.5f, 1, -3)},
    {"return dot(a, b);", v4(-7.5f, -7.5f, -7.5f, -7.5f)},
    {"return dot(a.xyz, b.xyz);", v4(-8.5f, -8.5f, -8.5f, -8.5f)},
    {"return dot(a.xy, b.xy);", v4(-2.5f, -2.5f, -2.5f, -2.5f)},
    {"return mul(a, b);", v4(-7.5f, -7.5f, -7.5f, -7.5f)},
    {"return float4(cross(a.xyz, b.xyz), 0);", v4(0.5f, 3.5f, 2.5f, 0)},
    {"return float4(normalize(float3(a.w, 0, -a.z * 1.5)), 1);", v4(0.8f, 0, -0.6f, 1)},
    {"return normalize(float4(a.w, 0, -a.z * 1.5, 0));", v4(0.8f, 0, -0.6f, 0)},
    {"return length(float2(a.w, b.z));", v4(5, 5, 5, 5)},
    {"return distance(a.xy, b.xy);", v4(3.5355339f, 3.5355339f, 3.5355339f, 3.5355339f)},
    {"return lerp(a, b, 0.25);", v4(0.625f, -0.625f, 0.75f, 3.0625f)},
    {"return saturate(a);", v4(0.5f, 0, 1, 1)},
    {"return saturate(a * b);", v4(0.5f, 0, 0, 1)},
    {"return clamp(a, -1, 1);", v4(0.5f, -1, 1, 1)},
    {"return min(a, b) + max(a, b) * 10;", v4(10.5f, 18.5f, 17, 40.25f)},
    {"return abs(a) + abs(b);", v4(1.5f, 3.5f, 5, 4.25f)},
    {"return sign(a * float4(1, 1, 0, -1));", v4(1, -1, 0, -1)},
    {"return frac(a);", v4(0.5f, 0.5f, 0, 0)},
    {"return floor(a);", v4(0, -2, 2, 4)},
    {"return ceil(a);", v4(1, -1, 2, 4)},
    {"return fmod(a, 1.25);", v4(0.5f, -0.25f, 0.75f, 0.25f)},
    {"return step(b, a);", v4(0, 0, 1, 1)},
    {"return smoothstep(0, 4, a);", v4(0.04296875f, 0, 0.5f, 1)},
    {"return sqrt(abs(a));", v4(0.70710678f, 1.2247449f, 1.4142136f, 2)},
    {"return rsqrt(a.w);", v4(0.5f, 0.5f, 0.5f, 0.5f)},
    {"return pow(abs(a), 1.5);", v4(0.35355339f, 1.8371173f, 2.8284271f, 8)},
    {"return pow(a, 2);", v4(0.25f, 2.25f, 4, 16)},
    {"return exp(b);", v4(2.7182818f, 7.3890561f, 0.049787068f, 1.2840254f)},
    {"return exp2(b);", v4(2, 4, 0.125f, 1.1892071f)},
    {"return log(a.w) + log2(a.z) * 10;", v4(11.386294f, 11.386294f, 11.386294f, 11.386294f)},
    {"return sin(a);", v4(0.47942554f, -0.99749499f, 0.90929743f, -0.7568025f)},
    {"return cos(b * 3);", v4(-0.9899925f, 0.96017029f, -0.91113026f, 0.73168887f)},
    {"float s, c; sincos(a.z, s, c); return float4(s, c, 0, 0);", v4(0.90929743f, -0.41614684f, 0, 0)},
    {"return float4(reflect(a.xyz, normalize(b.xyz)), 0);", v4(1.7142857f, 0.9285714f, -1.6428571f, 0)},
    {"return any(a - 0.5) + all(a) * 2;", v4(3, 3, 3, 3)},
    {"return all(a - 0.5);", v4(0, 0, 0, 0)},
    {"return a > b;", v4(0, 0, 1, 1)},
    {"return (a == 2) + (a != 4) * 2;", v4(2, 2, 3, 0)},
    {"return a <= b ? a : b * 10;", v4(0.5f, -1.5f, -30, 2.5f)},
    {"return (a > 0) ? a : -a;", v4(0.5f, 1.5f, 2, 4)},
    {"return (a.x < b.x && a.y < 0) ? 1 : 2;", v4(1, 1, 1, 1)},
    {"return (a.x > b.x || a.w < 0) ? 1 : 2;", v4(2, 2, 2, 2)},
    {"return !(a.x > 0) ? 5 : 6;", v4(6, 6, 6, 6)},
    {"float4 r; if (a.x > 0) r = a; else r = b; return r;", kA},
    {"float4 r = b; if (a.y > 0) { r = a; } return r;", kB},
    {"float r = 0; if (a.x > 1) r = 1; else if (a.z > 1) r = 2; else r = 3; return r;", v4(2, 2, 2, 2)},
    {"float4 s = 0; for (int i = 0; i < 4; i++) s += a * i; return s;", v4(3, -9, 12, 24)},
    {"float s = 0; for (int i = 0; i < 10; i++) { if (s > a.w) break; s += 1.5; } return s;", v4(4.5f, 4.5f, 4.5f, 4.5f)},
    {"int i; for (i = 0; i < 10; i++) { if (i * 1.5 > a.w) break; } return i;", v4(3, 3, 3, 3)},
    {"float s = 0; for (int i = 0; i < 6; i++) { if (i == 2 || i == 4) continue; s += i; } return s;", v4(9, 9, 9, 9)},
    {"float s = 0; for (int i = 0; i < 4; i++) { if (a[i] < 1) continue; s += a[i]; } return s;", v4(6, 6, 6, 6)},
    {"float x = a.w; int n = 0; while (n < 5) { x = x * 0.5; n++; } return x;", v4(0.125f, 0.125f, 0.125f, 0.125f)},
    {"float x = a.x; int n = 0; do { x += 1; n++; } while (n < 3); return x;", v4(3.5f, 3.5f, 3.5f, 3.5f)},
    {"float s = 0; for (int i = 0; i < 3; i++) { for (int j = 0; j < 4; j++) { if (j * a.x >= i) break; s += 1; } } return s;",
     v4(6, 6, 6, 6)},
    {"float y; float4 x = a; f(x, y); return x + y;", v4(3, -1, 6, 10),
     "void f(inout float4 x, out float y) { x *= 2; y = x.x + 1; }"},
    {"return float4(g(a.x), g(a.z), g(a.w), g(b.x * 0.5));", v4(0.5f, 10, 10, 0.5f),
     "float g(float v) { if (v > 1) return 10; return v; }"},
    {"S s; s.p = a; s.k = b.y; S t = s; t.p.x += t.k; return t.p;", v4(2.5f, -1.5f, 2, 4), "struct S { float4 p; float k; };"},
    {"float2x2 m = float2x2(a.x, a.y, a.z, a.w); return float4(mul(b.xy, m), mul(m, b.xy));", v4(4.5f, 6.5f, -2.5f, 10)},
    {"float3x3 m = { a.xyz, b.xyz, a.wzy }; return float4(m[1], m._m21 + m._33);", v4(1, 2, -3, 0.5f)},
    {"float4x4 m = float4x4(a, b, a * 2, b * 2); float3x3 n = (float3x3)m; return float4(mul(float3(1, 1, 1), n), 0);",
     v4(2.5f, -2.5f, 3, 0)},
    {"float arr[4] = { 1, 2, 3, 4 }; int i = (int)a.w - 2; return arr[i];", v4(3, 3, 3, 3)},
    {"float4 arr[3] = { a, b, a + b }; return arr[(int)(a.w * 0.5)];", v4(1.5f, 0.5f, -1, 4.25f)},
    {"int i = (int)(a.w * 2.5); return i / 3;", v4(3, 3, 3, 3)},
    {"return (int)b.z * 0.5 + (int)(a.y);", v4(-2.5f, -2.5f, -2.5f, -2.5f)},
    {"return float4(V * K * a.x, K);", v4(1.5f, 3, 4.5f, 3), "static const float K = 3; static const float3 V = { 1, 2, 3 };"},
    {"float s = 0; for (int i = 0; i < N; ++i) s += a[i]; return s;", v4(1, 1, 1, 1), "#define N 3"},
    {"float CAT(v, 1) = SQ(a.x + 1); return v1 + TWICE(b.y);", v4(6.25f, 6.25f, 6.25f, 6.25f),
     "#define SQ(x) ((x) * (x))\n#define CAT(a, b) a##b\n#define TWICE(x) (x + \\\n x)"},
    {"float s = W[0]; for (int i = 1; i < 4; i++) s += W[i] * a[i]; return s;", v4(8, 8, 8, 8),
     "static const float W[4] = { 1, 2, 3, 1 };"},
    {"return b.x ? a : b;", kA},
    {"float2x2 m = float2x2(a.x, a.y, a.z, a.w) * 2 + 1; return float4(m[0], m[1]);", v4(2, -2, 5, 9)},
    {"float4x4 m = float4x4(a, b, a, b) * 0.5 - float4x4(b, a, b, a); return m[2] + m[3];",
     v4(-0.75f, -0.25f, 0.5f, -2.125f)},
    // The side not taken may be infinite; the result must not be poisoned by it.
    {"float r = 7; if (a.x > 1) r = 1 / (a.x - 0.5); return r;", v4(7, 7, 7, 7)},
    {"float4 r = a; if (a.x < 1) r = b; else r = rsqrt(a.x - 0.5); return r;", kB},
    {"return float4(atan2(a.y, a.x), atan2(b.z, -b.x), atan(a.w), atan2(-a.x, a.z));",
     v4(-1.2490458f, -1.8925469f, 1.3258177f, -0.24497866f)},
    {"return float4(acos(a.x), acos(-b.w), asin(a.x), asin(-0.9));", v4(1.0471976f, 1.8234766f, 0.5235988f, -1.1197695f)},
    {"float r = 1; if (a.x > 0) float q = 2; else float4 w = 3; return r;", v4(1, 1, 1, 1)},
    {"float2 t[] = { { 1, 2 }, { a.x, 4 } }; return float4(t[1], t[0]);", v4(0.5f, 4, 1, 2)},
    {"float2x2 m = { a.x, a.y, a.z, a.w }; return float4(transpose(m)[0], round(a.y * 1.1), trunc(b.z * 0.5));",
     v4(0.5f, 2, -2, -1)},
    {"float4 r = a; r.xy = r.yx; return r;", v4(-1.5f, 0.5f, 2, 4)},
    {"return float4(1, 2, 3, 4) * a.w + b;", v4(5, 10, 9, 16.25f)},
};

TEST(HlslRun, ExpressionsInBothStages)
{
    // Some wanted values depend on when a loop leaves. In the body that adds 1.5 until `s > a.w`,
    // s goes 0, 1.5, 3, 4.5, and the test against 4 breaks only at 4.5. For `continue` at i == 2
    // and i == 4, the sum is 0 + 1 + 3 + 5 = 9.
    for (const ExprCase& c : kExprCases) {
        for (int pixel = 0; pixel < 2; pixel++) {
            // The newline after the globals matters: a case such as `#define N 3` would otherwise
            // swallow the declaration of main.
            std::string src = std::string(c.globals) + "\nfloat4 main(float4 a : TEXCOORD0, float4 b : TEXCOORD1) : " +
                              (pixel ? "COLOR0" : "POSITION") + "\n{\n" + c.body + "\n}\n";
            Runner r;
            r.sh = compile(src, "main", pixel ? "ps_3_0" : "vs_3_0");
            std::string what = std::string(pixel ? "ps: " : "vs: ") + c.body;
            // A compile error is recorded with its messages and the loop goes on, so one broken
            // case doesn't hide the results of those after it.
            if (!r.sh.ok) {
                ADD_FAILURE() << what << "\n" << r.sh.messages;
                continue;
            }
            r.input(sm3::USAGE_TEXCOORD, 0, kA);
            r.input(sm3::USAGE_TEXCOORD, 1, kB);
            if (!r.run())
                continue;
            // A pixel shader's COLOR0 is read from oC[0] directly, while the vertex shader's
            // POSITION may be in any output register and is looked up. The tolerance is 1e-4 here,
            // wider than expect_near's default.
            expect_near(pixel ? r.m.oC[0] : r.output(sm3::USAGE_POSITION, 0), c.want, what, 1e-4f);
        }
    }
}

// The program uploads matrix rows to the registers: default column_major packing makes
// each register a column, row_major (or the pragma) a row; mul works in both orders.
TEST(HlslRun, MatrixPackingAndMul)
{
    const char* src = R"(
float4x4 colm : register(c0);
row_major float4x4 rowm : register(c4);
#pragma pack_matrix(row_major)
float4x4 prag : register(c8);
#pragma pack_matrix(column_major)
float3x4 small : register(c12);
struct O { float4 p : POSITION; float4 t0 : TEXCOORD0; float4 t1 : TEXCOORD1; float4 t2 : TEXCOORD2;
           float4 t3 : TEXCOORD3; float4 t4 : TEXCOORD4; };
O main(float4 v : POSITION)
{
    O o;
    o.p = mul(v, colm);
    o.t0 = mul(colm, v);
    o.t1 = mul(v, rowm);
    o.t2 = mul(rowm, v);
    o.t3 = mul(v, prag);
    o.t4 = float4(mul(small, v), 0);
    return o;
}
)";
    Runner r;
    r.sh = compile(src, "main", "vs_3_0");
    ASSERT_TRUE(r.sh.ok) << r.sh.messages;
    float reg[16][4];
    for (int i = 0; i < 16; i++)
        for (int k = 0; k < 4; k++) {
            // All 64 values differ, so a transposed or shifted matrix can't pass by chance. c0
            // becomes (0.25, -1, 0.75, -2) and c1 starts with 1.25.
            reg[i][k] = (float)(i * 4 + k + 1) * (k % 2 ? -0.5f : 0.25f);
            r.m.c[i][k] = reg[i][k];
        }
    Vec4 v = v4(1, 2, -1, 0.5f);
    r.input(sm3::USAGE_POSITION, 0, v);
    ASSERT_TRUE(r.run());
    // For colm, the first component is v times c0: 0.25 - 2 - 0.75 - 1 = -3.5. The sums in these
    // helpers rely on a default Vec4 being zero.
    auto vm_cols = [&](int base, int n) {  // v times M where register base+j is column j
        Vec4 o;
        for (int j = 0; j < n; j++)
            for (int i = 0; i < 4; i++)
                o[j] += v[i] * reg[base + j][i];
        return o;
    };
    // Here component i gathers the i-th value of each register. For colm the first is 0.25 + 2.5 -
    // 2.25 + 1.625 = 2.125, which differs from the -3.5 of the opposite order.
    auto mv_cols = [&](int base, int rows) {  // M times v, columns in registers
        Vec4 o;
        for (int i = 0; i < rows; i++)
            for (int j = 0; j < 4; j++)
                o[i] += reg[base + j][i] * v[j];
        return o;
    };
    // The same product with register base + i as row i, so the two register indices swap roles
    // compared with vm_cols.
    auto vm_rows = [&](int base) {
        Vec4 o;
        for (int j = 0; j < 4; j++)
            for (int i = 0; i < 4; i++)
                o[j] += v[i] * reg[base + i][j];
        return o;
    };
    auto mv_rows = [&](int base) {
        Vec4 o;
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                o[i] += reg[base + i][j] * v[j];
        return o;
    };
    expect_near(r.output(sm3::USAGE_POSITION, 0), vm_cols(0, 4), "mul(v, column_major)");
    expect_near(r.output(sm3::USAGE_TEXCOORD, 0), mv_cols(0, 4), "mul(column_major, v)");
    expect_near(r.output(sm3::USAGE_TEXCOORD, 1), vm_rows(4), "mul(v, row_major)");
    expect_near(r.output(sm3::USAGE_TEXCOORD, 2), mv_rows(4), "mul(row_major, v)");
    expect_near(r.output(sm3::USAGE_TEXCOORD, 3), vm_rows(8), "pack_matrix(row_major)");
    // Only three rows exist, and the fourth component is the literal 0 that the shader puts into
    // t4.
    Vec4 s = mv_cols(12, 3);
    s[3] = 0;
    expect_near(r.output(sm3::USAGE_TEXCOORD, 4), s, "float3x4 columns");
}

TEST(HlslRun, UniformArrayWithComputedIndexInVertexShader)
{
    // The index comes from a vertex input and is unknown at compile time, so the loop can be
    // unrolled but the register still has to be chosen while the shader runs.
    const char* src = R"(
float4 pal[6] : register(c20);
float4 main(float4 i : BLENDINDICES, float4 w : BLENDWEIGHT) : POSITION
{
    float4 s = 0;
    for (int k = 0; k < 2; k++)
        s += pal[(int)i[k]] * w[k];
    return s;
}
)";
    Runner r;
    r.sh = compile(src, "main", "vs_3_0");
    ASSERT_TRUE(r.sh.ok) << r.sh.messages;
    // Entry k holds k and 10k, so the result reveals which entries were blended: 0.75 * 4 + 0.25 *
    // 1 = 3.25 in x, and 32.5 in y. The constant z and w come through unchanged because the
    // weights add up to 1.
    for (int k = 0; k < 6; k++)
        r.m.c[20 + k] = v4((float)k, (float)k * 10, 1, -1);
    r.input(sm3::USAGE_BLENDINDICES, 0, v4(4, 1, 0, 0));
    r.input(sm3::USAGE_BLENDWEIGHT, 0, v4(0.75f, 0.25f, 0, 0));
    ASSERT_TRUE(r.run());
    expect_near(r.output(sm3::USAGE_POSITION, 0), v4(3.25f, 32.5f, 1, -1), "skinning palette");
}

// Matrices of a uniform array picked by a computed index, blended and applied (skinning).
TEST(HlslRun, MatrixPaletteWithComputedIndex)
{
    // Each matrix takes four registers, so bones[n] starts at c10 + 4n and the computed index has
    // to be scaled by 4. Three bones end at c21.
    const char* src = R"(
float4x4 bones[3] : register(c10);
float4 main(float4 p : POSITION, float4 i : BLENDINDICES, float4 w : BLENDWEIGHT) : POSITION
{
    float4x4 m = bones[(int)i.x] * w.x + bones[(int)i.y] * w.y;
    return mul(p, m);
}
)";
    Runner r;
    r.sh = compile(src, "main", "vs_3_0");
    ASSERT_TRUE(r.sh.ok) << r.sh.messages;
    float reg[12][4];
    for (int k = 0; k < 12; k++)
        for (int c = 0; c < 4; c++) {
            // Gives whole numbers from -5 to 5 in a pattern that differs from register to
            // register, so a wrong bone or column changes the sum.
            reg[k][c] = (float)((k * 7 + c * 3) % 11) - 5;
            r.m.c[10 + k][c] = reg[k][c];
        }
    Vec4 p = v4(1, 2, -1, 1), wt = v4(0.25f, 0.75f, 0, 0);
    r.input(sm3::USAGE_POSITION, 0, p);
    // Bones 2 and 1 start at reg[8] and reg[4], which are the bases used in the expected sum
    // below.
    r.input(sm3::USAGE_BLENDINDICES, 0, v4(2, 1, 0, 0));
    r.input(sm3::USAGE_BLENDWEIGHT, 0, wt);
    ASSERT_TRUE(r.run());
    // Traced for x: reg[8] = (-4, -1, 2, 5) and reg[4] = (1, 4, -4, -1) blend to (-0.25, 2.75,
    // -2.5, 0.5), and the product with p = (1, 2, -1, 1) is 8.25.
    Vec4 want;
    for (int j = 0; j < 4; j++)  // column-major: register base + j is column j
        for (int k = 0; k < 4; k++)
            want[j] += p[k] * (reg[8 + j][k] * wt[0] + reg[4 + j][k] * wt[1]);
    expect_near(r.output(sm3::USAGE_POSITION, 0), want, "blended bone matrices");
}

TEST(HlslRun, PixelShaderTexturesKillAndMultipleTargets)
{
    // The samplers are bound in the reverse of their declaration order, so a compiler that
    // numbered them by declaration would sample the wrong one. The pixel can be killed in two
    // ways, by clip() on a negative value and by discard.
    const char* src = R"(
sampler2D base : register(s2);
sampler2D other : register(s0);
struct PO { float4 c0 : COLOR0; float4 c1 : COLOR1; float4 c2 : COLOR2; };
PO main(float2 uv : TEXCOORD0, float4 q : TEXCOORD1, float2 vp : VPOS)
{
    PO o;
    float4 t = tex2D(base, uv);
    clip(t.w - 0.25);
    if (t.x > 0.75)
        discard;
    o.c0 = t;
    o.c1 = tex2Dproj(other, q);
    o.c2 = float4(vp, tex2Dlod(other, float4(uv, 0, 2)).x, 1);
    return o;
}
)";
    // The second case dies in clip(), as 0.1 - 0.25 is negative; the third passes it but is
    // discarded because 0.9 > 0.75. The first survives both.
    struct Case {
        Vec4 texel;
        bool killed;
    } cases[] = {{v4(0.5f, 0, 0, 1), false}, {v4(0.5f, 0, 0, 0.1f), true}, {v4(0.9f, 0, 0, 1), true}};
    // Compiled once and copied into each case's Runner, since only the texel changes.
    Compiled sh = compile(src, "main", "ps_3_0");
    ASSERT_TRUE(sh.ok) << sh.messages;
    for (const Case& c : cases) {
        Runner r;
        r.sh = sh;
        r.input(sm3::USAGE_TEXCOORD, 0, v4(0.25f, 0.75f, 0, 0));
        // The projected lookup divides by q.w: (1, 2) / 4 arrives at the sampler as (0.25, 0.5).
        r.input(sm3::USAGE_TEXCOORD, 1, v4(1, 2, 0, 4));
        r.m.vpos = v4(17, 5, 0, 0);
        std::vector<std::string> calls;
        // Sampler 2 returns the case's texel. The other one echoes its coordinates and level, so
        // the colour outputs show what the shader asked for. The lambda captures by reference and
        // must not outlive this iteration.
        r.m.sample = [&](unsigned s, const Vec4& uv, sm3::SampleKind kind, float level) {
            calls.push_back(std::to_string(s) + ":" + std::to_string(kind));
            if (s == 2)
                return c.texel;
            return v4(uv[0], uv[1], level, 7);
        };
        ASSERT_TRUE(r.run());
        EXPECT_EQ(r.m.killed, c.killed) << c.texel[0] << " " << c.texel[3];
        // A killed pixel has no meaningful colours, so only its flag is checked.
        if (c.killed)
            continue;
        expect_near(r.m.oC[0], c.texel, "colour 0");
        expect_near(r.m.oC[1], v4(0.25f, 0.5f, 0, 7), "projected sample");
        expect_near(r.m.oC[2], v4(17, 5, 0.25f, 1), "vpos and level sample");
    }
}

TEST(HlslRun, DerivativesInPixelShader)
{
    const char* src = "float4 main(float2 uv : TEXCOORD0) : COLOR { return float4(ddx(uv), ddy(uv * 3)); }";
    Runner r;
    r.sh = compile(src, "main", "ps_3_0");
    ASSERT_TRUE(r.sh.ok) << r.sh.messages;
    // The derivative arrays are indexed by input register like v, and Runner::input() fills only
    // v, so the register is looked up here. The assertion keeps a negative result from being used
    // as an index.
    int reg = sm3::input_register(r.sh.code, sm3::USAGE_TEXCOORD, 0);
    ASSERT_GE(reg, 0);
    r.m.v[reg] = v4(0.5f, 0.5f, 0, 0);
    // uv changes by 0.125 in u per pixel across and by 0.25 in v per pixel down. ddx(uv) is then
    // (0.125, 0) and ddy(uv * 3) is (0, 0.75), since the scaling happens before the derivative.
    r.m.v_ddx[reg] = v4(0.125f, 0, 0, 0);
    r.m.v_ddy[reg] = v4(0, 0.25f, 0, 0);
    ASSERT_TRUE(r.run());
    expect_near(r.m.oC[0], v4(0.125f, 0, 0, 0.75f), "derivatives");
}

// Out parameters of the entry point are outputs, in parameters of a struct are inputs.
TEST(HlslRun, EntryOutParametersAndStructInput)
{
    // The input colour is COLOR1 and the output COLOR0, so the semantic index has to be kept apart
    // as well as the direction.
    const char* src = R"(
float4 k : register(c3);
struct VI { float4 p : POSITION; float3 n : NORMAL; float4 c : COLOR1; };
void main(VI i, out float4 pos : POSITION, out float4 col : COLOR0, out float fog : FOG)
{
    pos = i.p * k.x;
    col = float4(i.n, 1) * i.c;
    fog = i.p.z;
}
)";
    Runner r;
    r.sh = compile(src, "main", "vs_3_0");
    ASSERT_TRUE(r.sh.ok) << r.sh.messages;
    // Only k.x is read. The position (1, 2, 3, 1) doubles to (2, 4, 6, 2), w included.
    r.m.c[3] = v4(2, 0, 0, 0);
    r.input(sm3::USAGE_POSITION, 0, v4(1, 2, 3, 1));
    // The w given here isn't used: the shader takes three components and supplies 1 itself. The
    // colour is (0.5, 0.25, 1, 1) * (2, 2, 2, 3) = (1, 0.5, 2, 3).
    r.input(sm3::USAGE_NORMAL, 0, v4(0.5f, 0.25f, 1, 0));
    r.input(sm3::USAGE_COLOR, 1, v4(2, 2, 2, 3));
    ASSERT_TRUE(r.run());
    expect_near(r.output(sm3::USAGE_POSITION, 0), v4(2, 4, 6, 2), "position");
    expect_near(r.output(sm3::USAGE_COLOR, 0), v4(1, 0.5f, 2, 3), "colour");
    // FOG is a scalar output, so just its first component is compared; the others aren't written
    // by the shader.
    EXPECT_NEAR(r.output(sm3::USAGE_FOG, 0)[0], 3, 1e-6);
}

TEST(HlslRun, ArraysWithSemanticsTakeConsecutiveIndices)
{
    // Element k of an array with semantic TEXCOORDn is TEXCOORDn+k, in both stages.
    const char* vs = R"(
struct VO { float4 pos : POSITION; float4 w[3] : TEXCOORD2; };
VO main(float4 p : POSITION, float4 b[3] : TEXCOORD1)
{
    VO o;
    o.pos = p;
    for (int k = 0; k < 3; k++)
        o.w[k] = b[k] * (k + 1);
    return o;
}
)";
    Runner r;
    r.sh = compile(vs, "main", "vs_3_0");
    ASSERT_TRUE(r.sh.ok) << r.sh.messages;
    // Element k goes in as (k, 1, 0, 0) and comes out multiplied by k + 1: the last one as (6, 3,
    // 0, 0). Inputs start at TEXCOORD1 and outputs at TEXCOORD2, so the two ranges overlap in
    // index but must not be mixed up.
    for (unsigned k = 0; k < 3; k++)
        r.input(sm3::USAGE_TEXCOORD, 1 + k, v4(float(k), 1, 0, 0));
    ASSERT_TRUE(r.run());
    for (unsigned k = 0; k < 3; k++)
        expect_near(r.output(sm3::USAGE_TEXCOORD, 2 + k), v4(float(k * (k + 1)), float(k + 1), 0, 0), "element");

    // Each float2 element takes an index of its own instead of sharing one: b[1] is read from
    // TEXCOORD4, and doubling (3, 4) gives the last two components, 6 and 8.
    const char* ps = "float4 main(float2 b[2] : TEXCOORD3) : COLOR0 { return float4(b[0], b[1] * 2); }";
    Runner q;
    q.sh = compile(ps, "main", "ps_3_0");
    ASSERT_TRUE(q.sh.ok) << q.sh.messages;
    q.input(sm3::USAGE_TEXCOORD, 3, v4(1, 2, 0, 0));
    q.input(sm3::USAGE_TEXCOORD, 4, v4(3, 4, 0, 0));
    ASSERT_TRUE(q.run());
    expect_near(q.m.oC[0], v4(1, 2, 6, 8), "colour");
}

}  // namespace
