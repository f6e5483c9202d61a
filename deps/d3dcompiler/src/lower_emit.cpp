// lower_emit.cpp -- IR emission: shared and folded instructions, identities, comparisons and selects
#include "lower_state.h"

#include "lower.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hlsl {

namespace {

const size_t kMaxCode = 65536;  // more cannot fit the 32768 instruction slots anyway

}  // namespace

// Returns the index in m.code that components carry as their v. An equal earlier instruction is
// reused, so two calls can give the same index and callers must not count on a new one.
int Lower::add(Inst in)
{
    // The position is stamped here but left out of the key, so a shared instruction keeps the
    // place of its first use.
    in.pos = pos;
    std::string key;
    key.reserve(64);
    // The key is built from raw bytes, so constants are matched by bit pattern: 0 and -0 get
    // separate instructions although is_const treats them as equal.
    key.append((const char*)&in.op, 1);
    key.append((const char*)&in.width, 1);
    key.append((const char*)&in.sat, 1);
    key.append((const char*)&in.a, sizeof in.a);
    key.append((const char*)&in.b, sizeof in.b);
    key.append((const char*)in.c, sizeof in.c);
    for (int k = 0; k < in.nsrc; k++) {
        key.append((const char*)&in.src[k].v, sizeof(int));
        key.append((const char*)in.src[k].swz, 4);
        key += (char)(in.src[k].neg | in.src[k].abs << 1);
    }
    // A part stands for a single component, which is why only the first swizzle entry counts.
    for (const Src& s : in.parts) {
        key.append((const char*)&s.v, sizeof(int));
        key += (char)s.swz[0];
        key += (char)(s.neg | s.abs << 1);
    }
    // These two act by being executed rather than by giving a value, so equal ones must all stay
    // in the code.
    bool shareable = in.op != Op::TexKill && in.op != Op::Output;
    if (shareable) {
        auto it = cse.find(key);
        if (it != cse.end())
            return it->second;
    }
    // Tested after the lookup, so a request that can be shared still succeeds when the module is
    // full.
    if (m.code.size() >= kMaxCode) {
        diag.error(pos, 5000, "program is too large");
        throw CompileAbort();
    }
    m.code.push_back(in);
    int id = (int)m.code.size() - 1;
    // Results that can be infinite or NaN, and what is computed from them.
    bool inf = in.op == Op::Rcp || in.op == Op::Rsq || in.op == Op::Log || in.op == Op::Exp || in.op == Op::Pow;
    for (int k = 0; k < in.nsrc; k++)
        inf = inf || may_inf[in.src[k].v];
    for (const Src& s : in.parts)
        inf = inf || may_inf[s.v];
    // Constants are judged by their actual values. A reciprocal of 2 that was folded arrives here
    // as the constant 0.5 and is not marked.
    for (int k = 0; k < in.width && in.op == Op::Const; k++)
        inf = inf || !std::isfinite(in.c[k]);
    // may_inf runs parallel to m.code: one entry per instruction under the same index. Code that
    // appends to one must append to the other.
    may_inf.push_back(inf);
    if (shareable)
        cse[key] = id;
    return id;
}

// Equal constants share one instruction through add, so asking for the same number repeatedly
// costs nothing.
Comp Lower::konst(float f)
{
    Inst in;
    in.op = Op::Const;
    in.width = 1;
    in.c[0] = f;
    return {add(in), 0, false, false};
}

bool Lower::const_of(Comp c, float* out)
{
    // Reads through the modifiers in the order abs, then neg. A stored -2 with both set gives 2
    // and then -2. On failure out is left untouched.
    const Inst& in = m.code[c.v];
    if (in.op != Op::Const)
        return false;
    float f = in.c[c.c];
    if (c.abs)
        f = fabsf(f);
    if (c.neg)
        f = -f;
    *out = f;
    return true;
}

bool Lower::is_const(Comp c, float f)
{
    float g;
    // A numeric comparison, so -0 passes as 0 and NaN matches nothing.
    return const_of(c, &g) && g == f;
}

