// lower.cpp -- inlining, unrolling and flattening of one entry point into IR
//
// A value is held as a list of scalar components, each naming a component of
// an IR value (with negate and abs), so swizzles, constructors, matrices and
// structs cost nothing until an operation needs them as one register.
// Branches run both sides on copies of the variable state and merge with
// selects; break, continue and return clear flags that guard later stores.
// Instructions are folded and shared (same operation, same sources) as they
// are emitted, so loop counters become constants and loops unroll exactly.
#include "lower.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

namespace hlsl {

namespace {

const int kMaxIterations = 1024;
const int kMaxTotalIterations = 65536;  // over all loops of a compile, nested ones included
const int kMaxCallDepth = 32;
const size_t kMaxCode = 65536;  // more cannot fit the 32768 instruction slots anyway

struct Comp {
    int v;
    uint8_t c;
    bool neg;
    bool abs;
};

struct Val {
    Type type;
    std::vector<Comp> comps;  // numeric: row by row for matrices
    std::vector<Val> elems;   // struct members or array elements
    int global = -1;          // samplers and uniform arrays: index into Module::globals
};

struct State {
    std::vector<Val> vars;
    Comp ret, brk, cont;  // 1 while the current path still runs
};

Type scalar_type(Base b)
{
    Type t;
    t.base = b;
    return t;
}

Type vec_type(Base b, int n)
{
    Type t;
    t.base = b;
    t.dims = n == 1 ? 0 : 1;
    t.cols = n;
    return t;
}

struct Lower {
    const Program& prog;
    Module& m;
    Diag& diag;
    bool pixel;
    State st;
    Comp branch_pred;
    std::vector<std::vector<std::pair<std::string, int>>> scopes;
    size_t func_base = 1;
    int retval = -1;
    Type ret_type;
    int depth = 0;
    std::vector<int> global_var;  // per prog.globals: variable id of a static, or Module global index
    std::vector<bool> global_is_static;
    std::map<int, Val> uniform_cache;
    std::unordered_map<std::string, int> cse;
    std::vector<bool> may_inf;  // per IR value
    int total_iterations = 0;
    SrcPos pos;

    Lower(const Program& p, Module& mod, Diag& d, bool px) : prog(p), m(mod), diag(d), pixel(px) {}

    // ---- IR emission --------------------------------------------------------

    int add(Inst in)
    {
        in.pos = pos;
        std::string key;
        key.reserve(64);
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
        for (const Src& s : in.parts) {
            key.append((const char*)&s.v, sizeof(int));
            key += (char)s.swz[0];
            key += (char)(s.neg | s.abs << 1);
        }
        bool shareable = in.op != Op::TexKill && in.op != Op::Output;
        if (shareable) {
            auto it = cse.find(key);
            if (it != cse.end())
                return it->second;
        }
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
        for (int k = 0; k < in.width && in.op == Op::Const; k++)
            inf = inf || !std::isfinite(in.c[k]);
        may_inf.push_back(inf);
        if (shareable)
            cse[key] = id;
        return id;
    }

    Comp konst(float f)
    {
        Inst in;
        in.op = Op::Const;
        in.width = 1;
        in.c[0] = f;
        return {add(in), 0, false, false};
    }

