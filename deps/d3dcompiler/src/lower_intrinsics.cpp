// lower_intrinsics.cpp -- intrinsic functions: matrix products, the math library, texture sampling and clip
#include "lower_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace hlsl {

// Turns calls to HLSL built-in functions into IR instructions. intrinsic lowers the input
// arguments, picks a recipe by name, converts operands to float where the recipe needs it and
// wraps the resulting components in a typed value; longer recipes sit in helpers such as mul,
// sincos_of, atan2_v and acos_v. Matrices are flat component lists stored row by row, so taking a
// row or a column is only a choice of components and adds no instruction. kill and texture cover
// pixel discard and sampling; kill also depends on the path flags and the branch predicate, and
// discard statements use it too.
std::vector<Comp> Lower::column(const Val& mtx, int c)
{
    std::vector<Comp> r;
    for (int k = 0; k < mtx.type.rows; k++)
        r.push_back(mtx.comps[k * mtx.type.cols + c]);
    return r;
}

// Copies components k * cols up to (k + 1) * cols; row 1 of a 3x4 matrix is components 4 to 7.
std::vector<Comp> Lower::row(const Val& mtx, int k)
{
    return std::vector<Comp>(mtx.comps.begin() + k * mtx.type.cols, mtx.comps.begin() + (k + 1) * mtx.type.cols);
}

// True when the components all come from one IR value without negate or abs. Their order does not
// matter, since k.c is not compared. An empty list gives true without reading c[0].
bool Lower::one_register(const std::vector<Comp>& c)
{
    for (const Comp& k : c)
        if (k.v != c[0].v || k.neg || k.abs)
            return false;
    return true;
}

// sum over k of s[k] * vecs[k], as mul then mads.
std::vector<Comp> Lower::mad_chain(const std::vector<Comp>& s, const std::vector<std::vector<Comp>>& vecs)
{
    // vecs must hold at least one vector and s at least as many scalars. Each s[k] is a single
    // component applied to a whole vector, so four rows cost one mul and three mads.
    std::vector<Comp> acc = op2(Op::Mul, {s[0]}, vecs[0]);
    for (size_t k = 1; k < vecs.size(); k++)
        acc = op3(Op::Mad, {s[k]}, vecs[k], acc);
    return acc;
}