// One source register for a list of components.
Src Lower::src_of(const std::vector<Comp>& cs)
{
    // The list must hold one to four components. One register with one set of modifiers becomes a
    // swizzle, constants become one constant vector, and other mixtures are gathered by a
    // Construct instruction.
    Src s;
    bool same = true, same_mods = true;
    for (const Comp& c : cs) {
        same = same && c.v == cs[0].v && c.neg == cs[0].neg && c.abs == cs[0].abs;
        same_mods = same_mods && c.neg == cs[0].neg && c.abs == cs[0].abs;
    }
    // Shared modifiers stay on the source, so that the parts can be computed in place.
    if (!same && same_mods && (cs[0].neg || cs[0].abs)) {
        // The recursion is one level deep because the stripped list has no modifiers left. For
        // {-a.x, -b.y} it gathers a.x and b.y and negates the source that reads them.
        std::vector<Comp> plain = cs;
        for (Comp& c : plain)
            c.neg = c.abs = false;
        s = src_of(plain);
        s.neg = cs[0].neg;
        s.abs = cs[0].abs;
        return s;
    }
    if (!same) {
        bool all_const = true;
        float f[4];
        // const_of has already applied abs and neg to these values, so the new constant needs no
        // modifiers.
        for (size_t k = 0; k < cs.size(); k++)
            all_const = all_const && const_of(cs[k], &f[k]);
        Inst in;
        in.width = (uint8_t)cs.size();
        if (all_const) {
            in.op = Op::Const;
            memcpy(in.c, f, cs.size() * sizeof(float));
        } else {
            in.op = Op::Construct;
            for (const Comp& c : cs) {
                Src p;
                p.v = c.v;
                p.swz[0] = c.c;
                p.neg = c.neg;
                p.abs = c.abs;
                in.parts.push_back(p);
            }
        }
        s.v = add(in);
        return s;
    }
    s.v = cs[0].v;
    s.neg = cs[0].neg;
    s.abs = cs[0].abs;
    // The last component fills the unused places: {y} becomes yyyy and {x, z} becomes xzzz. A
    // scalar can therefore be read at any width.
    for (int k = 0; k < 4; k++)
        s.swz[k] = cs[std::min<size_t>(k, cs.size() - 1)].c;
    return s;
}

std::vector<Comp> Lower::comps_of(int v, int width)
{
    std::vector<Comp> r;
    for (int k = 0; k < width; k++)
        r.push_back({v, (uint8_t)k, false, false});
    return r;
}