    bool const_of(Comp c, float* out)
    {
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
    bool is_const(Comp c, float f)
    {
        float g;
        return const_of(c, &g) && g == f;
    }

    // One source register for a list of components.
    Src src_of(const std::vector<Comp>& cs)
    {
        Src s;
        bool same = true, same_mods = true;
        for (const Comp& c : cs) {
            same = same && c.v == cs[0].v && c.neg == cs[0].neg && c.abs == cs[0].abs;
            same_mods = same_mods && c.neg == cs[0].neg && c.abs == cs[0].abs;
        }
        // Shared modifiers stay on the source, so that the parts can be computed in place.
        if (!same && same_mods && (cs[0].neg || cs[0].abs)) {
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
        for (int k = 0; k < 4; k++)
            s.swz[k] = cs[std::min<size_t>(k, cs.size() - 1)].c;
        return s;
    }

    std::vector<Comp> comps_of(int v, int width)
    {
        std::vector<Comp> r;
        for (int k = 0; k < width; k++)
            r.push_back({v, (uint8_t)k, false, false});
        return r;
    }

    // Emits op over operand component lists (each of `width` or a single
    // component) and returns the result's components, folded when constant.
    std::vector<Comp> emit(Op op, int width, std::vector<std::vector<Comp>> args, int a = 0)
    {
        // Matrices are wider than a register: per-component work goes four at a time.
        // Components read from one register go together, so a column-major matrix is
        // worked on by columns.
        if (width > 4) {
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
                    const Inst mi = m.code[arg[j].v];
                    auto comp = [](const Src& s) { return Comp{s.v, s.swz[0], s.neg, s.abs}; };
                    Comp x = comp(mi.src[0]), y = comp(mi.src[1]);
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
            int need = per_component(op) ? width : op == Op::Dp3 ? 3 : op == Op::Dp4 ? 4 : (int)arg.size();
            while ((int)arg.size() < need)
                arg.push_back(arg.back());
            for (size_t j = 0; j < arg.size() && j < 4; j++)
                all_const = all_const && const_of(arg[j], &cv[k][j]);
            in.src[k] = src_of(arg);
        }
        float out[4];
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

    bool all_const(const std::vector<Comp>& a, float f)
    {
        for (const Comp& c : a)
            if (!is_const(c, f))
                return false;
        return true;
    }
    // Identities: x*1, x*0, x+0, and mad with such a factor or addend.
    bool simplify(Op op, int width, const std::vector<std::vector<Comp>>& args, std::vector<Comp>& out)
    {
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
                if (all_const(x, 0)) {
                    out = op == Op::Mul ? widen(x) : widen(args[2]);
                    return true;
                }
                if (all_const(x, 1)) {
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

    std::vector<Comp> op1(Op op, const std::vector<Comp>& a) { return emit(op, (int)a.size(), {a}); }
    std::vector<Comp> op2(Op op, const std::vector<Comp>& a, const std::vector<Comp>& b)
    {
        return emit(op, (int)std::max(a.size(), b.size()), {a, b});
    }
    std::vector<Comp> op3(Op op, const std::vector<Comp>& a, const std::vector<Comp>& b, const std::vector<Comp>& c)
    {
        return emit(op, (int)std::max({a.size(), b.size(), c.size()}), {a, b, c});
    }
    // Scalar-only instructions run once per component.
    std::vector<Comp> scalar_each(Op op, const std::vector<Comp>& a, const std::vector<Comp>* b = nullptr)
    {
        std::vector<Comp> r;
        for (size_t k = 0; k < a.size(); k++) {
            std::vector<std::vector<Comp>> args{{a[k]}};
            if (b)
                args.push_back({(*b)[std::min(k, b->size() - 1)]});
            r.push_back(emit(op, 1, args)[0]);
        }
        return r;
    }

    static std::vector<Comp> neg(std::vector<Comp> a)
    {
        for (Comp& c : a)
            c.neg = !c.neg;
        return a;
    }
    std::vector<Comp> absv(std::vector<Comp> a)
    {
        if (!pixel)
            return op1(Op::Abs, a);
        for (Comp& c : a) {
            c.abs = true;
            c.neg = false;
        }
        return a;
    }
    std::vector<Comp> ones(size_t n, float f) { return std::vector<Comp>(n, konst(f)); }
    std::vector<Comp> sub(const std::vector<Comp>& a, const std::vector<Comp>& b) { return op2(Op::Add, a, neg(b)); }

    // Comparisons give 1 or 0 per component.
    std::vector<Comp> less(const std::vector<Comp>& a, const std::vector<Comp>& b)
    {
        if (!pixel)
            return op2(Op::Slt, a, b);
        std::vector<Comp> d = sub(a, b);
        return op3(Op::Cmp, d, ones(d.size(), 0), ones(d.size(), 1));
    }
    std::vector<Comp> greater_eq(const std::vector<Comp>& a, const std::vector<Comp>& b)
    {
        if (!pixel)
            return op2(Op::Sge, a, b);
        std::vector<Comp> d = sub(a, b);
        return op3(Op::Cmp, d, ones(d.size(), 1), ones(d.size(), 0));
    }
    std::vector<Comp> equal(const std::vector<Comp>& a, const std::vector<Comp>& b, bool want_equal)
    {
        if (!pixel) {
            std::vector<Comp> ne = op2(Op::Add, op2(Op::Slt, a, b), op2(Op::Slt, b, a));
            return want_equal ? op2(Op::Add, neg(ne), ones(ne.size(), 1)) : ne;
        }
        std::vector<Comp> d = neg(absv(sub(a, b)));
        return op3(Op::Cmp, d, ones(d.size(), want_equal ? 1 : 0), ones(d.size(), want_equal ? 0 : 1));
    }
    // c ? x : y per component, c being 0 or 1.
    std::vector<Comp> select(const std::vector<Comp>& c, const std::vector<Comp>& x, const std::vector<Comp>& y)
    {
        size_t n = std::max({c.size(), x.size(), y.size()});
        std::vector<Comp> r(n);
        bool all_known = true;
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
            bool scalar = true;
            for (const Comp& k : c)
                scalar = scalar && k.v == c[0].v && k.c == c[0].c && k.neg == c[0].neg && k.abs == c[0].abs;
            if (inf && scalar)
                return emit(Op::Select, (int)n, {{c[0]}, x, y});
            return op3(Op::Lrp, c, x, y);
        }
        return op3(Op::Cmp, neg(c), y, x);
    }
    std::vector<Comp> logic_not(const std::vector<Comp>& a) { return op2(Op::Add, neg(a), ones(a.size(), 1)); }
    Comp and1(Comp a, Comp b) { return op2(Op::Mul, {a}, {b})[0]; }

    std::vector<Comp> floor_v(const std::vector<Comp>& a) { return sub(a, op1(Op::Frc, a)); }
    std::vector<Comp> trunc_v(const std::vector<Comp>& a)
    {
        std::vector<Comp> m = absv(a);
        std::vector<Comp> f = floor_v(m);
        return select(less(a, ones(a.size(), 0)), neg(f), f);
    }
    std::vector<Comp> rcp_v(const std::vector<Comp>& a) { return scalar_each(Op::Rcp, a); }
    std::vector<Comp> dot(const std::vector<Comp>& a, const std::vector<Comp>& b)
    {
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

    // ---- errors and types ---------------------------------------------------

    [[noreturn]] void fatal(SrcPos p, int code, const char* msg, const std::string& arg = std::string())
    {
        diag.error(p, code, msg, arg.c_str());
        throw CompileAbort();
    }

    std::string tn(const Type& t) { return type_name(t, prog); }

    Val zero_of(const Type& t)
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
            v.comps.assign(t.comps(), konst(0));
        }
        return v;
    }

    Val numeric(const Type& t, std::vector<Comp> comps)
    {
        Val v;
        v.type = t;
        v.comps = std::move(comps);
        return v;
    }

    std::vector<Comp> to_base(std::vector<Comp> c, Base from, Base to)
    {
        if (from == to || to == Base::Float || (to == Base::Int && from == Base::Bool))
            return c;
        if (to == Base::Bool)
            return equal(c, ones(c.size(), 0), false);
        return trunc_v(c);  // float to int
    }

    // Converts a value to type t; implicit conversions warn on truncation.
    Val convert(const Val& v, const Type& t, SrcPos p, bool explicit_cast)
    {
        if (v.type.same(t))
            return v;
        if (!v.type.numeric() || !t.numeric() || v.type.array || t.array) {
            if (v.type.base == Base::Struct && t.base == Base::Struct && v.type.struct_index == t.struct_index && !v.type.array && !t.array)
                return v;
            diag.error(p, 3017, "cannot convert from '%s' to '%s'", tn(v.type).c_str(), tn(t).c_str());
            return zero_of(t);
        }
        int from_n = v.type.comps(), to_n = t.comps();
        std::vector<Comp> c;
        if (from_n == 1) {
            c.assign(to_n, v.comps[0]);
        } else if (v.type.dims == 2 && t.dims == 2) {
            if (t.rows > v.type.rows || t.cols > v.type.cols) {
                diag.error(p, 3017, "cannot convert from '%s' to '%s'", tn(v.type).c_str(), tn(t).c_str());
                return zero_of(t);
            }
            for (int r = 0; r < t.rows; r++)
                for (int k = 0; k < t.cols; k++)
                    c.push_back(v.comps[r * v.type.cols + k]);
        } else if (to_n <= from_n && (t.dims != 2 || v.type.dims != 1 || to_n == from_n) && (v.type.dims != 2 || t.dims == 0 || to_n == from_n || (t.dims == 1 && explicit_cast))) {
            c.assign(v.comps.begin(), v.comps.begin() + to_n);
        } else {
            diag.error(p, 3017, "cannot implicitly convert from '%s' to '%s'", tn(v.type).c_str(), tn(t).c_str());
            return zero_of(t);
        }
        if (to_n < from_n && !explicit_cast)
            diag.warning(p, 3206, "implicit truncation of vector type");
        return numeric(t, to_base(c, v.type.base, t.base));
    }

    // Result type of a per-component operation on a and b.
    Type arith_type(const Type& a, const Type& b, SrcPos p)
    {
        if (!a.numeric() || !b.numeric() || a.array || b.array) {
            diag.error(p, 3020, "type mismatch between '%s' and '%s'", tn(a).c_str(), tn(b).c_str());
            throw CompileAbort();
        }
        Type t;
        t.base = a.base == Base::Float || b.base == Base::Float ? Base::Float
                 : a.base == Base::Int || b.base == Base::Int   ? Base::Int
                                                                : Base::Bool;
        int an = a.comps(), bn = b.comps();
        if (an == 1) {
            t.dims = b.dims, t.rows = b.rows, t.cols = b.cols;
            if (b.dims == 2) t.row_major = b.row_major;
        } else if (bn == 1) {
            t.dims = a.dims, t.rows = a.rows, t.cols = a.cols;
        } else if (a.dims == 2 && b.dims == 2) {
            t.dims = 2, t.rows = std::min(a.rows, b.rows), t.cols = std::min(a.cols, b.cols);
        } else if (a.dims == 1 && b.dims == 1) {
            t.dims = 1, t.cols = std::min(a.cols, b.cols);
        } else if (an == bn) {
            t.dims = a.dims, t.rows = a.rows, t.cols = a.cols;
        } else {
            diag.error(p, 3020, "type mismatch between '%s' and '%s'", tn(a).c_str(), tn(b).c_str());
            throw CompileAbort();
        }
        return t;
    }

    // ---- variables ----------------------------------------------------------

    int new_var(const std::string& name, Val v)
    {
        st.vars.push_back(std::move(v));
        int id = (int)st.vars.size() - 1;
        scopes.back().push_back({name, id});
        return id;
    }

    int find_local(const std::string& name)
    {
        for (size_t s = scopes.size(); s-- > func_base;)
            for (size_t k = scopes[s].size(); k-- > 0;)
                if (scopes[s][k].first == name)
                    return scopes[s][k].second;
        for (size_t k = 0; k < scopes[0].size(); k++)
            if (scopes[0][k].first == name)
                return scopes[0][k].second;
        return -1;
    }

    int find_global(const std::string& name)
    {
        for (size_t g = prog.globals.size(); g-- > 0;)
            if (prog.globals[g].name == name)
                return (int)g;
        return -1;
    }

    // Registers a type spans in the constant file.
    int reg_count(const Type& t)
    {
        if (t.array)
            return t.array * reg_count(t.element());
        if (t.base == Base::Struct) {
            int n = 0;
            for (const VarDecl& mem : prog.structs[t.struct_index].members)
                n += reg_count(mem.type);
            return n;
        }
        if (t.base == Base::Sampler)
            return 1;
        if (t.dims == 2)
            return t.row_major ? t.rows : t.cols;
        return 1;
    }

    Comp ureg(int g, int reg, int comp)
    {
        Inst in;
        in.op = Op::Uniform;
        in.a = g;
        in.b = reg;
        return {add(in), (uint8_t)comp, false, false};
    }

    Val uniform_val(int g, const Type& t, int base)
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
                v.elems.push_back(uniform_val(g, mem.type, off));
                off += reg_count(mem.type);
            }
        } else if (t.dims == 2) {
            for (int r = 0; r < t.rows; r++)
                for (int c = 0; c < t.cols; c++)
                    v.comps.push_back(t.row_major ? ureg(g, base + r, c) : ureg(g, base + c, r));
        } else if (t.numeric()) {
            for (int c = 0; c < t.comps(); c++)
                v.comps.push_back(ureg(g, base, c));
        }
        return v;
    }