// Chooses between dot products and a mul/mad chain by how the matrix components are spread over IR
// values. Vector operands are cut to the matching matrix side with a warning, while two matrices
// must match exactly.
Val Lower::mul(const Val& a, const Val& b, SrcPos p)
{
    const Type &ta = a.type, &tb = b.type;
    // A one-component operand scales the other, so this is plain component-wise multiplication and
    // the shape rules below do not apply.
    if (ta.comps() == 1 || tb.comps() == 1)
        return arith("*", a, b, p);
    Type rt;
    // Float wins if either side is float; otherwise the left operand's base type is kept.
    rt.base = ta.base == Base::Float || tb.base == Base::Float ? Base::Float : ta.base;
    if (ta.dims == 1 && tb.dims == 1) {
        if (ta.cols != tb.cols)
            diag.warning(p, 3206, "implicit truncation of vector type");
        return numeric(scalar_type(rt.base), dot(a.comps, b.comps));
    }
    if (ta.dims == 1 && tb.dims == 2) {  // row vector times matrix
        // Only the first n entries take part: a float4 times a 3x3 matrix uses x, y and z.
        int n = std::min(ta.cols, tb.rows);
        if (ta.cols != tb.rows)
            diag.warning(p, 3206, "implicit truncation of vector type");
        std::vector<Comp> v(a.comps.begin(), a.comps.begin() + n);
        bool cols_direct = true;
        for (int c = 0; c < tb.cols; c++) {
            std::vector<Comp> col = column(b, c);
            col.resize(n);
            cols_direct = cols_direct && one_register(col);
        }
        std::vector<Comp> r;
        // Columns that each sit in one value can feed a dot directly, one per result component.
        // Otherwise a dot would first have to gather its column from several values, so the rows
        // are scaled and summed instead: for a float4 and a 4x4 matrix, one mul and three mads.
        // Vectors longer than four components also take the dot path.
        if (cols_direct || n > 4) {
            for (int c = 0; c < tb.cols; c++) {
                std::vector<Comp> col = column(b, c);
                col.resize(n);
                // dot returns a component list; its first entry is the scalar.
                r.push_back(dot(v, col)[0]);
            }
        } else {
            std::vector<std::vector<Comp>> rows;
            for (int k = 0; k < n; k++)
                rows.push_back(row(b, k));
            r = mad_chain(v, rows);
        }
        return numeric(vec_type(rt.base, tb.cols), r);
    }
    if (ta.dims == 2 && tb.dims == 1) {  // matrix times column vector
        // The mirror of the row-vector case: rows are dotted with v when each lies in one value,
        // otherwise the columns are scaled by v's components and summed.
        int n = std::min(ta.cols, tb.cols);
        if (ta.cols != tb.cols)
            diag.warning(p, 3206, "implicit truncation of vector type");
        std::vector<Comp> v(b.comps.begin(), b.comps.begin() + n);
        bool rows_direct = true;
        for (int k = 0; k < ta.rows; k++) {
            std::vector<Comp> rw = row(a, k);
            rw.resize(n);
            rows_direct = rows_direct && one_register(rw);
        }
        std::vector<Comp> r;
        if (rows_direct) {
            for (int k = 0; k < ta.rows; k++) {
                std::vector<Comp> rw = row(a, k);
                rw.resize(n);
                r.push_back(dot(rw, v)[0]);
            }
        } else {
            std::vector<std::vector<Comp>> cols;
            for (int c = 0; c < n; c++)
                cols.push_back(column(a, c));
            // The chain has n terms, each a column of ta.rows components, which is also the length
            // of the result.
            r = mad_chain(v, cols);
        }
        return numeric(vec_type(rt.base, ta.rows), r);
    }
    // Matrix times matrix: each row of the result is a row of a times b.
    if (ta.cols != tb.rows)
        fatal(p, 3020, "type mismatch in mul");
    Type mt;
    mt.base = rt.base;
    mt.dims = 2;
    mt.rows = ta.rows;
    mt.cols = tb.cols;
    std::vector<Comp> r;
    for (int k = 0; k < ta.rows; k++) {
        // Each row is handed back to mul as a row vector, so the dot or mad choice is made there.
        // A 3x4 times a 4x2 matrix gives three rows of two, appended in order to form the six
        // components of a 3x2 result.
        Val rv = numeric(vec_type(rt.base, ta.cols), row(a, k));
        Val pr = mul(rv, b, p);
        r.insert(r.end(), pr.comps.begin(), pr.comps.end());
    }
    return numeric(mt, r);
}

// Sine or cosine of one component. A constant argument is folded here and adds no instruction.
std::vector<Comp> Lower::sincos_of(Comp x, bool want_sin)
{
    float f;
    if (const_of(x, &f))
        return {konst(want_sin ? sinf(f) : cosf(f))};
    // Bring x into [-pi, pi]: frac(x / 2pi + 0.5) * 2pi - pi.
    const float two_pi = 6.28318530718f;
    // For x = 4: 4 / 6.2832 + 0.5 = 1.1366, frac leaves 0.1366, and 0.1366 * 6.2832 - 3.1416 =
    // -2.283, which is 4 - 2pi.
    std::vector<Comp> t = op3(Op::Mad, {x}, {konst(1.0f / two_pi)}, {konst(0.5f)});
    t = op1(Op::Frc, t);
    t = op3(Op::Mad, t, {konst(two_pi)}, {konst(-3.14159265359f)});
    // One instruction yields both results, cosine in component 0 and sine in component 1, so
    // asking for both of the same x can share it.
    std::vector<Comp> sc = emit(Op::SinCos, 2, {t});
    Comp r = sc[0];
    r.c = want_sin ? 1 : 0;
    return {r};
}