// Emits op over operand component lists (each of `width` or a single
// component) and returns the result's components, folded when constant.
std::vector<Comp> Lower::emit(Op op, int width, std::vector<std::vector<Comp>> args, int a)
{
    // Matrices are wider than a register: per-component work goes four at a time.
    // Components read from one register go together, so a column-major matrix is
    // worked on by columns.
    if (width > 4) {
        // The first operand with more than one component decides the grouping; single components
        // fit any group. For a 4x4 matrix whose columns lie in registers, the order becomes 0, 4,
        // 8, 12, then 1, 5, 9, 13 and so on.
        const std::vector<Comp>* key = nullptr;
        for (const std::vector<Comp>& arg : args)
            if (arg.size() > 1 && !key)
                key = &arg;
        std::vector<int> order;
        std::vector<bool> taken(width, false);
        for (int k = 0; k < width; k++) {
            if (taken[k])
                continue;
            for (int j = k; j < width; j++)
                if (!taken[j] && (!key || (*key)[j].v == (*key)[k].v)) {
                    taken[j] = true;
                    order.push_back(j);
                }
        }
        std::vector<Comp> r(width);
        // Each slice has at most four components, so the inner emit does not split again. Results
        // go back through order, and the caller sees them in their original places.
        for (size_t at = 0; at < order.size(); at += 4) {
            size_t n = std::min<size_t>(4, order.size() - at);
            std::vector<std::vector<Comp>> part;
            for (const std::vector<Comp>& arg : args) {
                std::vector<Comp> slice;
                for (size_t q = 0; q < n; q++)
                    slice.push_back(arg.size() == 1 ? arg[0] : arg[order[at + q]]);
                part.push_back(slice);
            }
            std::vector<Comp> c = emit(op, (int)n, part, a);
            for (size_t q = 0; q < n; q++)
                r[order[at + q]] = c[q];
        }
        return r;
    }
    // A sum with separate one-component products: one mad per component.
    if (op == Op::Add && width >= 2) {
        // Either addend may hold the products. A saturated product or one read through abs cannot
        // be merged, since mad would add before that step is applied.
        for (int k = 0; k < 2; k++) {
            const std::vector<Comp>& arg = args[k];
            if ((int)arg.size() != width)
                continue;
            bool products = true;
            for (const Comp& c : arg) {
                const Inst& mi = m.code[c.v];
                products = products && mi.op == Op::Mul && mi.width == 1 && !mi.sat && !c.abs;
            }
            if (!products || arg[0].v == arg[1].v)
                continue;
            std::vector<Comp> r;
            for (int j = 0; j < width; j++) {
                // A copy, not a reference: the emit below can append to m.code and move its
                // storage.
                const Inst mi = m.code[arg[j].v];
                auto comp = [](const Src& s) { return Comp{s.v, s.swz[0], s.neg, s.abs}; };
                Comp x = comp(mi.src[0]), y = comp(mi.src[1]);
                // -(x*y) equals (-x)*y, so the sign moves to the first factor.
                if (arg[j].neg)
                    x.neg = !x.neg;
                const std::vector<Comp>& other = args[1 - k];
                r.push_back(emit(Op::Mad, 1, {{x}, {y}, {other[std::min<size_t>(j, other.size() - 1)]}}, a)[0]);
            }
            return r;
        }
    }
    // Components scattered over input or constant registers would need a mov each;
    // when that is as many movs as components, work on each component alone.
    if (per_component(op) && width >= 2) {
        // Only operands read wholly from input, uniform or constant registers count. {v0.x, v1.x}
        // at width 2 needs two movs and is split; four components from two registers also need
        // two, which is below 4, so the vector stays.
        int movs = 0;
        for (const std::vector<Comp>& arg : args) {
            if (arg.size() < 2)
                continue;
            std::vector<int> regs;
            bool fixed = true;
            for (const Comp& c : arg) {
                Op o = m.code[c.v].op;
                if (o == Op::Const)
                    continue;
                fixed = fixed && (o == Op::Input || o == Op::Uniform);
                if (std::find(regs.begin(), regs.end(), c.v) == regs.end())
                    regs.push_back(c.v);
            }
            if (fixed && regs.size() >= 2)
                movs += (int)regs.size();
        }
        if (movs >= width) {
            std::vector<Comp> r;
            for (int k = 0; k < width; k++) {
                std::vector<std::vector<Comp>> part;
                for (const std::vector<Comp>& arg : args)
                    part.push_back({arg[std::min<size_t>(k, arg.size() - 1)]});
                r.push_back(emit(op, 1, part, a)[0]);
            }
            return r;
        }
    }
    Inst in;
    in.op = op;
    in.width = (uint8_t)width;
    in.nsrc = (int)args.size();
    in.a = a;
    bool all_const = true;
    float cv[3][4] = {};
    for (size_t k = 0; k < args.size(); k++) {
        std::vector<Comp>& arg = args[k];
        // Short operands are padded by repeating their last component. The dot products read 3 or
        // 4 components although their result width is 1, so width cannot serve for them.
        int need = per_component(op) ? width : op == Op::Dp3 ? 3 : op == Op::Dp4 ? 4 : (int)arg.size();
        while ((int)arg.size() < need)
            arg.push_back(arg.back());
        for (size_t j = 0; j < arg.size() && j < 4; j++)
            all_const = all_const && const_of(arg[j], &cv[k][j]);
        in.src[k] = src_of(arg);
    }
    float out[4];
    // Folding goes before the identities, and both go before add, so an operation that reduces to
    // known values or to an operand is not appended.
    if (all_const && fold(op, width, cv, out)) {
        std::vector<Comp> r;
        for (int k = 0; k < width; k++)
            r.push_back(konst(out[k]));
        return r;
    }
    std::vector<Comp> same;
    if (simplify(op, width, args, same))
        return same;
    return comps_of(add(in), width);
}

bool Lower::all_const(const std::vector<Comp>& a, float f)
{
    for (const Comp& c : a)
        if (!is_const(c, f))
            return false;
    return true;
}

// Identities: x*1, x*0, x+0, and mad with such a factor or addend.
bool Lower::simplify(Op op, int width, const std::vector<std::vector<Comp>>& args, std::vector<Comp>& out)
{
    // Identities return operands directly, so these must be brought to the width the caller
    // expects.
    auto widen = [&](const std::vector<Comp>& a) {
        std::vector<Comp> r = a;
        while ((int)r.size() < width)
            r.push_back(r.back());
        r.resize(width);
        return r;
    };
    if (op == Op::Mul || op == Op::Mad) {
        for (int k = 0; k < 2; k++) {
            const std::vector<Comp>& x = args[k];
            const std::vector<Comp>& y = args[1 - k];
            // A zero factor decides the result even if the other factor could be infinite or NaN
            // at run time.
            if (all_const(x, 0)) {
                out = op == Op::Mul ? widen(x) : widen(args[2]);
                return true;
            }
            if (all_const(x, 1)) {
                // The remaining addition passes through emit again and can shrink further: mad(x,
                // 1, 0) becomes x + 0 and then just x.
                out = op == Op::Mul ? widen(y) : op2(Op::Add, widen(y), widen(args[2]));
                return true;
            }
        }
        if (op == Op::Mad && all_const(args[2], 0)) {
            out = op2(Op::Mul, widen(args[0]), widen(args[1]));
            return true;
        }
    }
    if (op == Op::Add) {
        for (int k = 0; k < 2; k++)
            if (all_const(args[k], 0)) {
                out = widen(args[1 - k]);
                return true;
            }
    }
    return false;
}

