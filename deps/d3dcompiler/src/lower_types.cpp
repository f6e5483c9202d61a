// lower_types.cpp -- types and conversions: zero values, casts, uniforms, constructors and initializers
#include "lower_state.h"

#include <algorithm>
#include <cstring>

namespace hlsl {

// Turns source types into the two value shapes the lowering uses: a flat component list for
// numeric types, and a list of element values for arrays and structs. Matrix components are stored
// row by row whatever their register layout, and the indexing, swizzle and conversion code depends
// on that. Uniform values are built by walking a type while counting registers, so the walk and
// the register count must agree. Constructors and brace initializers first flatten their arguments
// to one component list; a constructor then takes the list whole, while an initializer is cut up
// again by a cursor that moves through the target type.
std::string Lower::tn(const Type& t)
{
    return type_name(t, prog);
}

// Recurses until it reaches numeric leaves, so the result has the full shape of t and fill() can
// overwrite it piece by piece. An array still marked unsized (negative count) gets no elements,
// and a sampler gets neither elements nor components.
Val Lower::zero_of(const Type& t)
{
    Val v;
    v.type = t;
    if (t.array) {
        for (int k = 0; k < t.array; k++)
            v.elems.push_back(zero_of(t.element()));
    } else if (t.base == Base::Struct) {
        for (const VarDecl& mem : prog.structs[t.struct_index].members)
            v.elems.push_back(zero_of(mem.type));
    } else if (t.numeric()) {
        // One constant is requested and repeated: a float2x3 gets six components that all name the
        // same zero.
        v.comps.assign(t.comps(), konst(0));
    }
    return v;
}

// The component count is not compared with the type here; callers must pass exactly t.comps() of
// them.
Val Lower::numeric(const Type& t, std::vector<Comp> comps)
{
    Val v;
    v.type = t;
    v.comps = std::move(comps);
    return v;
}

std::vector<Comp> Lower::to_base(std::vector<Comp> c, Base from, Base to)
{
    // Bool to int, bool to float and int to float need no instruction, because the three types
    // share one number representation.
    if (from == to || to == Base::Float || (to == Base::Int && from == Base::Bool))
        return c;
    // Both int and float become bool by a comparison with zero, so 0.5 is true here although it
    // would truncate to 0 as an int.
    if (to == Base::Bool)
        return equal(c, ones(c.size(), 0), false);
    return trunc_v(c);  // float to int
}

// Converts a value to type t; implicit conversions warn on truncation.
Val Lower::convert(const Val& v, const Type& t, SrcPos p, bool explicit_cast)
{
    // This early return is also the way equal array types pass, since the next test refuses
    // arrays.
    if (v.type.same(t))
        return v;
    if (!v.type.numeric() || !t.numeric() || v.type.array || t.array) {
        if (v.type.base == Base::Struct && t.base == Base::Struct && v.type.struct_index == t.struct_index && !v.type.array && !t.array)
            return v;
        diag.error(p, 3017, "cannot convert from '%s' to '%s'", tn(v.type).c_str(), tn(t).c_str());
        // A zero of the target type lets lowering go on after the error with a value of the shape
        // the caller expects.
        return zero_of(t);
    }
    int from_n = v.type.comps(), to_n = t.comps();
    std::vector<Comp> c;
    if (from_n == 1) {
        // A single component is copied to the whole target: float to float3 gives three copies.
        c.assign(to_n, v.comps[0]);
    } else if (v.type.dims == 2 && t.dims == 2) {
        if (t.rows > v.type.rows || t.cols > v.type.cols) {
            diag.error(p, 3017, "cannot convert from '%s' to '%s'", tn(v.type).c_str(), tn(t).c_str());
            return zero_of(t);
        }
        // Keeps the top left block. The index steps by the source's column count: going from
        // float4x4 to float3x3, row 1 starts at component 4, not 3.
        for (int r = 0; r < t.rows; r++)
            for (int k = 0; k < t.cols; k++)
                c.push_back(v.comps[r * v.type.cols + k]);
    } else if (to_n <= from_n && (t.dims != 2 || v.type.dims != 1 || to_n == from_n) && (v.type.dims != 2 || t.dims == 0 || to_n == from_n || (t.dims == 1 && explicit_cast))) {
        // Keeps the leading components in row order. A vector becomes a matrix only when the
        // counts match, such as float4 to float2x2. A matrix becomes a shorter vector only by an
        // explicit cast, so float3x3 to float4 is refused when implicit, while matrix to scalar is
        // allowed.
        c.assign(v.comps.begin(), v.comps.begin() + to_n);
    } else {
        diag.error(p, 3017, "cannot implicitly convert from '%s' to '%s'", tn(v.type).c_str(), tn(t).c_str());
        return zero_of(t);
    }
    if (to_n < from_n && !explicit_cast)
        diag.warning(p, 3206, "implicit truncation of vector type");
    // The base type changes after the shape, so dropped components cost no conversion
    // instructions.
    return numeric(t, to_base(c, v.type.base, t.base));
}

// Result type of a per-component operation on a and b.
Type Lower::arith_type(const Type& a, const Type& b, SrcPos p)
{
    if (!a.numeric() || !b.numeric() || a.array || b.array) {
        diag.error(p, 3020, "type mismatch between '%s' and '%s'", tn(a).c_str(), tn(b).c_str());
        // Without a common type there is no value to carry on with, so this aborts where convert()
        // would return a zero.
        throw CompileAbort();
    }
    Type t;
    // Float wins over int and int over bool, whichever side it is on.
    t.base = a.base == Base::Float || b.base == Base::Float ? Base::Float
             : a.base == Base::Int || b.base == Base::Int   ? Base::Int
                                                            : Base::Bool;
    int an = a.comps(), bn = b.comps();
    // A one-component operand takes the other side's shape, so float * float4x4 is a float4x4.
    if (an == 1) {
        t.dims = b.dims, t.rows = b.rows, t.cols = b.cols;
        if (b.dims == 2) t.row_major = b.row_major;
    } else if (bn == 1) {
        t.dims = a.dims, t.rows = a.rows, t.cols = a.cols;
    } else if (a.dims == 2 && b.dims == 2) {
        // Mismatched sizes shrink to the common part: float4x4 with float3x3 gives 3x3, and
        // likewise float4 with float3 gives float3 below.
        t.dims = 2, t.rows = std::min(a.rows, b.rows), t.cols = std::min(a.cols, b.cols);
    } else if (a.dims == 1 && b.dims == 1) {
        t.dims = 1, t.cols = std::min(a.cols, b.cols);
    } else if (an == bn) {
        // A matrix and a vector with equal counts take the shape of the left operand: float2x2 +
        // float4 is a float2x2.
        t.dims = a.dims, t.rows = a.rows, t.cols = a.cols;
    } else {
        diag.error(p, 3020, "type mismatch between '%s' and '%s'", tn(a).c_str(), tn(b).c_str());
        throw CompileAbort();
    }
    return t;
}

// Registers a type spans in the constant file.
int Lower::reg_count(const Type& t)
{
    if (t.array)
        return t.array * reg_count(t.element());
    if (t.base == Base::Struct) {
        // Members are not packed together: two float members take two registers.
        int n = 0;
        for (const VarDecl& mem : prog.structs[t.struct_index].members)
            n += reg_count(mem.type);
        return n;
    }
    if (t.base == Base::Sampler)
        return 1;
    // A register holds one row of a row_major matrix and one column of the other kind, so float4x3
    // takes 4 or 3 registers.
    if (t.dims == 2)
        return t.row_major ? t.rows : t.cols;
    return 1;
}

// The instruction names a whole register of global g; comp picks the part of it that the returned
// component reads.
Comp Lower::ureg(int g, int reg, int comp)
{
    Inst in;
    in.op = Op::Uniform;
    in.a = g;
    in.b = reg;
    return {add(in), (uint8_t)comp, false, false};
}

// Builds a value whose leaves read registers from base onwards. A type that is neither array,
// struct nor numeric, such as a sampler, ends up with just its type and global index.
Val Lower::uniform_val(int g, const Type& t, int base)
{
    Val v;
    v.type = t;
    v.global = g;
    if (t.array) {
        int step = reg_count(t.element());
        for (int k = 0; k < t.array; k++)
            v.elems.push_back(uniform_val(g, t.element(), base + k * step));
    } else if (t.base == Base::Struct) {
        int off = base;
        for (const VarDecl& mem : prog.structs[t.struct_index].members) {
            // off must advance by the same reg_count() that sizes the whole struct, or later
            // members would read their neighbours' registers.
            v.elems.push_back(uniform_val(g, mem.type, off));
            off += reg_count(mem.type);
        }
    } else if (t.dims == 2) {
        // Components come out row by row for both layouts. In a column-major float4x3, row 2
        // column 1 is read from register base + 1, component 2.
        for (int r = 0; r < t.rows; r++)
            for (int c = 0; c < t.cols; c++)
                v.comps.push_back(t.row_major ? ureg(g, base + r, c) : ureg(g, base + c, r));
    } else if (t.numeric()) {
        for (int c = 0; c < t.comps(); c++)
            v.comps.push_back(ureg(g, base, c));
    }
    return v;
}

// Component indices of a swizzle or matrix member such as _m01_m11 or _12.
std::vector<int> Lower::swizzle(const Type& t, const std::string& s, SrcPos p)
{
    // The results index the flat component list, so a matrix member becomes row * columns +
    // column.
    std::vector<int> r;
    if (!t.numeric() || t.array)
        fatal(p, 3018, "invalid subscript '%s'", s);
    if (t.dims == 2) {
        size_t k = 0;
        while (k < s.size()) {
            int row, col;
            if (s[k] != '_')
                fatal(p, 3018, "invalid subscript '%s'", s);
            // The _m form counts from zero and the plain form from one, so _m01 and _12 both mean
            // row 0, column 1. The length tests make sure both digits exist before they are read.
            if (k + 3 < s.size() && s[k + 1] == 'm') {
                row = s[k + 2] - '0';
                col = s[k + 3] - '0';
                k += 4;
            } else if (k + 2 < s.size()) {
                row = s[k + 1] - '1';
                col = s[k + 2] - '1';
                k += 3;
            } else {
                fatal(p, 3018, "invalid subscript '%s'", s);
            }
            // Characters that are not digits fail here too, because their distance from '0' or '1'
            // falls outside the matrix.
            if (row < 0 || row >= t.rows || col < 0 || col >= t.cols)
                fatal(p, 3018, "invalid subscript '%s'", s);
            r.push_back(row * t.cols + col);
        }
    } else {
        const char* sets[2] = {"xyzw", "rgba"};
        int set = -1;
        for (char ch : s) {
            int found = -1;
            for (int q = 0; q < 2 && found < 0; q++) {
                const char* pch = strchr(sets[q], ch);
                // The first letter fixes the set, so .xg is refused. The test on ch matters
                // because strchr also finds the terminating zero.
                if (pch && ch && (set < 0 || set == q)) {
                    found = (int)(pch - sets[q]);
                    set = q;
                }
            }
            if (found < 0 || found >= t.cols)
                fatal(p, 3018, "invalid subscript '%s'", s);
            r.push_back(found);
        }
    }
    if (r.empty() || r.size() > 4)
        fatal(p, 3018, "invalid subscript '%s'", s);
    return r;
}

std::vector<Comp> Lower::trunc_if_float(const Val& v)
{
    return v.type.base == Base::Float ? trunc_v(v.comps) : v.comps;
}

Val Lower::select_val(Comp c, const Val& x, const Val& y)
{
    // The result keeps y's type, and if the two shapes differ y is returned unselected. One
    // condition component governs the whole value, nested elements included.
    Val r = y;
    if (x.comps.size() != y.comps.size() || x.elems.size() != y.elems.size())
        return r;
    if (!x.comps.empty())
        r.comps = select({c}, x.comps, y.comps);
    for (size_t k = 0; k < r.elems.size(); k++)
        r.elems[k] = select_val(c, x.elems[k], y.elems[k]);
    return r;
}

// The caller must keep k in range. A matrix index yields a row whatever its layout: k = 1 on a
// float3x4 takes components 4 to 7.
Val Lower::element(const Val& base, int k)
{
    const Type& t = base.type;
    if (t.array)
        return base.elems[k];
    if (t.dims == 2) {
        std::vector<Comp> row(base.comps.begin() + k * t.cols, base.comps.begin() + (k + 1) * t.cols);
        return numeric(vec_type(t.base, t.cols), row);
    }
    return numeric(scalar_type(t.base), {base.comps[k]});
}

// Flattens constructor arguments and initializer lists into components.
void Lower::flatten(const Val& v, std::vector<Comp>& out, SrcPos p)
{
    if (!v.comps.empty() || (v.elems.empty() && v.type.numeric())) {
        out.insert(out.end(), v.comps.begin(), v.comps.end());
        return;
    }
    if (v.type.base == Base::Sampler)
        fatal(p, 3017, "cannot convert from sampler");
    // Depth-first in stored order, the same order in which fill() consumes components.
    for (const Val& el : v.elems)
        flatten(el, out, p);
}

Val Lower::construct(const Type& t, const Expr* e)
{
    std::vector<Comp> c;
    for (const ExprP& a : e->args) {
        Val v = expr(a.get());
        if (!v.type.numeric() && v.type.base != Base::Struct)
            fatal(a->pos, 3017, "cannot convert from '%s'", tn(v.type));
        Type vt = v.type;
        std::vector<Comp> part;
        flatten(v, part, a->pos);
        // Conversion happens per argument, while its own base type is still known; the joined list
        // has lost it.
        if (vt.numeric() && !vt.array)
            part = to_base(part, vt.base, t.base);
        c.insert(c.end(), part.begin(), part.end());
    }
    if (!t.numeric())
        fatal(e->pos, 3037, "constructors only defined for numeric base types");
    // One component fills the whole type, as in float4(1).
    if (c.size() == 1 && t.comps() > 1)
        c.assign(t.comps(), c[0]);
    // Other counts must match exactly: float3(v.xy, 1) supplies 2 + 1 = 3, and extra components
    // are an error, not a truncation.
    if ((int)c.size() != t.comps())
        fatal(e->pos, 3014, "incorrect number of arguments to numeric-type constructor");
    return numeric(t, c);
}

void Lower::flatten_list(const Expr* e, std::vector<Comp>& c)
{
    for (const ExprP& a : e->args) {
        if (a->kind == ExprKind::InitList) {
            // Inner braces only group: {{1,2},{3,4}} gives the same list as {1,2,3,4}.
            flatten_list(a.get(), c);
            continue;
        }
        Val v = expr(a.get());
        flatten(v, c, a->pos);
    }
}

// t is taken by value because an unsized array receives its length here; callers find the final
// type in the returned value.
Val Lower::init_val(Type t, const Expr* e)
{
    if (e->kind != ExprKind::InitList) {
        if (t.array < 0)
            fatal(e->pos, 3000, "an array without a size needs an initializer list");
        return convert(expr(e), t, e->pos, false);
    }
    std::vector<Comp> c;
    flatten_list(e, c);
    if (t.array < 0) {
        int per = (int)flat_count(t.element());
        // per is zero for element types without components, such as samplers, and must be ruled
        // out before the division. For float2 a[] = {1,2,3,4}, per is 2 and the array length
        // becomes 2.
        if (per == 0 || c.empty() || c.size() % per != 0)
            fatal(e->pos, 3067, "the initializers do not fill whole array elements");
        t.array = (int)c.size() / per;
    }
    size_t at = 0;
    Val r = fill(t, c, at, e->pos);
    if (at != c.size())
        fatal(e->pos, 3067, "too many initializers");
    return r;
}

// Counts components, where reg_count() counts registers: a struct of float and float3 has 4
// components but spans 2 registers.
size_t Lower::flat_count(const Type& t)
{
    if (t.array > 0)
        return t.array * flat_count(t.element());
    if (t.base == Base::Struct) {
        size_t n = 0;
        for (const VarDecl& mem : prog.structs[t.struct_index].members)
            n += flat_count(mem.type);
        return n;
    }
    return t.numeric() ? t.comps() : 0;
}

// at is one cursor shared by the whole recursion. With a struct of float2 and float filled from
// {1,2,3}, it moves from 0 to 2 to 3; init_val() then treats a cursor short of the end as too many
// initializers.
Val Lower::fill(const Type& t, const std::vector<Comp>& c, size_t& at, SrcPos p)
{
    Val v = zero_of(t);
    if (t.array || t.base == Base::Struct) {
        for (size_t k = 0; k < v.elems.size(); k++) {
            Type et = t.array ? t.element() : prog.structs[t.struct_index].members[k].type;
            v.elems[k] = fill(et, c, at, p);
        }
        return v;
    }
    if (!t.numeric())
        fatal(p, 3017, "cannot initialize this type");
    // Must come before the copy, which would otherwise run past the end of the list.
    if (at + t.comps() > c.size())
        fatal(p, 3067, "too few initializers");
    v.comps.assign(c.begin() + at, c.begin() + at + t.comps());
    at += t.comps();
    return v;
}

Val Lower::float_val(const Val& v, SrcPos p)
{
    if (!v.type.numeric() || v.type.array)
        fatal(p, 3017, "cannot convert from '%s' to a numeric type", tn(v.type));
    Type t = v.type;
    t.base = Base::Float;
    // The shape is unchanged, so only the base type is converted and no truncation warning can
    // arise.
    return convert(v, t, p, true);
}

}  // namespace hlsl