// Dispatches on the function name. Arguments are lowered once, left to right, before the name or
// their number is checked, so their side effects are already in the IR when a recipe starts.
Val Lower::intrinsic(const Expr* e)
{
    const std::string& n = e->name;
    SrcPos p = e->pos;
    std::vector<Val> a;
    // Counts the arguments as written, not the entries of a, which differ for sincos. It must run
    // before a recipe indexes a, because a call may have too few.
    auto need = [&](size_t count) {
        if (e->args.size() != count)
            fatal(p, 3013, "'%s': no matching intrinsic function for these arguments", n);
    };
    // Outputs are not lowered as values here; they are written through assign_to once the results
    // exist.
    bool has_out = n == "sincos";  // its last two arguments are outputs
    for (size_t k = 0; k < e->args.size(); k++)
        if (!(has_out && k > 0))
            a.push_back(expr(e->args[k].get()));
    auto fv = [&](int k) { return float_val(a[k], p); };
    // Two or three operands brought to one shape.
    auto common = [&](size_t count) {
        // The shape is settled over all operands before any is converted, so they end with the
        // same type and can be combined component by component. The base is then forced to float,
        // so integer operands are computed as floats.
        Type t = fv(0).type;
        for (size_t k = 1; k < count; k++)
            t = arith_type(t, fv((int)k).type, p);
        t.base = Base::Float;
        std::vector<Val> r;
        for (size_t k = 0; k < count; k++)
            r.push_back(convert(fv((int)k), t, p, false));
        return r;
    };
    if (n == "mul") {
        need(2);
        return mul(a[0], a[1], p);
    }
    if (n == "dot") {
        need(2);
        std::vector<Val> v = common(2);
        return numeric(scalar_type(Base::Float), dot(v[0].comps, v[1].comps));
    }
    if (n == "cross") {
        need(2);
        Type t3 = vec_type(Base::Float, 3);
        Val x = convert(fv(0), t3, p, false), y = convert(fv(1), t3, p, false);
        auto sw = [](const std::vector<Comp>& c, int i, int j, int k) { return std::vector<Comp>{c[i], c[j], c[k]}; };
        // t holds the subtracted products x.zxy * y.yzx, and the mad adds x.yzx * y.zxy to its
        // negation. For x = (1,0,0) and y = (0,1,0), t is 0 and the result is (0,0,1).
        std::vector<Comp> t = op2(Op::Mul, sw(x.comps, 2, 0, 1), sw(y.comps, 1, 2, 0));
        return numeric(t3, op3(Op::Mad, sw(x.comps, 1, 2, 0), sw(y.comps, 2, 0, 1), neg(t)));
    }
    if (n == "normalize") {
        need(1);
        Val v = fv(0);
        // Nrm is used for exactly three components; other sizes multiply by the reciprocal square
        // root of the dot product with itself.
        if (v.type.dims == 1 && v.type.cols == 3)
            return numeric(v.type, emit(Op::Nrm, 3, {v.comps}));
        std::vector<Comp> d = dot(v.comps, v.comps);
        return numeric(v.type, op2(Op::Mul, v.comps, emit(Op::Rsq, 1, {d})));
    }
    if (n == "length" || n == "distance") {
        need(n == "length" ? 1 : 2);
        // The lambda runs at once, so common(2) is reached only for distance, which has a second
        // argument.
        std::vector<Comp> v = n == "length" ? fv(0).comps : [&] { std::vector<Val> c = common(2); return sub(c[0].comps, c[1].comps); }();
        // The length of a single component is its absolute value, with no square root needed.
        if (v.size() == 1)
            return numeric(scalar_type(Base::Float), absv(v));
        std::vector<Comp> d = dot(v, v);
        // The square root is built as the reciprocal of rsq: (3,4) gives d = 25, rsq 0.2, and rcp
        // 5.
        return numeric(scalar_type(Base::Float), emit(Op::Rcp, 1, {emit(Op::Rsq, 1, {d})}));
    }
    if (n == "lerp") {
        need(3);
        std::vector<Val> v = common(3);
        // Computes t * (b - a) + a: between 2 and 6 at 0.25 this is 0.25 * 4 + 2 = 3.
        return numeric(v[0].type, op3(Op::Mad, v[2].comps, sub(v[1].comps, v[0].comps), v[0].comps));
    }
    if (n == "saturate") {
        need(1);
        Val v = fv(0);
        std::vector<Comp> r = emit(Op::Max, (int)v.comps.size(), {v.comps, ones(v.comps.size(), 0)});
        return numeric(v.type, op2(Op::Min, r, ones(r.size(), 1)));
    }
    if (n == "clamp") {
        need(3);
        std::vector<Val> v = common(3);
        // The upper bound is applied last, so it wins when the bounds cross: clamp(x, 5, 2) gives
        // 2.
        return numeric(v[0].type, op2(Op::Min, op2(Op::Max, v[0].comps, v[1].comps), v[2].comps));
    }
    if (n == "min" || n == "max") {
        need(2);
        std::vector<Val> v = common(2);
        return numeric(v[0].type, op2(n == "min" ? Op::Min : Op::Max, v[0].comps, v[1].comps));
    }
    if (n == "abs") {
        need(1);
        // Keeps the argument's own type on the result, so abs of an int is still an int.
        return numeric(a[0].type, absv(fv(0).comps));
    }
    if (n == "sign") {
        need(1);
        Val v = fv(0);
        std::vector<Comp> z = ones(v.comps.size(), 0);
        // Each comparison gives 1 or 0, so -3 yields 0 - 1 = -1 and zero yields 0 - 0 = 0.
        return numeric(v.type, sub(less(z, v.comps), less(v.comps, z)));
    }
    if (n == "frac" || n == "floor" || n == "ceil") {
        need(1);
        Val v = fv(0);
        if (n == "frac")
            return numeric(v.type, op1(Op::Frc, v.comps));
        if (n == "floor")
            return numeric(v.type, floor_v(v.comps));
        // Adds the distance up to the next integer: for 1.25, frac(-1.25) is 0.75 and the sum is
        // 2. A whole number adds 0.
        return numeric(v.type, op2(Op::Add, v.comps, op1(Op::Frc, neg(v.comps))));
    }
    if (n == "fmod") {
        need(2);
        std::vector<Val> v = common(2);
        return numeric(v[0].type, fmod_v(v[0].comps, v[1].comps));
    }
    if (n == "step") {
        need(2);
        std::vector<Val> v = common(2);
        // The first argument is the threshold, so the operands are swapped: the result is 1 where
        // the second is at least the first.
        return numeric(v[0].type, greater_eq(v[1].comps, v[0].comps));
    }
    if (n == "smoothstep") {
        need(3);
        std::vector<Val> v = common(3);
        // t is the position of x between the two edges, clamped to 0..1 on the next line. For
        // edges 0 and 10 and x = 2.5, t = 0.25, k = 3 - 0.5 = 2.5, and t * t * k = 0.15625.
        std::vector<Comp> t = op2(Op::Mul, sub(v[2].comps, v[0].comps), rcp_v(sub(v[1].comps, v[0].comps)));
        t = op2(Op::Min, op2(Op::Max, t, ones(t.size(), 0)), ones(t.size(), 1));
        std::vector<Comp> k = op3(Op::Mad, t, ones(t.size(), -2), ones(t.size(), 3));
        return numeric(v[0].type, op2(Op::Mul, op2(Op::Mul, t, t), k));
    }
    if (n == "sqrt" || n == "rsqrt" || n == "rcp") {
        need(1);
        Val v = fv(0);
        if (n == "rcp")
            return numeric(v.type, rcp_v(v.comps));
        // sqrt is the reciprocal of this value: 16 gives 0.25, then 4.
        std::vector<Comp> r = scalar_each(Op::Rsq, v.comps);
        return numeric(v.type, n == "rsqrt" ? r : rcp_v(r));
    }
    if (n == "pow") {
        need(2);
        std::vector<Val> v = common(2);
        std::vector<Comp> r;
        for (size_t k = 0; k < v[0].comps.size(); k++) {
            float f;
            Comp x = v[0].comps[k], y = v[1].comps[k];
            // Constant exponents 1 and 2 avoid Pow. The choice is made per component, so pow(v,
            // float2(1, 2)) becomes v.x and v.y * v.y.
            if (const_of(y, &f) && f == 1)
                r.push_back(x);
            else if (const_of(y, &f) && f == 2)
                r.push_back(op2(Op::Mul, {x}, {x})[0]);
            else
                r.push_back(emit(Op::Pow, 1, {{x}, {y}})[0]);
        }
        return numeric(v[0].type, r);
    }
    if (n == "exp" || n == "exp2" || n == "log" || n == "log2" || n == "log10") {
        need(1);
        Val v = fv(0);
        // Op::Exp works in base 2, so x is rescaled first: exp(2) becomes 2 to the power 2.8854,
        // about 7.389.
        if (n == "exp")
            return numeric(v.type, scalar_each(Op::Exp, op2(Op::Mul, v.comps, ones(v.comps.size(), 1.44269504f))));
        if (n == "exp2")
            return numeric(v.type, scalar_each(Op::Exp, v.comps));
        std::vector<Comp> l = scalar_each(Op::Log, v.comps);
        if (n == "log2")
            return numeric(v.type, l);
        // The base 2 logarithm is scaled to the wanted base: for 8 it is 3, giving 2.0794 for log
        // and 0.9031 for log10.
        return numeric(v.type, op2(Op::Mul, l, ones(l.size(), n == "log" ? 0.693147181f : 0.301029996f)));
    }
    if (n == "sin" || n == "cos") {
        need(1);
        Val v = fv(0);
        std::vector<Comp> r;
        for (const Comp& c : v.comps)
            r.push_back(sincos_of(c, n == "sin")[0]);
        return numeric(v.type, r);
    }
    if (n == "sincos") {
        need(3);
        Val v = fv(0);
        std::vector<Comp> s, c;
        for (const Comp& x : v.comps) {
            s.push_back(sincos_of(x, true)[0]);
            c.push_back(sincos_of(x, false)[0]);
        }
        // Both results are complete before either output is written, so an output that names the
        // input variable cannot disturb the other result. The call itself yields an empty value.
        assign_to(e->args[1].get(), numeric(v.type, s), p);
        assign_to(e->args[2].get(), numeric(v.type, c), p);
        return Val();
    }
    if (n == "transpose") {
        need(1);
        Val v = fv(0);
        if (v.type.dims != 2)
            fatal(p, 3013, "'transpose': a matrix is required");
        Type t = v.type;
        std::swap(t.rows, t.cols);
        std::vector<Comp> c;
        // r and k walk the result, and k * old cols + r finds the source. Components 0 to 5 of a
        // 2x3 matrix come out in the order 0, 3, 1, 4, 2, 5.
        for (int r = 0; r < t.rows; r++)
            for (int k = 0; k < t.cols; k++)
                c.push_back(v.comps[k * v.type.cols + r]);
        return numeric(t, c);
    }
    if (n == "round" || n == "trunc") {
        need(1);
        Val v = fv(0);
        if (n == "trunc")
            return numeric(v.type, trunc_v(v.comps));
        // Halves round upward: 2.5 becomes 3 and -2.5 becomes -2.
        return numeric(v.type, floor_v(op2(Op::Add, v.comps, ones(v.comps.size(), 0.5f))));
    }
    if (n == "degrees" || n == "radians") {
        need(1);
        Val v = fv(0);
        return numeric(v.type, op2(Op::Mul, v.comps, ones(v.comps.size(), n == "degrees" ? 57.2957795f : 0.0174532925f)));
    }
    if (n == "atan2" || n == "atan") {
        need(n == "atan" ? 1 : 2);
        std::vector<Val> v = n == "atan" ? std::vector<Val>{fv(0)} : common(2);
        std::vector<Comp> y = v[0].comps;
        // atan(y) is atan2(y, 1), so x is positive and the result stays between -pi/2 and pi/2.
        std::vector<Comp> x = n == "atan" ? ones(y.size(), 1) : v[1].comps;
        return numeric(v[0].type, atan2_v(y, x));
    }
    if (n == "acos" || n == "asin") {
        need(1);
        Val v = fv(0);
        std::vector<Comp> r = acos_v(v.comps);
        // Uses asin(x) = pi/2 - acos(x).
        if (n == "asin")
            r = op2(Op::Add, neg(r), ones(r.size(), 1.5707963f));
        return numeric(v.type, r);
    }
    if (n == "reflect") {
        need(2);
        std::vector<Val> v = common(2);
        // Computes v - 2 * dot(n, v) * n. For v = (1,-1) and n = (0,1), d is -1 and -d2 is 2, so
        // the result is (0,2) + (1,-1) = (1,1).
        std::vector<Comp> d = dot(v[1].comps, v[0].comps);
        std::vector<Comp> d2 = op2(Op::Add, d, d);
        return numeric(v[0].type, op3(Op::Mad, neg(d2), v[1].comps, v[0].comps));
    }
    if (n == "any" || n == "all") {
        need(1);
        Val v = fv(0);
        // nz is 1 where a component is not zero. The maximum is then 1 if one of them is set, and
        // the product is 1 only if they all are: (0,2,0) gives any 1 and all 0.
        std::vector<Comp> nz = equal(v.comps, ones(v.comps.size(), 0), false);
        Comp r = nz[0];
        for (size_t k = 1; k < nz.size(); k++)
            r = op2(n == "any" ? Op::Max : Op::Mul, {r}, {nz[k]})[0];
        return numeric(scalar_type(Base::Bool), {r});
    }
    if (n == "ddx" || n == "ddy" || n == "fwidth") {
        need(1);
        // Screen derivatives exist only in pixel shaders.
        if (!pixel)
            fatal(p, 4532, "cannot map expression to vs_3_0 instruction set");
        Val v = fv(0);
        if (n == "fwidth")
            return numeric(v.type, op2(Op::Add, absv(op1(Op::Dsx, v.comps)), absv(op1(Op::Dsy, v.comps))));
        return numeric(v.type, op1(n == "ddx" ? Op::Dsx : Op::Dsy, v.comps));
    }
    if (n == "clip") {
        need(1);
        Val v = fv(0);
        if (!pixel)
            fatal(p, 4532, "cannot map expression to vs_3_0 instruction set");
        kill(v.comps);
        return Val();
    }
    // Names starting with tex go to texture, which reports those it does not know.
    if (n.compare(0, 3, "tex") == 0)
        return texture(e, a);
    fatal(p, 3004, "undeclared identifier '%s'", n);
}