std::vector<Comp> Lower::op1(Op op, const std::vector<Comp>& a)
{
    return emit(op, (int)a.size(), {a});
}

std::vector<Comp> Lower::op2(Op op, const std::vector<Comp>& a, const std::vector<Comp>& b)
{
    // The wider operand sets the width, and emit spreads a single component over it.
    return emit(op, (int)std::max(a.size(), b.size()), {a, b});
}

std::vector<Comp> Lower::op3(Op op, const std::vector<Comp>& a, const std::vector<Comp>& b, const std::vector<Comp>& c)
{
    return emit(op, (int)std::max({a.size(), b.size(), c.size()}), {a, b, c});
}

// Scalar-only instructions run once per component.
std::vector<Comp> Lower::scalar_each(Op op, const std::vector<Comp>& a, const std::vector<Comp>* b)
{
    std::vector<Comp> r;
    for (size_t k = 0; k < a.size(); k++) {
        std::vector<std::vector<Comp>> args{{a[k]}};
        // A shorter second operand repeats its last component, so one exponent can serve a whole
        // vector.
        if (b)
            args.push_back({(*b)[std::min(k, b->size() - 1)]});
        r.push_back(emit(op, 1, args)[0]);
    }
    return r;
}

std::vector<Comp> Lower::neg(std::vector<Comp> a)
{
    // Flips a flag on the component and emits nothing; negating twice restores the original.
    for (Comp& c : a)
        c.neg = !c.neg;
    return a;
}

std::vector<Comp> Lower::absv(std::vector<Comp> a)
{
    // Only pixel shaders get the abs modifier here; vertex shaders spend an instruction. The old
    // sign is dropped since |-x| equals |x|.
    if (!pixel)
        return op1(Op::Abs, a);
    for (Comp& c : a) {
        c.abs = true;
        c.neg = false;
    }
    return a;
}

std::vector<Comp> Lower::ones(size_t n, float f)
{
    return std::vector<Comp>(n, konst(f));
}

std::vector<Comp> Lower::sub(const std::vector<Comp>& a, const std::vector<Comp>& b)
{
    return op2(Op::Add, a, neg(b));
}

// Comparisons give 1 or 0 per component.
std::vector<Comp> Lower::less(const std::vector<Comp>& a, const std::vector<Comp>& b)
{
    if (!pixel)
        return op2(Op::Slt, a, b);
    // Cmp takes its second operand where the first is at least 0, otherwise the third. For 2 < 3
    // the difference is -1 and gives 1; for equal values it is 0 and gives 0.
    std::vector<Comp> d = sub(a, b);
    return op3(Op::Cmp, d, ones(d.size(), 0), ones(d.size(), 1));
}

std::vector<Comp> Lower::greater_eq(const std::vector<Comp>& a, const std::vector<Comp>& b)
{
    if (!pixel)
        return op2(Op::Sge, a, b);
    std::vector<Comp> d = sub(a, b);
    return op3(Op::Cmp, d, ones(d.size(), 1), ones(d.size(), 0));
}

std::vector<Comp> Lower::equal(const std::vector<Comp>& a, const std::vector<Comp>& b, bool want_equal)
{
    if (!pixel) {
        // At most one of a < b and b < a holds, so the sum stays 0 or 1. For 2 and 5 it is 1 + 0 =
        // 1, and the equality result is 1 - 1 = 0.
        std::vector<Comp> ne = op2(Op::Add, op2(Op::Slt, a, b), op2(Op::Slt, b, a));
        return want_equal ? op2(Op::Add, neg(ne), ones(ne.size(), 1)) : ne;
    }
    // -|a - b| reaches 0 only when both are equal: 3 and 3 give 0, while 3 and 5 give -2 and take
    // the other value.
    std::vector<Comp> d = neg(absv(sub(a, b)));
    return op3(Op::Cmp, d, ones(d.size(), want_equal ? 1 : 0), ones(d.size(), want_equal ? 0 : 1));
}