    Val var_val(const Expr* e)
    {
        int id = find_local(e->name);
        if (id >= 0)
            return st.vars[id];
        int g = find_global(e->name);
        if (g < 0)
            fatal(e->pos, 3004, "undeclared identifier '%s'", e->name);
        if (global_is_static[g])
            return st.vars[global_var[g]];
        int mg = global_var[g];
        auto it = uniform_cache.find(mg);
        if (it != uniform_cache.end())
            return it->second;
        Val v;
        if (m.globals[mg].type.base == Base::Sampler) {
            v.type = m.globals[mg].type;
            v.global = mg;
        } else {
            v = uniform_val(mg, m.globals[mg].type, 0);
        }
        uniform_cache[mg] = v;
        return v;
    }

    // ---- flags --------------------------------------------------------------

    bool dead()
    {
        return is_const(st.ret, 0) || is_const(st.brk, 0) || is_const(st.cont, 0);
    }
    Comp alive() { return and1(and1(st.ret, st.brk), st.cont); }
    Comp exec_pred() { return and1(alive(), branch_pred); }

    // Stores under the current flags: where the path no longer runs, the old value stays.
    void store_comps(std::vector<Comp>& dst, const std::vector<Comp>& src)
    {
        Comp a = alive();
        if (is_const(a, 1)) {
            dst = src;
            return;
        }
        dst = select({a}, src, dst);
    }
    void store_val(Val& dst, const Val& src)
    {
        if (!dst.comps.empty() || dst.elems.empty()) {
            store_comps(dst.comps, src.comps);
            return;
        }
        for (size_t k = 0; k < dst.elems.size() && k < src.elems.size(); k++)
            store_val(dst.elems[k], src.elems[k]);
    }

    // ---- l-values -----------------------------------------------------------

    // Storage of an assignable expression, with the selected component indices.
    struct LRef {
        Val* val = nullptr;
        std::vector<int> sel;  // empty: the whole value
        Type type;
    };

    LRef lref(const Expr* e)
    {
        switch (e->kind) {
        case ExprKind::Var: {
            int id = find_local(e->name);
            if (id < 0) {
                int g = find_global(e->name);
                if (g >= 0 && global_is_static[g] && !prog.globals[g].is_const)
                    id = global_var[g];
            }
            if (id < 0) {
                if (find_global(e->name) >= 0)
                    fatal(e->pos, 3025, "global variables are implicitly constant, enable compatibility mode to allow modification");
                fatal(e->pos, 3004, "undeclared identifier '%s'", e->name);
            }
            LRef r;
            r.val = &st.vars[id];
            r.type = r.val->type;
            return r;
        }
        case ExprKind::Member: {
            LRef base = lref(e->args[0].get());
            if (base.type.base == Base::Struct && base.sel.empty() && !base.type.array) {
                const StructDef& sd = prog.structs[base.type.struct_index];
                for (size_t k = 0; k < sd.members.size(); k++)
                    if (sd.members[k].name == e->name) {
                        LRef r;
                        r.val = &base.val->elems[k];
                        r.type = sd.members[k].type;
                        return r;
                    }
                fatal(e->pos, 3018, "invalid subscript '%s'", e->name);
            }
            std::vector<int> idx = swizzle(base.type, e->name, e->pos);
            std::vector<int> seen;
            for (int i : idx) {
                for (int s : seen)
                    if (s == i)
                        fatal(e->pos, 3025, "l-value specifies const object or repeats a component");
                seen.push_back(i);
            }
            LRef r;
            r.val = base.val;
            for (int i : idx)
                r.sel.push_back(base.sel.empty() ? i : base.sel[i]);
            r.type = vec_type(base.type.base, (int)idx.size());
            return r;
        }
        case ExprKind::Index: {
            LRef base = lref(e->args[0].get());
            int k = const_index(e->args[1].get(), base.type);
            if (base.type.array && base.sel.empty()) {
                LRef r;
                r.val = &base.val->elems[k];
                r.type = base.type.element();
                return r;
            }
            LRef r;
            r.val = base.val;
            if (base.type.dims == 2) {
                for (int c = 0; c < base.type.cols; c++)
                    r.sel.push_back(k * base.type.cols + c);
                r.type = vec_type(base.type.base, base.type.cols);
            } else {
                r.sel.push_back(base.sel.empty() ? k : base.sel[k]);
                r.type = scalar_type(base.type.base);
            }
            return r;
        }
        default:
            fatal(e->pos, 3025, "l-value specifies const object");
        }
    }

    int const_index(const Expr* ie, const Type& t)
    {
        Val iv = expr(ie);
        float f;
        int limit = t.array ? t.array : t.dims == 2 ? t.rows : t.cols;
        if (iv.comps.size() != 1 || !const_of(iv.comps[0], &f))
            fatal(ie->pos, 3500, "array reference cannot be used as an l-value; not natively addressable");
        if (!(f >= 0 && f < limit))
            fatal(ie->pos, 3504, "array index out of bounds");
        return (int)f;
    }

    void assign_to(const Expr* lhs, const Val& rhs_in, SrcPos p)
    {
        LRef r = lref(lhs);
        Val rhs = convert(rhs_in, r.type, p, false);
        if (r.sel.empty()) {
            store_val(*r.val, rhs);
            return;
        }
        std::vector<Comp> cur;
        for (int i : r.sel)
            cur.push_back(r.val->comps[i]);
        store_comps(cur, rhs.comps);
        for (size_t k = 0; k < r.sel.size(); k++)
            r.val->comps[r.sel[k]] = cur[k];
    }