// Polynomial arc tangent of y/x over the full circle (error about 1e-5).
std::vector<Comp> Lower::atan2_v(const std::vector<Comp>& y, const std::vector<Comp>& x)
{
    size_t n = y.size();
    std::vector<Comp> ax = absv(x), ay = absv(y);
    // Dividing the smaller magnitude by the larger keeps t within 0..1, the range the polynomial
    // is used on.
    std::vector<Comp> t = op2(Op::Mul, op2(Op::Min, ax, ay), rcp_v(op2(Op::Max, ax, ay)));
    std::vector<Comp> s = op2(Op::Mul, t, t);
    std::vector<Comp> p = op3(Op::Mad, s, ones(n, -0.0464964749f), ones(n, 0.15931422f));
    p = op3(Op::Mad, p, s, ones(n, -0.327622764f));
    std::vector<Comp> r = op3(Op::Mad, op2(Op::Mul, p, s), t, t);
    // The three selects undo the folding, and their order matters: swap the axes back, mirror for
    // negative x, then negate for negative y. For y = -2 and x = -1, t = 0.5 gives 0.4636, then
    // 1.5708 - 0.4636 = 1.1071, then 3.1416 - 1.1071 = 2.0344, and finally -2.0344.
    r = select(less(ax, ay), op2(Op::Add, neg(r), ones(n, 1.5707963f)), r);
    r = select(less(x, ones(n, 0)), op2(Op::Add, neg(r), ones(n, 3.14159265f)), r);
    return select(less(y, ones(n, 0)), neg(r), r);
}