// c ? x : y per component, c being 0 or 1.
std::vector<Comp> Lower::select(const std::vector<Comp>& c, const std::vector<Comp>& x, const std::vector<Comp>& y)
{
    size_t n = std::max({c.size(), x.size(), y.size()});
    std::vector<Comp> r(n);
    bool all_known = true;
    // A component is settled when its condition is constant or both sides are the same. Nothing is
    // emitted if all are settled; a single open one sends the whole vector to the code below.
    for (size_t k = 0; k < n; k++) {
        Comp ck = c[std::min(k, c.size() - 1)], xk = x[std::min(k, x.size() - 1)], yk = y[std::min(k, y.size() - 1)];
        float f;
        if (const_of(ck, &f))
            r[k] = f != 0 ? xk : yk;
        else if (xk.v == yk.v && xk.c == yk.c && xk.neg == yk.neg && xk.abs == yk.abs)
            r[k] = xk;
        else
            all_known = false;
    }
    if (all_known)
        return r;
    // c itself, or its negation, when the choice is between one and zero.
    if (all_const(x, 1) && all_const(y, 0))
        return c.size() == n ? c : std::vector<Comp>(n, c[0]);
    if (all_const(x, 0) && all_const(y, 1))
        return logic_not(c.size() == n ? c : std::vector<Comp>(n, c[0]));
    if (!pixel) {
        // lrp mixes both sides, so an infinite side would poison the other: branch instead.
        bool inf = false;
        for (const Comp& k : x)
            inf = inf || may_inf[k.v];
        for (const Comp& k : y)
            inf = inf || may_inf[k.v];
        // Select takes a single condition, so it fits only when every component of c is the same
        // one.
        bool scalar = true;
        for (const Comp& k : c)
            scalar = scalar && k.v == c[0].v && k.c == c[0].c && k.neg == c[0].neg && k.abs == c[0].abs;
        if (inf && scalar)
            return emit(Op::Select, (int)n, {{c[0]}, x, y});
        return op3(Op::Lrp, c, x, y);
    }
    // Cmp tests for at least 0, hence the negation and the swapped sides: c = 1 gives -1 and picks
    // x, c = 0 gives 0 and picks y.
    return op3(Op::Cmp, neg(c), y, x);
}

std::vector<Comp> Lower::logic_not(const std::vector<Comp>& a)
{
    // 1 - a is a logical not only for inputs that are exactly 0 or 1.
    return op2(Op::Add, neg(a), ones(a.size(), 1));
}

Comp Lower::and1(Comp a, Comp b)
{
    // The product of two 0 or 1 flags is their logical and. A constant 1 vanishes through the
    // identities, so combining with an always-true flag is free.
    return op2(Op::Mul, {a}, {b})[0];
}

std::vector<Comp> Lower::floor_v(const std::vector<Comp>& a)
{
    // The fraction is counted upward from the floor: -1.25 has fraction 0.75, and -1.25 - 0.75 =
    // -2.
    return sub(a, op1(Op::Frc, a));
}

std::vector<Comp> Lower::trunc_v(const std::vector<Comp>& a)
{
    // Rounds the magnitude down and puts the sign back: -2.5 gives 2.5, then 2, then -2, where a
    // plain floor would give -3.
    std::vector<Comp> m = absv(a);
    std::vector<Comp> f = floor_v(m);
    return select(less(a, ones(a.size(), 0)), neg(f), f);
}

std::vector<Comp> Lower::rcp_v(const std::vector<Comp>& a)
{
    return scalar_each(Op::Rcp, a);
}

std::vector<Comp> Lower::dot(const std::vector<Comp>& a, const std::vector<Comp>& b)
{
    // The shorter operand sets the length, and extra components of the longer one are ignored for
    // lengths of 2 and more.
    size_t n = std::min(a.size(), b.size());
    if (n == 1)
        return op2(Op::Mul, a, b);
    if (n == 2) {
        std::vector<Comp> p = op2(Op::Mul, {a[0], a[1]}, {b[0], b[1]});
        return op2(Op::Add, {p[0]}, {p[1]});
    }
    std::vector<Comp> a2(a.begin(), a.begin() + n), b2(b.begin(), b.begin() + n);
    return emit(n == 3 ? Op::Dp3 : Op::Dp4, 1, {a2, b2});
}

std::vector<Comp> Lower::fmod_v(const std::vector<Comp>& a, const std::vector<Comp>& b)
{
    // The result has the sign of a. For -7 and 3, d is about -2.333, its fraction 0.333 is
    // negated, and times 3 that is -1; for 7 and -3 the same steps give 1.
    std::vector<Comp> d = op2(Op::Mul, a, rcp_v(b));
    std::vector<Comp> f = op1(Op::Frc, absv(d));
    std::vector<Comp> sf = select(greater_eq(d, ones(d.size(), 0)), f, neg(f));
    return op2(Op::Mul, sf, b);
}

}  // namespace hlsl