    // Component indices of a swizzle or matrix member such as _m01_m11 or _12.
    std::vector<int> swizzle(const Type& t, const std::string& s, SrcPos p)
    {
        std::vector<int> r;
        if (!t.numeric() || t.array)
            fatal(p, 3018, "invalid subscript '%s'", s);
        if (t.dims == 2) {
            size_t k = 0;
            while (k < s.size()) {
                int row, col;
                if (s[k] != '_')
                    fatal(p, 3018, "invalid subscript '%s'", s);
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

    // ---- expressions --------------------------------------------------------

    Val expr(const Expr* e)
    {
        pos = e->pos;
        switch (e->kind) {
        case ExprKind::Lit: {
            Base b = e->name == "bool" ? Base::Bool : e->float_lit ? Base::Float : Base::Int;
            return numeric(scalar_type(b), {konst((float)e->value)});
        }
        case ExprKind::Var:
            return var_val(e);
        case ExprKind::Unary:
            return unary(e);
        case ExprKind::Postfix: {
            Val old = expr(e->args[0].get());
            Val one = numeric(scalar_type(Base::Int), {konst(1)});
            assign_to(e->args[0].get(), arith(e->name == "++" ? "+" : "-", old, one, e->pos), e->pos);
            return old;
        }
        case ExprKind::Binary: {
            Val a = expr(e->args[0].get());
            Val b = expr(e->args[1].get());
            return arith(e->name, a, b, e->pos);
        }
        case ExprKind::Assign: {
            Val rhs = expr(e->args[1].get());
            if (e->name != "=") {
                Val cur = expr(e->args[0].get());
                rhs = arith(e->name.substr(0, 1), cur, rhs, e->pos);
            }
            assign_to(e->args[0].get(), rhs, e->pos);
            return expr(e->args[0].get());
        }
        case ExprKind::Cond: {
            Val c = expr(e->args[0].get());
            Val x = expr(e->args[1].get());
            Val y = expr(e->args[2].get());
            Type t = arith_type(x.type, y.type, e->pos);
            x = convert(x, t, e->pos, false);
            y = convert(y, t, e->pos, false);
            Type ct = t;
            ct.base = Base::Bool;
            if (c.type.comps() != 1 && c.type.comps() != t.comps())
                fatal(e->pos, 3020, "type mismatch in conditional expression");
            c = convert(c, c.type.comps() == 1 ? scalar_type(Base::Bool) : ct, e->pos, false);
            return numeric(t, select(c.comps, x.comps, y.comps));
        }
        case ExprKind::Call:
            return call(e);
        case ExprKind::Ctor:
            return construct(e->type, e);
        case ExprKind::Member: {
            Val base = expr(e->args[0].get());
            if (base.type.base == Base::Struct && !base.type.array) {
                const StructDef& sd = prog.structs[base.type.struct_index];
                for (size_t k = 0; k < sd.members.size(); k++)
                    if (sd.members[k].name == e->name)
                        return base.elems[k];
                fatal(e->pos, 3018, "invalid subscript '%s'", e->name);
            }
            std::vector<int> idx = swizzle(base.type, e->name, e->pos);
            std::vector<Comp> c;
            for (int i : idx)
                c.push_back(base.comps[i]);
            return numeric(vec_type(base.type.base, (int)c.size()), c);
        }
        case ExprKind::Index:
            return index(e);
        case ExprKind::Cast: {
            Val v = expr(e->args[0].get());
            if (v.type.numeric() && e->type.numeric() && v.type.comps() > 1 && e->type.comps() > v.type.comps())
                fatal(e->pos, 3017, "cannot convert from '%s'", tn(v.type) + "' to '" + tn(e->type));
            return convert(v, e->type, e->pos, true);
        }
        case ExprKind::Comma:
            expr(e->args[0].get());
            return expr(e->args[1].get());
        case ExprKind::InitList:
            fatal(e->pos, 3000, "syntax error: unexpected initializer list");
        }
        fatal(e->pos, 3000, "bad expression");
    }

    Val unary(const Expr* e)
    {
        const std::string& op = e->name;
        if (op == "++" || op == "--") {
            Val old = expr(e->args[0].get());
            Val one = numeric(scalar_type(Base::Int), {konst(1)});
            assign_to(e->args[0].get(), arith(op == "++" ? "+" : "-", old, one, e->pos), e->pos);
            return expr(e->args[0].get());
        }
        Val a = expr(e->args[0].get());
        if (!a.type.numeric() || a.type.array)
            fatal(e->pos, 3022, "scalar, vector, or matrix expected");
        if (op == "-") {
            Type t = a.type;
            if (t.base == Base::Bool)
                t.base = Base::Int;
            return numeric(t, neg(a.comps));
        }
        if (op == "!") {
            Type t = a.type;
            t.base = Base::Bool;
            return numeric(t, logic_not(convert(a, t, e->pos, true).comps));
        }
        if (op == "~")
            fatal(e->pos, 3082, "int or unsigned int type required");
        return a;
    }

    Val arith(const std::string& op, Val a, Val b, SrcPos p)
    {
        Type t = arith_type(a.type, b.type, p);
        bool logic = op == "&&" || op == "||";
        bool compare = op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=";
        Type ot = t;
        if (logic)
            ot.base = Base::Bool;
        Val x = convert(a, ot, p, false), y = convert(b, ot, p, false);
        const std::vector<Comp>& xc = x.comps;
        const std::vector<Comp>& yc = y.comps;
        Type rt = t;
        if (compare || logic)
            rt.base = Base::Bool;
        if (op == "+") return numeric(rt, op2(Op::Add, xc, yc));
        if (op == "-") return numeric(rt, sub(xc, yc));
        if (op == "*") return numeric(rt, op2(Op::Mul, xc, yc));
        if (op == "/") {
            std::vector<Comp> q = op2(Op::Mul, xc, rcp_v(yc));
            return numeric(rt, t.base == Base::Int ? trunc_v(q) : q);
        }
        if (op == "%") return numeric(rt, fmod_v(xc, yc));
        if (op == "<") return numeric(rt, less(xc, yc));
        if (op == ">") return numeric(rt, less(yc, xc));
        if (op == "<=") return numeric(rt, greater_eq(yc, xc));
        if (op == ">=") return numeric(rt, greater_eq(xc, yc));
        if (op == "==") return numeric(rt, equal(xc, yc, true));
        if (op == "!=") return numeric(rt, equal(xc, yc, false));
        if (op == "&&") return numeric(rt, op2(Op::Mul, xc, yc));
        if (op == "||") return numeric(rt, op2(Op::Max, xc, yc));
        // Bit operations only on constant integers.
        std::vector<Comp> r;
        for (size_t k = 0; k < xc.size(); k++) {
            float fa, fb;
            if (t.base == Base::Float || !const_of(xc[k], &fa) || !const_of(yc[k], &fb) || !(fabsf(fa) < 2147483648.0f) ||
                !(fabsf(fb) < 2147483648.0f))
                fatal(p, 3082, "int or unsigned int type required");
            long long ia = (long long)fa, ib = (long long)fb, v = 0;
            if (op == "&") v = ia & ib;
            else if (op == "|") v = ia | ib;
            else if (op == "^") v = ia ^ ib;
            else if (op == "<<") v = ib >= 0 && ib < 32 ? ia << ib : 0;
            else if (op == ">>") v = ib >= 0 && ib < 32 ? ia >> ib : 0;
            else fatal(p, 3000, "unsupported operator '%s'", op);
            r.push_back(konst((float)v));
        }
        return numeric(rt, r);
    }

    std::vector<Comp> fmod_v(const std::vector<Comp>& a, const std::vector<Comp>& b)
    {
        std::vector<Comp> d = op2(Op::Mul, a, rcp_v(b));
        std::vector<Comp> f = op1(Op::Frc, absv(d));
        std::vector<Comp> sf = select(greater_eq(d, ones(d.size(), 0)), f, neg(f));
        return op2(Op::Mul, sf, b);
    }

    Val index(const Expr* e)
    {
        Val base = expr(e->args[0].get());
        Val iv = expr(e->args[1].get());
        const Type& t = base.type;
        if (!iv.type.numeric() || iv.comps.size() != 1)
            fatal(e->args[1]->pos, 3120, "invalid type for index - index must be a scalar");
        float f;
        int limit = t.array ? t.array : t.dims == 2 ? t.rows : t.dims == 1 ? t.cols : 0;
        if (limit == 0)
            fatal(e->pos, 3121, "array, matrix, vector, or indexable object type expected in index expression");
        if (const_of(iv.comps[0], &f)) {
            if (!(f >= 0 && f < limit))
                fatal(e->args[1]->pos, 3504, "array index out of bounds");
            return element(base, (int)f);
        }
        std::vector<Comp> idx = trunc_if_float(iv);
        // A uniform array of vectors in a vertex shader: relative addressing.
        if (!pixel && t.array && base.global >= 0 && t.element().numeric() && m.globals[base.global].type.array) {
            Type et = t.element();
            int regs = reg_count(et);
            std::vector<Comp> scaled = op2(Op::Mul, idx, {konst((float)regs)});
            std::vector<std::vector<Comp>> reg_comps;
            for (int r = 0; r < regs; r++) {
                Inst in;
                in.op = Op::UniformRel;
                in.a = base.global;
                in.b = r;
                in.nsrc = 1;
                in.src[0] = src_of(scaled);
                reg_comps.push_back(comps_of(add(in), 4));
            }
            std::vector<Comp> c;
            if (et.dims == 2) {
                for (int r = 0; r < et.rows; r++)
                    for (int k = 0; k < et.cols; k++)
                        c.push_back(et.row_major ? reg_comps[r][k] : reg_comps[k][r]);
            } else {
                c = reg_comps[0];
                c.resize(et.comps());
            }
            return numeric(et, c);
        }
        // Otherwise a chain of selects over all elements.
        Val r = element(base, 0);
        for (int k = 1; k < limit; k++) {
            Val ek = element(base, k);
            std::vector<Comp> c = equal(idx, {konst((float)k)}, true);
            r = select_val(c[0], ek, r);
        }
        return r;
    }

    std::vector<Comp> trunc_if_float(const Val& v) { return v.type.base == Base::Float ? trunc_v(v.comps) : v.comps; }

    Val select_val(Comp c, const Val& x, const Val& y)
    {
        Val r = y;
        if (x.comps.size() != y.comps.size() || x.elems.size() != y.elems.size())
            return r;
        if (!x.comps.empty())
            r.comps = select({c}, x.comps, y.comps);
        for (size_t k = 0; k < r.elems.size(); k++)
            r.elems[k] = select_val(c, x.elems[k], y.elems[k]);
        return r;
    }

    Val element(const Val& base, int k)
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
    void flatten(const Val& v, std::vector<Comp>& out, SrcPos p)
    {
        if (!v.comps.empty() || (v.elems.empty() && v.type.numeric())) {
            out.insert(out.end(), v.comps.begin(), v.comps.end());
            return;
        }
        if (v.type.base == Base::Sampler)
            fatal(p, 3017, "cannot convert from sampler");
        for (const Val& el : v.elems)
            flatten(el, out, p);
    }

    Val construct(const Type& t, const Expr* e)
    {
        std::vector<Comp> c;
        for (const ExprP& a : e->args) {
            Val v = expr(a.get());
            if (!v.type.numeric() && v.type.base != Base::Struct)
                fatal(a->pos, 3017, "cannot convert from '%s'", tn(v.type));
            Type vt = v.type;
            std::vector<Comp> part;
            flatten(v, part, a->pos);
            if (vt.numeric() && !vt.array)
                part = to_base(part, vt.base, t.base);
            c.insert(c.end(), part.begin(), part.end());
        }
        if (!t.numeric())
            fatal(e->pos, 3037, "constructors only defined for numeric base types");
        if (c.size() == 1 && t.comps() > 1)
            c.assign(t.comps(), c[0]);
        if ((int)c.size() != t.comps())
            fatal(e->pos, 3014, "incorrect number of arguments to numeric-type constructor");
        return numeric(t, c);
    }

    void flatten_list(const Expr* e, std::vector<Comp>& c)
    {
        for (const ExprP& a : e->args) {
            if (a->kind == ExprKind::InitList) {
                flatten_list(a.get(), c);
                continue;
            }
            Val v = expr(a.get());
            flatten(v, c, a->pos);
        }
    }

    Val init_val(Type t, const Expr* e)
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

    size_t flat_count(const Type& t)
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

    Val fill(const Type& t, const std::vector<Comp>& c, size_t& at, SrcPos p)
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
        if (at + t.comps() > c.size())
            fatal(p, 3067, "too few initializers");
        v.comps.assign(c.begin() + at, c.begin() + at + t.comps());
        at += t.comps();
        return v;
    }

    // ---- calls --------------------------------------------------------------

    Val call(const Expr* e)
    {
        std::vector<const Function*> cands;
        for (const Function& f : prog.funcs)
            if (f.name == e->name && f.params.size() == e->args.size() && f.body)
                cands.push_back(&f);
        if (cands.empty()) {
            bool known = false;
            for (const Function& f : prog.funcs)
                known = known || f.name == e->name;
            if (known)
                fatal(e->pos, 3013, "'%s': no matching function for call", e->name);
            return intrinsic(e);
        }
        std::vector<Val> args;
        for (size_t k = 0; k < e->args.size(); k++)
            args.push_back(cands[0]->params[k].dir == ParamDir::Out ? Val() : expr(e->args[k].get()));
        const Function* best = cands[0];
        int best_score = -1;
        for (const Function* f : cands) {
            int score = 0;
            for (size_t k = 0; k < args.size(); k++)
                if (f->params[k].dir == ParamDir::Out || args[k].type.same(f->params[k].type))
                    score++;
            if (score > best_score) {
                best_score = score;
                best = f;
            }
        }
        return inline_call(*best, e, args);
    }

    Val inline_call(const Function& f, const Expr* e, std::vector<Val>& args)
    {
        if (depth >= kMaxCallDepth)
            fatal(e->pos, 3500, "'%s': recursive functions are not allowed", f.name);
        for (size_t k = 0; k < args.size(); k++) {
            if (f.params[k].dir == ParamDir::Out)
                args[k] = zero_of(f.params[k].type);
            else
                args[k] = convert(args[k], f.params[k].type, e->args[k]->pos, false);
        }
        depth++;
        std::vector<std::vector<std::pair<std::string, int>>> saved_scopes;
        size_t saved_base = func_base;
        saved_scopes.assign(scopes.begin() + 1, scopes.end());
        scopes.resize(1);
        scopes.emplace_back();
        func_base = 1;
        std::vector<int> ids;
        size_t var_base = st.vars.size();
        for (size_t k = 0; k < args.size(); k++)
            ids.push_back(new_var(f.params[k].name, args[k]));
        int saved_ret = retval;
        Type saved_type = ret_type;
        Comp saved_flags[3] = {st.ret, st.brk, st.cont};
        Comp saved_pred = branch_pred;
        branch_pred = exec_pred();
        retval = new_var("", zero_of(f.ret));
        ret_type = f.ret;
        st.ret = st.brk = st.cont = konst(1);
        stmt(f.body.get());
        Val result = st.vars[retval];
        std::vector<Val> outs;
        for (size_t k = 0; k < args.size(); k++)
            outs.push_back(st.vars[ids[k]]);
        st.vars.resize(var_base);
        retval = saved_ret;
        ret_type = saved_type;
        st.ret = saved_flags[0], st.brk = saved_flags[1], st.cont = saved_flags[2];
        branch_pred = saved_pred;
        scopes.resize(1);
        scopes.insert(scopes.end(), saved_scopes.begin(), saved_scopes.end());
        func_base = saved_base;
        depth--;
        for (size_t k = 0; k < args.size(); k++)
            if (f.params[k].dir != ParamDir::In)
                assign_to(e->args[k].get(), outs[k], e->args[k]->pos);
        return result;
    }

    // ---- matrices -----------------------------------------------------------

    std::vector<Comp> column(const Val& mtx, int c)
    {
        std::vector<Comp> r;
        for (int k = 0; k < mtx.type.rows; k++)
            r.push_back(mtx.comps[k * mtx.type.cols + c]);
        return r;
    }
    std::vector<Comp> row(const Val& mtx, int k)
    {
        return std::vector<Comp>(mtx.comps.begin() + k * mtx.type.cols, mtx.comps.begin() + (k + 1) * mtx.type.cols);
    }
    bool one_register(const std::vector<Comp>& c)
    {
        for (const Comp& k : c)
            if (k.v != c[0].v || k.neg || k.abs)
                return false;
        return true;
    }
    // sum over k of s[k] * vecs[k], as mul then mads.
    std::vector<Comp> mad_chain(const std::vector<Comp>& s, const std::vector<std::vector<Comp>>& vecs)
    {
        std::vector<Comp> acc = op2(Op::Mul, {s[0]}, vecs[0]);
        for (size_t k = 1; k < vecs.size(); k++)
            acc = op3(Op::Mad, {s[k]}, vecs[k], acc);
        return acc;
    }

    Val mul(const Val& a, const Val& b, SrcPos p)
    {
        const Type &ta = a.type, &tb = b.type;
        if (ta.comps() == 1 || tb.comps() == 1)
            return arith("*", a, b, p);
        Type rt;
        rt.base = ta.base == Base::Float || tb.base == Base::Float ? Base::Float : ta.base;
        if (ta.dims == 1 && tb.dims == 1) {
            if (ta.cols != tb.cols)
                diag.warning(p, 3206, "implicit truncation of vector type");
            return numeric(scalar_type(rt.base), dot(a.comps, b.comps));
        }
        if (ta.dims == 1 && tb.dims == 2) {  // row vector times matrix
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
            if (cols_direct || n > 4) {
                for (int c = 0; c < tb.cols; c++) {
                    std::vector<Comp> col = column(b, c);
                    col.resize(n);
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
            Val rv = numeric(vec_type(rt.base, ta.cols), row(a, k));
            Val pr = mul(rv, b, p);
            r.insert(r.end(), pr.comps.begin(), pr.comps.end());
        }
        return numeric(mt, r);
    }

    // ---- intrinsics ---------------------------------------------------------

    Val float_val(const Val& v, SrcPos p)
    {
        if (!v.type.numeric() || v.type.array)
            fatal(p, 3017, "cannot convert from '%s' to a numeric type", tn(v.type));
        Type t = v.type;
        t.base = Base::Float;
        return convert(v, t, p, true);
    }

    std::vector<Comp> sincos_of(Comp x, bool want_sin)
    {
        float f;
        if (const_of(x, &f))
            return {konst(want_sin ? sinf(f) : cosf(f))};
        // Bring x into [-pi, pi]: frac(x / 2pi + 0.5) * 2pi - pi.
        const float two_pi = 6.28318530718f;
        std::vector<Comp> t = op3(Op::Mad, {x}, {konst(1.0f / two_pi)}, {konst(0.5f)});
        t = op1(Op::Frc, t);
        t = op3(Op::Mad, t, {konst(two_pi)}, {konst(-3.14159265359f)});
        std::vector<Comp> sc = emit(Op::SinCos, 2, {t});
        Comp r = sc[0];
        r.c = want_sin ? 1 : 0;
        return {r};
    }

    Val intrinsic(const Expr* e)
    {
        const std::string& n = e->name;
        SrcPos p = e->pos;
        std::vector<Val> a;
        auto need = [&](size_t count) {
            if (e->args.size() != count)
                fatal(p, 3013, "'%s': no matching intrinsic function for these arguments", n);
        };
        bool has_out = n == "sincos";  // its last two arguments are outputs
        for (size_t k = 0; k < e->args.size(); k++)
            if (!(has_out && k > 0))
                a.push_back(expr(e->args[k].get()));
        auto fv = [&](int k) { return float_val(a[k], p); };
        // Two or three operands brought to one shape.
        auto common = [&](size_t count) {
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
            std::vector<Comp> t = op2(Op::Mul, sw(x.comps, 2, 0, 1), sw(y.comps, 1, 2, 0));
            return numeric(t3, op3(Op::Mad, sw(x.comps, 1, 2, 0), sw(y.comps, 2, 0, 1), neg(t)));
        }
        if (n == "normalize") {
            need(1);
            Val v = fv(0);
            if (v.type.dims == 1 && v.type.cols == 3)
                return numeric(v.type, emit(Op::Nrm, 3, {v.comps}));
            std::vector<Comp> d = dot(v.comps, v.comps);
            return numeric(v.type, op2(Op::Mul, v.comps, emit(Op::Rsq, 1, {d})));
        }
        if (n == "length" || n == "distance") {
            need(n == "length" ? 1 : 2);
            std::vector<Comp> v = n == "length" ? fv(0).comps : [&] { std::vector<Val> c = common(2); return sub(c[0].comps, c[1].comps); }();
            if (v.size() == 1)
                return numeric(scalar_type(Base::Float), absv(v));
            std::vector<Comp> d = dot(v, v);
            return numeric(scalar_type(Base::Float), emit(Op::Rcp, 1, {emit(Op::Rsq, 1, {d})}));
        }
        if (n == "lerp") {
            need(3);
            std::vector<Val> v = common(3);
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
            return numeric(v[0].type, op2(Op::Min, op2(Op::Max, v[0].comps, v[1].comps), v[2].comps));
        }
        if (n == "min" || n == "max") {
            need(2);
            std::vector<Val> v = common(2);
            return numeric(v[0].type, op2(n == "min" ? Op::Min : Op::Max, v[0].comps, v[1].comps));
        }
        if (n == "abs") {
            need(1);
            return numeric(a[0].type, absv(fv(0).comps));
        }
        if (n == "sign") {
            need(1);
            Val v = fv(0);
            std::vector<Comp> z = ones(v.comps.size(), 0);
            return numeric(v.type, sub(less(z, v.comps), less(v.comps, z)));
        }
        if (n == "frac" || n == "floor" || n == "ceil") {
            need(1);
            Val v = fv(0);
            if (n == "frac")
                return numeric(v.type, op1(Op::Frc, v.comps));
            if (n == "floor")
                return numeric(v.type, floor_v(v.comps));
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
            return numeric(v[0].type, greater_eq(v[1].comps, v[0].comps));
        }
        if (n == "smoothstep") {
            need(3);
            std::vector<Val> v = common(3);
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
            if (n == "exp")
                return numeric(v.type, scalar_each(Op::Exp, op2(Op::Mul, v.comps, ones(v.comps.size(), 1.44269504f))));
            if (n == "exp2")
                return numeric(v.type, scalar_each(Op::Exp, v.comps));
            std::vector<Comp> l = scalar_each(Op::Log, v.comps);
            if (n == "log2")
                return numeric(v.type, l);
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
            std::vector<Comp> x = n == "atan" ? ones(y.size(), 1) : v[1].comps;
            return numeric(v[0].type, atan2_v(y, x));
        }
        if (n == "acos" || n == "asin") {
            need(1);
            Val v = fv(0);
            std::vector<Comp> r = acos_v(v.comps);
            if (n == "asin")
                r = op2(Op::Add, neg(r), ones(r.size(), 1.5707963f));
            return numeric(v.type, r);
        }
        if (n == "reflect") {
            need(2);
            std::vector<Val> v = common(2);
            std::vector<Comp> d = dot(v[1].comps, v[0].comps);
            std::vector<Comp> d2 = op2(Op::Add, d, d);
            return numeric(v[0].type, op3(Op::Mad, neg(d2), v[1].comps, v[0].comps));
        }
        if (n == "any" || n == "all") {
            need(1);
            Val v = fv(0);
            std::vector<Comp> nz = equal(v.comps, ones(v.comps.size(), 0), false);
            Comp r = nz[0];
            for (size_t k = 1; k < nz.size(); k++)
                r = op2(n == "any" ? Op::Max : Op::Mul, {r}, {nz[k]})[0];
            return numeric(scalar_type(Base::Bool), {r});
        }
        if (n == "ddx" || n == "ddy" || n == "fwidth") {
            need(1);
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
        if (n.compare(0, 3, "tex") == 0)
            return texture(e, a);
        fatal(p, 3004, "undeclared identifier '%s'", n);
    }

    // Polynomial arc tangent of y/x over the full circle (error about 1e-5).
    std::vector<Comp> atan2_v(const std::vector<Comp>& y, const std::vector<Comp>& x)
    {
        size_t n = y.size();
        std::vector<Comp> ax = absv(x), ay = absv(y);
        std::vector<Comp> t = op2(Op::Mul, op2(Op::Min, ax, ay), rcp_v(op2(Op::Max, ax, ay)));
        std::vector<Comp> s = op2(Op::Mul, t, t);
        std::vector<Comp> p = op3(Op::Mad, s, ones(n, -0.0464964749f), ones(n, 0.15931422f));
        p = op3(Op::Mad, p, s, ones(n, -0.327622764f));
        std::vector<Comp> r = op3(Op::Mad, op2(Op::Mul, p, s), t, t);
        r = select(less(ax, ay), op2(Op::Add, neg(r), ones(n, 1.5707963f)), r);
        r = select(less(x, ones(n, 0)), op2(Op::Add, neg(r), ones(n, 3.14159265f)), r);
        return select(less(y, ones(n, 0)), neg(r), r);
    }

    // Polynomial arc cosine (error about 7e-5).
    std::vector<Comp> acos_v(const std::vector<Comp>& x)
    {
        size_t n = x.size();
        std::vector<Comp> a = absv(x);
        std::vector<Comp> p = op3(Op::Mad, a, ones(n, -0.0187293f), ones(n, 0.0742610f));
        p = op3(Op::Mad, p, a, ones(n, -0.2121144f));
        p = op3(Op::Mad, p, a, ones(n, 1.5707288f));
        std::vector<Comp> root = rcp_v(scalar_each(Op::Rsq, op2(Op::Add, neg(a), ones(n, 1))));
        std::vector<Comp> r = op2(Op::Mul, p, root);
        return select(less(x, ones(n, 0)), op2(Op::Add, neg(r), ones(n, 3.14159265f)), r);
    }

    void kill(std::vector<Comp> c)
    {
        Comp pr = exec_pred();
        if (!is_const(pr, 1))
            c = select({pr}, c, ones(c.size(), 0));
        while (c.size() < 4)
            c.push_back(c.back());
        c.resize(4);
        Inst in;
        in.op = Op::TexKill;
        in.width = 0;
        in.nsrc = 1;
        in.src[0] = src_of(c);
        add(in);
    }

    Val texture(const Expr* e, std::vector<Val>& a)
    {
        const std::string& n = e->name;
        SrcPos p = e->pos;
        Op op;
        int coords;
        if (n == "tex2D") op = Op::Tex, coords = 2;
        else if (n == "tex2Dlod") op = Op::TexLod, coords = 4;
        else if (n == "tex2Dproj") op = Op::TexProj, coords = 4;
        else if (n == "tex2Dbias") op = Op::TexBias, coords = 4;
        else if (n == "tex3D" || n == "texCUBE") op = Op::Tex, coords = 3;
        else if (n == "tex3Dlod" || n == "texCUBElod") op = Op::TexLod, coords = 4;
        else fatal(p, 3004, "undeclared identifier '%s'", n);
        if (a.size() != 2)
            fatal(p, 3013, "'%s': no matching 2 parameter intrinsic function", n);
        if (a[0].type.base != Base::Sampler || a[0].global < 0)
            fatal(e->args[0]->pos, 3013, "'%s': the first argument must be a sampler", n);
        Val uv = float_val(a[1], p);
        if ((int)uv.comps.size() < coords)
            fatal(e->args[1]->pos, 3017, "'%s': not enough texture coordinate components", n);
        if ((int)uv.comps.size() > coords)
            diag.warning(e->args[1]->pos, 3206, "implicit truncation of vector type");
        std::vector<Comp> c(uv.comps.begin(), uv.comps.begin() + coords);
        if (!pixel && op != Op::TexLod)
            fatal(p, 4532, "cannot map expression to vs_3_0 instruction set");
        while (c.size() < 4)
            c.push_back(c.back());
        return numeric(vec_type(Base::Float, 4), emit(op, 4, {c}, a[0].global));
    }

    // ---- statements ---------------------------------------------------------

    Comp cond_scalar(const Expr* e)
    {
        Val c = expr(e);
        if (!c.type.numeric() || c.type.comps() != 1)
            fatal(e->pos, 3019, "if statement conditional expressions must evaluate to a scalar");
        return convert(c, scalar_type(Base::Bool), e->pos, true).comps[0];
    }

    void merge(const State& then_st, Comp c)
    {
        if (st.vars.size() < then_st.vars.size())
            st.vars.resize(then_st.vars.size());
        for (size_t k = 0; k < then_st.vars.size(); k++)
            st.vars[k] = select_val(c, then_st.vars[k], st.vars[k]);
        st.ret = select({c}, {then_st.ret}, {st.ret})[0];
        st.brk = select({c}, {then_st.brk}, {st.brk})[0];
        st.cont = select({c}, {then_st.cont}, {st.cont})[0];
    }

    static bool same_val(const Val& a, const Val& b)
    {
        if (a.comps.size() != b.comps.size() || a.elems.size() != b.elems.size())
            return false;
        for (size_t k = 0; k < a.comps.size(); k++) {
            const Comp &x = a.comps[k], &y = b.comps[k];
            if (x.v != y.v || x.c != y.c || x.neg != y.neg || x.abs != y.abs)
                return false;
        }
        for (size_t k = 0; k < a.elems.size(); k++)
            if (!same_val(a.elems[k], b.elems[k]))
                return false;
        return true;
    }

    // The step of a loop runs for every path, so that its counter stays a constant
    // and the loop unrolls; what a path that has left the loop sees afterwards is
    // kept in `real`.
    void step(const Expr* e, std::map<int, Val>& real)
    {
        Comp a = alive();
        if (is_const(a, 1)) {
            expr(e);
            return;
        }
        std::vector<Val> pre = st.vars;
        Comp saved_ret = st.ret, saved_brk = st.brk;
        st.ret = st.brk = konst(1);
        expr(e);
        st.ret = saved_ret;
        st.brk = saved_brk;
        for (size_t id = 0; id < pre.size(); id++) {
            if (same_val(pre[id], st.vars[id]))
                continue;
            auto it = real.find((int)id);
            const Val& old = it != real.end() ? it->second : pre[id];
            real[(int)id] = select_val(a, st.vars[id], old);
        }
    }

    // Variables of a scope are dropped with it, so unrolled bodies do not pile them up.
    void loop(const Stmt* s)
    {
        size_t base = st.vars.size();
        scopes.emplace_back();
        if (s->kind == StmtKind::For && s->body[0])
            stmt(s->body[0].get());
        Comp saved_brk = st.brk, saved_cont = st.cont;
        st.brk = konst(1);
        std::map<int, Val> real;  // values after the loop of variables the step changes
        for (int n = 0;; n++) {
            if (dead())
                break;
            if (n >= kMaxIterations)
                fatal(s->pos, 3511, "unable to unroll loop, loop does not appear to terminate in a timely manner (%s iterations)",
                      std::to_string(kMaxIterations));
            if (++total_iterations > kMaxTotalIterations)
                fatal(s->pos, 3511, "unable to unroll loop: the loops of this shader run more than %s iterations in all",
                      std::to_string(kMaxTotalIterations));
            st.cont = konst(1);
            if (s->expr && (s->kind != StmtKind::Do || n > 0)) {
                Comp c = cond_scalar(s->expr.get());
                if (is_const(c, 0))
                    break;
                st.brk = and1(st.brk, c);
                if (dead())
                    break;
            }
            Comp saved_pred = branch_pred;
            stmt(s->then_s.get());
            branch_pred = saved_pred;
            st.cont = konst(1);
            if (s->step && !dead())
                step(s->step.get(), real);
        }
        st.brk = saved_brk;
        st.cont = saved_cont;
        for (auto& kv : real)
            if (kv.first < (int)st.vars.size())
                st.vars[kv.first] = kv.second;
        scopes.pop_back();
        st.vars.resize(base);
    }

    void stmt(const Stmt* s)
    {
        if (!s || dead())
            return;
        pos = s->pos;
        switch (s->kind) {
        case StmtKind::Block: {
            size_t base = st.vars.size();
            scopes.emplace_back();
            for (const StmtP& b : s->body)
                stmt(b.get());
            scopes.pop_back();
            st.vars.resize(base);
            break;
        }
        case StmtKind::Decl:
            for (const VarDecl& d : s->decls) {
                if (d.type.base == Base::Void)
                    fatal(d.pos, 3038, "'%s': variables cannot be void", d.name);
                if (d.type.base == Base::Sampler)
                    fatal(d.pos, 3000, "'%s': local samplers are not supported", d.name);
                if (d.type.array < 0 && !d.init)
                    fatal(d.pos, 3074, "'%s': implicit array missing initial value", d.name);
                Val v = d.init ? init_val(d.type, d.init.get()) : zero_of(d.type);
                new_var(d.name, v);
            }
            break;
        case StmtKind::Expr:
            expr(s->expr.get());
            break;
        case StmtKind::If: {
            Comp c = cond_scalar(s->expr.get());
            float f;
            if (const_of(c, &f)) {
                stmt(f != 0 ? s->then_s.get() : s->else_s.get());
                break;
            }
            // Variables declared by either side end with it, as if it were a block.
            size_t base = st.vars.size();
            State before = st;
            Comp saved_pred = branch_pred;
            branch_pred = and1(saved_pred, c);
            scopes.emplace_back();
            stmt(s->then_s.get());
            scopes.back().clear();
            State then_st = std::move(st);
            then_st.vars.resize(base);
            st = std::move(before);
            branch_pred = and1(saved_pred, logic_not({c})[0]);
            stmt(s->else_s.get());
            scopes.pop_back();
            st.vars.resize(base);
            branch_pred = saved_pred;
            merge(then_st, c);
            break;
        }
        case StmtKind::For:
        case StmtKind::While:
        case StmtKind::Do:
            loop(s);
            break;
        case StmtKind::Break:
            st.brk = konst(0);
            break;
        case StmtKind::Continue:
            st.cont = konst(0);
            break;
        case StmtKind::Return:
            if (s->expr) {
                Val v = expr(s->expr.get());
                if (ret_type.base == Base::Void)
                    fatal(s->pos, 3079, "void functions cannot return a value");
                v = convert(v, ret_type, s->expr->pos, false);
                store_val(st.vars[retval], v);
            } else if (ret_type.base != Base::Void) {
                fatal(s->pos, 3080, "function must return a value");
            }
            st.ret = konst(0);
            break;
        case StmtKind::Discard:
            if (!pixel)
                fatal(s->pos, 4532, "cannot map expression to vs_3_0 instruction set");
            kill({konst(-1)});
            break;
        case StmtKind::Empty:
            break;
        }
    }

    // ---- entry point --------------------------------------------------------

    bool parse_semantic(const std::string& sem, std::string* name, int* index)
    {
        size_t k = sem.size();
        while (k > 0 && isdigit((unsigned char)sem[k - 1]))
            k--;
        *name = sem.substr(0, k);
        for (char& ch : *name)
            ch = (char)toupper((unsigned char)ch);
        *index = k == sem.size() ? 0 : sem.size() - k > 2 ? 99 : atoi(sem.c_str() + k);
        return !name->empty() && *index < 16;
    }

    int usage_of(const std::string& n)
    {
        static const char* const names[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE", "TEXCOORD",
                                            "TANGENT", "BINORMAL", "TESSFACTOR", "POSITIONT", "COLOR", "FOG", "DEPTH",
                                            "SAMPLE"};
        for (int k = 0; k < 14; k++)
            if (n == names[k])
                return k;
        if (n == "SV_POSITION")
            return UsagePosition;
        if (n == "SV_TARGET")
            return UsageColor;
        if (n == "SV_DEPTH")
            return UsageDepth;
        return -1;
    }

    Val make_input(const Type& t, const std::string& sem, const std::string& name, SrcPos p)
    {
        if (t.base == Base::Struct && !t.array) {
            Val v;
            v.type = t;
            for (const VarDecl& mem : prog.structs[t.struct_index].members)
                v.elems.push_back(make_input(mem.type, mem.semantic, mem.name, mem.pos));
            return v;
        }
        if (sem.empty())
            fatal(p, 4502, "'%s': input parameter missing semantics", name);
        if (!t.numeric() || t.array || t.dims == 2)
            fatal(p, 4502, "'%s': invalid input type", name);
        std::string sn;
        int index;
        IoSlot slot;
        slot.name = sem;
        slot.pos = p;
        slot.width = t.comps();
        bool ok = parse_semantic(sem, &sn, &index);
        slot.index = index;
        if (pixel && (sn == "VPOS" || sn == "SV_POSITION")) {
            slot.misc = 0;
        } else if (pixel && sn == "VFACE") {
            slot.misc = 1;
        } else {
            slot.usage = usage_of(sn);
            if (!ok || slot.usage < 0)
                fatal(p, 4502, "invalid input semantic '%s'", sem);
        }
        for (const IoSlot& o : m.inputs)
            if (o.usage == slot.usage && o.index == slot.index && o.misc == slot.misc)
                fatal(p, 4502, "input semantic '%s' used more than once", sem);
        m.inputs.push_back(slot);
        Inst in;
        in.op = Op::Input;
        in.a = (int)m.inputs.size() - 1;
        std::vector<Comp> c = comps_of(add(in), 4);
        c.resize(t.comps());
        return convert(numeric(vec_type(Base::Float, t.comps()), c), t, p, true);
    }

    void make_output(const Val& v, const Type& t, const std::string& sem, const std::string& name, SrcPos p)
    {
        if (t.base == Base::Struct && !t.array) {
            const StructDef& sd = prog.structs[t.struct_index];
            for (size_t k = 0; k < sd.members.size(); k++)
                make_output(v.elems[k], sd.members[k].type, sd.members[k].semantic, sd.members[k].name, sd.members[k].pos);
            return;
        }
        if (sem.empty())
            fatal(p, 4503, "'%s': output parameter missing semantics", name);
        if (!t.numeric() || t.array || t.dims == 2)
            fatal(p, 4503, "'%s': invalid output type", name);
        std::string sn;
        int index;
        IoSlot slot;
        slot.name = sem;
        slot.width = t.comps();
        bool ok = parse_semantic(sem, &sn, &index);
        slot.usage = usage_of(sn);
        slot.index = index;
        if (pixel) {
            if (ok && slot.usage == UsageColor && index < 4)
                slot.out_kind = 1;
            else if (ok && slot.usage == UsageDepth && index == 0)
                slot.out_kind = 2;
            else
                fatal(p, 4503, "invalid ps_3_0 output semantic '%s'", sem);
        } else if (!ok || slot.usage < 0) {
            fatal(p, 4503, "invalid vs_3_0 output semantic '%s'", sem);
        }
        for (const IoSlot& o : m.outputs)
            if (o.usage == slot.usage && o.index == slot.index)
                fatal(p, 4503, "output semantic '%s' used more than once", sem);
        m.outputs.push_back(slot);
        Val fvv = convert(v, vec_type(Base::Float, t.comps()), p, true);
        std::vector<Comp> c = fvv.comps;
        Inst in;
        in.op = Op::Output;
        in.width = (uint8_t)c.size();
        in.nsrc = 1;
        in.src[0] = src_of(c);
        in.a = (int)m.outputs.size() - 1;
        add(in);
    }

    void run(const char* entry)
    {
        scopes.emplace_back();
        branch_pred = konst(1);
        st.ret = st.brk = st.cont = konst(1);
        const Function* f = nullptr;
        for (const Function& fn : prog.funcs)
            if (fn.name == entry && fn.body)
                f = &fn;
        if (!f) {
            SrcPos p0{0, 1, 1};
            fatal(p0, 3501, "'%s': entrypoint not found", entry);
        }
        // Globals: statics become variables, the rest uniforms and samplers.
        for (const VarDecl& g : prog.globals) {
            bool is_static = g.is_static;
            global_is_static.push_back(is_static);
            if (is_static) {
                if (g.type.base == Base::Sampler)
                    fatal(g.pos, 3000, "'%s': samplers cannot be static", g.name);
                pos = g.pos;
                if (g.type.array < 0 && !g.init)
                    fatal(g.pos, 3074, "'%s': implicit array missing initial value", g.name);
                Val v = g.init ? init_val(g.type, g.init.get()) : zero_of(g.type);
                st.vars.push_back(v);
                global_var.push_back((int)st.vars.size() - 1);
                continue;
            }
            if (g.type.base == Base::Void)
                fatal(g.pos, 3038, "'%s': variables cannot be void", g.name);
            if (g.type.array < 0)
                fatal(g.pos, 3074, "'%s': a constant array needs a size", g.name);
            Global mg;
            mg.name = g.name;
            mg.type = g.type;
            mg.reg_set = g.reg_set;
            mg.reg_index = g.reg_set ? g.reg_index : -1;
            mg.reg_count = reg_count(g.type);
            bool sampler = g.type.base == Base::Sampler;
            if (sampler && g.type.array)
                fatal(g.pos, 3000, "'%s': arrays of samplers are not supported", g.name);
            if (g.reg_set && (g.reg_set == 's') != sampler)
                fatal(g.pos, 3530, "'%s': register type does not match the variable", g.name);
            int limit = sampler ? 16 : pixel ? 224 : 256;
            if (g.reg_set && g.reg_index + mg.reg_count > limit)
                diag.warning(g.pos, 3530, "register %s is beyond the register file of this target", g.name.c_str());
            m.globals.push_back(mg);
            global_var.push_back((int)m.globals.size() - 1);
        }
        scopes.emplace_back();
        func_base = 1;
        std::vector<int> param_ids;
        for (const VarDecl& prm : f->params) {
            Val v;
            if (prm.is_uniform) {
                Global mg;
                mg.name = prm.name;
                mg.type = prm.type;
                mg.reg_set = prm.reg_set;
                mg.reg_index = prm.reg_set ? prm.reg_index : -1;
                mg.reg_count = reg_count(prm.type);
                m.globals.push_back(mg);
                int gi = (int)m.globals.size() - 1;
                v = prm.type.base == Base::Sampler ? Val() : uniform_val(gi, prm.type, 0);
                v.type = prm.type;
                v.global = gi;
            } else if (prm.dir == ParamDir::Out) {
                v = zero_of(prm.type);
            } else {
                v = make_input(prm.type, prm.semantic, prm.name, prm.pos);
            }
            param_ids.push_back(new_var(prm.name, v));
        }
        retval = new_var("", zero_of(f->ret));
        ret_type = f->ret;
        stmt(f->body.get());
        for (size_t k = 0; k < f->params.size(); k++) {
            const VarDecl& prm = f->params[k];
            if (prm.dir != ParamDir::In && !prm.is_uniform)
                make_output(st.vars[param_ids[k]], prm.type, prm.semantic, prm.name, prm.pos);
        }
        if (f->ret.base != Base::Void)
            make_output(st.vars[retval], f->ret, f->ret_semantic, f->name, f->pos);
    }
};

}  // namespace

bool lower(const Program& prog, const char* entry, bool pixel, Module& m, Diag& diag)
{
    m.pixel = pixel;
    m.prog = &prog;
    Lower l(prog, m, diag, pixel);
    int before = diag.errors;
    l.run(entry);
    return diag.errors == before;
}

}  // namespace hlsl