// Polynomial arc cosine (error about 7e-5).
std::vector<Comp> Lower::acos_v(const std::vector<Comp>& x)
{
    size_t n = x.size();
    std::vector<Comp> a = absv(x);
    std::vector<Comp> p = op3(Op::Mad, a, ones(n, -0.0187293f), ones(n, 0.0742610f));
    p = op3(Op::Mad, p, a, ones(n, -0.2121144f));
    p = op3(Op::Mad, p, a, ones(n, 1.5707288f));
    // This is sqrt(1 - |x|), which multiplies the polynomial in |x|.
    std::vector<Comp> root = rcp_v(scalar_each(Op::Rsq, op2(Op::Add, neg(a), ones(n, 1))));
    std::vector<Comp> r = op2(Op::Mul, p, root);
    // Negative inputs use acos(-x) = pi - acos(x). For x = -0.5 the polynomial 1.4809 times 0.7071
    // gives 1.0472, and the result is 2.0944.
    return select(less(x, ones(n, 0)), op2(Op::Add, neg(r), ones(n, 3.14159265f)), r);
}

// Adds a TexKill, which discards the pixel when a tested component is below zero. Used by clip and
// by the discard statement.
void Lower::kill(std::vector<Comp> c)
{
    Comp pr = exec_pred();
    // Both sides of a branch are lowered, so a kill on a path that is not taken must do nothing.
    // Such a path gets zeros, which never discard. When the predicate is constant 1 the select is
    // skipped.
    if (!is_const(pr, 1))
        c = select({pr}, c, ones(c.size(), 0));
    // Repeating the last component fills the register without adding a new condition to the test.
    while (c.size() < 4)
        c.push_back(c.back());
    c.resize(4);
    Inst in;
    in.op = Op::TexKill;
    // The instruction produces no value, so it goes straight to add rather than returning
    // components.
    in.width = 0;
    in.nsrc = 1;
    in.src[0] = src_of(c);
    add(in);
}

// Lowers a texture call with a sampler and one coordinate vector to a single sampling instruction
// with a float4 result.
Val Lower::texture(const Expr* e, std::vector<Val>& a)
{
    const std::string& n = e->name;
    SrcPos p = e->pos;
    Op op;
    int coords;
    // coords is the number of components the function reads. The lod, proj and bias forms need
    // four because w carries the level, divisor or bias.
    if (n == "tex2D") op = Op::Tex, coords = 2;
    else if (n == "tex2Dlod") op = Op::TexLod, coords = 4;
    else if (n == "tex2Dproj") op = Op::TexProj, coords = 4;
    else if (n == "tex2Dbias") op = Op::TexBias, coords = 4;
    else if (n == "tex3D" || n == "texCUBE") op = Op::Tex, coords = 3;
    else if (n == "tex3Dlod" || n == "texCUBElod") op = Op::TexLod, coords = 4;
    else fatal(p, 3004, "undeclared identifier '%s'", n);
    if (a.size() != 2)
        fatal(p, 3013, "'%s': no matching 2 parameter intrinsic function", n);
    // The sampler must resolve to a module global, because its index is what the instruction
    // stores.
    if (a[0].type.base != Base::Sampler || a[0].global < 0)
        fatal(e->args[0]->pos, 3013, "'%s': the first argument must be a sampler", n);
    Val uv = float_val(a[1], p);
    // Missing coordinates are an error, while extra ones are dropped with a warning.
    if ((int)uv.comps.size() < coords)
        fatal(e->args[1]->pos, 3017, "'%s': not enough texture coordinate components", n);
    if ((int)uv.comps.size() > coords)
        diag.warning(e->args[1]->pos, 3206, "implicit truncation of vector type");
    std::vector<Comp> c(uv.comps.begin(), uv.comps.begin() + coords);
    // In a vertex shader only the explicit level forms are accepted, since no screen derivatives
    // exist there to pick a level.
    if (!pixel && op != Op::TexLod)
        fatal(p, 4532, "cannot map expression to vs_3_0 instruction set");
    // Fills the source to four components: tex2D at (u, v) passes (u, v, v, v).
    while (c.size() < 4)
        c.push_back(c.back());
    return numeric(vec_type(Base::Float, 4), emit(op, 4, {c}, a[0].global));
}

}  // namespace hlsl
