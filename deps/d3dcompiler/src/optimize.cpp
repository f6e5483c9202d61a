// optimize.cpp -- folding and rewriting of the straight-line IR
//
// The passes keep the IR in SSA order: a rewrite only points uses at values
// defined earlier (or at literal constants it appends), and dead instructions
// are kept in place but become unreachable from the program's outputs (code
// generation skips them).
#include "optimize.h"

#include "check.h"

#include <cmath>
#include <cstring>

namespace hlsl {

// Simplifies straight-line IR in rounds: liveness and reader counts are computed backwards, then
// one forward walk matches patterns and rewrites instructions in place. When a result turns out to
// equal an earlier value, the walk records a replacement, and later instructions read through it
// as they are reached. Reader counts come from the start of the round and decide whether an
// instruction may be absorbed or changed for its one user. Beside the passes stand helpers that
// classify operations and evaluate them on constants.
bool per_component(Op op)
{
    switch (op) {
    case Op::Add: case Op::Mul: case Op::Mad: case Op::Min: case Op::Max: case Op::Slt: case Op::Sge:
    case Op::Cmp: case Op::Lrp: case Op::Frc: case Op::Abs: case Op::Dsx: case Op::Dsy: case Op::Mov:
        return true;
    default:
        return false;
    }
}

// Construct reports 0 because its inputs are in parts, not src. An operation not listed counts as
// having one source, so a new one with two or three must be added here.
int src_count(Op op)
{
    switch (op) {
    case Op::Mad: case Op::Cmp: case Op::Lrp: case Op::Select:
        return 3;
    case Op::Add: case Op::Mul: case Op::Min: case Op::Max: case Op::Slt: case Op::Sge: case Op::Dp3: case Op::Dp4:
    case Op::Pow:
        return 2;
    case Op::Const: case Op::Input: case Op::Uniform: case Op::Construct:
        return 0;
    default:
        return 1;
    }
}

// Evaluates op on constant inputs. It returns false, with nothing written, for an operation that
// cannot be computed here, such as a texture read.
bool fold(Op op, int width, const float in[3][4], float out[4])
{
    for (int k = 0; k < width; k++) {
        // The three rows are read whatever the operation, so callers must supply them even for
        // one-source operations.
        float a = in[0][k], b = in[1][k], c = in[2][k];
        switch (op) {
        case Op::Add: out[k] = a + b; break;
        case Op::Mul: out[k] = a * b; break;
        case Op::Mad: out[k] = a * b + c; break;
        // If either input is NaN the comparison fails and b is the result, here and in Max.
        case Op::Min: out[k] = a < b ? a : b; break;
        case Op::Max: out[k] = a >= b ? a : b; break;
        case Op::Slt: out[k] = a < b ? 1.0f : 0.0f; break;
        case Op::Sge: out[k] = a >= b ? 1.0f : 0.0f; break;
        // The test is greater or equal, so zero picks b: a = 0 gives b, a = -1 gives c.
        case Op::Cmp: out[k] = a >= 0 ? b : c; break;
        case Op::Lrp: out[k] = a * (b - c) + c; break;
        // The floor makes negative inputs give a positive fraction: -1.25 - (-2) = 0.75.
        case Op::Frc: out[k] = a - floorf(a); break;
        case Op::Abs: out[k] = fabsf(a); break;
        case Op::Mov: out[k] = a; break;
        // A constant does not vary between pixels, so its derivative is zero.
        case Op::Dsx: case Op::Dsy: out[k] = 0; break;
        // The dot products give one scalar, repeated across the width. They read three or four
        // input components even when width is smaller.
        case Op::Dp3: out[k] = in[0][0] * in[1][0] + in[0][1] * in[1][1] + in[0][2] * in[1][2]; break;
        case Op::Dp4: out[k] = in[0][0] * in[1][0] + in[0][1] * in[1][1] + in[0][2] * in[1][2] + in[0][3] * in[1][3]; break;
        // From here to Pow only the first component of a source is used. Zero of either sign gives
        // positive infinity.
        case Op::Rcp: out[k] = in[0][0] == 0 ? INFINITY : 1.0f / in[0][0]; break;
        // The sign is dropped before the root, so -4 gives 0.5; Log and Pow take the absolute
        // value of their first input as well.
        case Op::Rsq: out[k] = in[0][0] == 0 ? INFINITY : 1.0f / sqrtf(fabsf(in[0][0])); break;
        case Op::Exp: out[k] = exp2f(in[0][0]); break;
        case Op::Log: out[k] = in[0][0] == 0 ? -INFINITY : log2f(fabsf(in[0][0])); break;
        case Op::Pow: out[k] = powf(fabsf(in[0][0]), in[1][0]); break;
        default: return false;
        }
    }
    return true;
}

namespace {

// Working state over one module. uses is valid only after live() and describes the code as it was
// then.
struct Opt {
    Module& m;
    std::vector<int> uses;  // instructions using each value

    explicit Opt(Module& mod) : m(mod) {}

    // Passes sources by reference, so a callback can rewrite them. Both the fixed sources and the
    // parts of a construct are visited.
    template <class F> void each_src(Inst& in, F f)
    {
        for (int k = 0; k < in.nsrc; k++)
            f(in.src[k]);
        for (Src& s : in.parts)
            f(s);
    }

    // Marks live values from the outputs and kills backwards; counts uses.
    std::vector<bool> live()
    {
        std::vector<bool> lv(m.code.size(), false);
        uses.assign(m.code.size(), 0);
        // One backward pass is enough because operands come before their readers. Appended
        // literals are the exception: they are marked after the loop has passed them, which is
        // harmless as constants have no sources to mark.
        for (size_t i = m.code.size(); i-- > 0;) {
            Inst& in = m.code[i];
            if (in.op == Op::Output || in.op == Op::TexKill)
                lv[i] = true;
            if (!lv[i])
                continue;
            // An instruction that reads a value twice counts as one reader, so mul(x, x) adds 1 to
            // the count of x.
            std::vector<int> seen;
            each_src(in, [&](Src& s) {
                lv[s.v] = true;
                bool dup = false;
                for (int v : seen)
                    dup = dup || v == s.v;
                if (!dup) {
                    seen.push_back(s.v);
                    uses[s.v]++;
                }
            });
        }
        return lv;
    }

    // The source that reads `outer` through a value whose own source is `inner`.
    static Src compose(const Src& outer, const Src& inner)
    {
        Src r = inner;
        // The outer swizzle picks a lane and the inner one says what is in it: outer .yyyy over
        // inner .wzyx reads z.
        for (int k = 0; k < 4; k++)
            r.swz[k] = inner.swz[outer.swz[k]];
        // Absolute value applies before negation. An outer abs therefore wipes out any inner sign,
        // while without it two negations cancel.
        if (outer.abs) {
            r.abs = true;
            r.neg = outer.neg;
        } else {
            r.neg = inner.neg != outer.neg;
        }
        return r;
    }

    // Tests the first width lanes as the source would read them, with swizzle, abs and then negate
    // applied. A single lane that differs makes it false.
    bool const_is(const Src& s, int width, float f)
    {
        const Inst& in = m.code[s.v];
        if (in.op != Op::Const)
            return false;
        for (int k = 0; k < width; k++) {
            float g = in.c[s.swz[k]];
            if (s.abs)
                g = fabsf(g);
            if (s.neg)
                g = -g;
            if (g != f)
                return false;
        }
        return true;
    }

    // Operations outside this list, such as Input, Const and Uniform, get a separate saturating
    // Mov in round().
    static bool takes_sat(Op op)
    {
        switch (op) {
        case Op::Add: case Op::Mul: case Op::Mad: case Op::Min: case Op::Max: case Op::Frc: case Op::Lrp: case Op::Cmp:
        case Op::Dp3: case Op::Dp4: case Op::Rcp: case Op::Rsq: case Op::Exp: case Op::Log: case Op::Pow: case Op::Abs:
        case Op::Mov: case Op::Dsx: case Op::Dsy:
            return true;
        default:
            return false;
        }
    }

    // Values replaced by an equal source during this round: users read fwd[v] instead.
    std::vector<Src> fwd;

    // The replaced instruction stays where it is and becomes dead once its readers have moved to
    // the new source. The resize covers code that has grown during the round.
    void forward(int v, const Src& to)
    {
        if ((size_t)v >= fwd.size())
            fwd.resize(m.code.size());
        fwd[v] = to;
    }

    void resolve_sources(Inst& in)
    {
        each_src(in, [&](Src& s) {
            // A negative v marks a value without a replacement. One step is enough: an
            // instruction's own sources are resolved before it can be forwarded, so replacements
            // do not chain.
            if ((size_t)s.v < fwd.size() && fwd[s.v].v >= 0)
                s = compose(s, fwd[s.v]);
        });
    }

    bool round()
    {
        bool changed = false;
        std::vector<bool> lv = live();
        fwd.assign(m.code.size(), Src());
        for (size_t i = 0; i < m.code.size(); i++) {
            // Must come before the pattern tests, so that they see through values replaced earlier
            // in this walk.
            resolve_sources(m.code[i]);
            if (!lv[i])
                continue;
            Inst& in = m.code[i];
            // add(mul(a, b), c) -> mad(a, b, c)
            if (in.op == Op::Add) {
                for (int k = 0; k < 2; k++) {
                    Src ms = in.src[k];
                    const Inst& mul = m.code[ms.v];
                    // A clamped or abs product cannot be split into factors. With a second reader
                    // the mul would have to stay, and the mad would save nothing.
                    if (mul.op != Op::Mul || mul.sat || ms.abs || uses[ms.v] != 1)
                        continue;
                    // Negating both factors would cancel out, so the sign goes on one: -(x * y) +
                    // c becomes mad(-x, y, c).
                    Src a = compose(ms, mul.src[0]);
                    Src b = compose(ms, mul.src[1]);
                    b.neg = mul.src[1].neg;  // the outer negate stays on a only
                    a.neg = ms.neg ? !mul.src[0].neg : mul.src[0].neg;
                    if (a.abs && ms.neg)
                        continue;
                    Src c = in.src[1 - k];
                    in.op = Op::Mad;
                    in.nsrc = 3;
                    in.src[0] = a;
                    in.src[1] = b;
                    in.src[2] = c;
                    uses[ms.v] = 0;
                    changed = true;
                    break;
                }
            }
            // min(max(x, 0), 1) -> x_sat
            if (in.op == Op::Min && const_is(in.src[1], in.width, 1) && !in.sat) {
                // Constants are looked for in the second source slot, for both the min and the
                // max.
                Src ms = in.src[0];
                const Inst& mx = m.code[ms.v];
                if (mx.op == Op::Max && !ms.neg && !ms.abs && const_is(mx.src[1], mx.width, 0) && uses[ms.v] == 1 && !mx.sat) {
                    Src x = compose(ms, mx.src[0]);
                    Inst& xi = m.code[x.v];
                    // Setting saturate on x's own instruction changes it for all its readers, so
                    // the max must be the single one. A negate or abs on x also rules it out,
                    // since the clamp would then apply before the modifier instead of after.
                    if (!x.neg && !x.abs && uses[x.v] == 1 && takes_sat(xi.op) && !xi.sat && (int)i > x.v) {
                        xi.sat = true;
                        forward((int)i, x);
                    } else {
                        // Otherwise this instruction becomes the clamp itself and x stays as it
                        // was.
                        in.op = Op::Mov;
                        in.nsrc = 1;
                        in.src[0] = x;
                        in.sat = true;
                    }
                    changed = true;
                    continue;
                }
            }
            // cmp(-c, y, x) with c = cmp(d, 0, 1) -> cmp(d, y, x); with c = cmp(d, 1, 0) -> cmp(d, x, y)
            if (in.op == Op::Cmp && in.src[0].neg && !in.src[0].abs) {
                Src cs = in.src[0];
                const Inst& c = m.code[cs.v];
                // No reader count is needed, because c is left unchanged for its other users.
                if (c.op == Op::Cmp && !c.sat) {
                    // c is 0 or 1, so -c >= 0 holds just when c is 0. With c = cmp(d, 0, 1) and d
                    // = -2, c is 1 and x is picked, which is also what cmp(d, y, x) picks. The
                    // negate has served its purpose and is removed before the inner sources are
                    // composed.
                    Src pos = cs;
                    pos.neg = false;
                    bool lt = const_is(compose(pos, c.src[1]), in.width, 0) && const_is(compose(pos, c.src[2]), in.width, 1);
                    bool ge = const_is(compose(pos, c.src[1]), in.width, 1) && const_is(compose(pos, c.src[2]), in.width, 0);
                    if (lt || ge) {
                        Src d = compose(pos, c.src[0]);
                        Src y = in.src[1], x = in.src[2];
                        in.src[0] = d;
                        in.src[1] = lt ? y : x;
                        in.src[2] = lt ? x : y;
                        changed = true;
                    }
                }
            }
            // One register's components mixed with literals: a single mad by a 1/0 mask
            // instead of a mov per part, where the register cannot take the parts in place.
            if (in.op == Op::Construct && in.parts.size() > 1) {
                // float4(v.xyz, 1) becomes v.xyzx * (1,1,1,0) + (0,0,0,1).
                int v = -1;
                bool fits = true, any_const = false;
                for (const Src& p : in.parts) {
                    if (m.code[p.v].op == Op::Const) {
                        any_const = true;
                        continue;
                    }
                    // The parts that are not literals must be unmodified components of one value,
                    // as a single source has one sign and one abs for all its lanes.
                    fits = fits && (v < 0 || (p.v == v && p.neg == in.parts[0].neg && p.abs == in.parts[0].abs)) && !p.neg && !p.abs;
                    v = p.v;
                }
                Op vop = v >= 0 ? m.code[v].op : Op::Const;
                // Inputs and uniforms are not ours to overwrite, and a value with other readers
                // must keep its components.
                if (fits && any_const && v >= 0 && (vop == Op::Input || vop == Op::Uniform || uses[v] > 1)) {
                    Inst mask, lit;
                    mask.op = lit.op = Op::Const;
                    mask.width = lit.width = in.width;
                    Src vs;
                    vs.v = v;
                    int first = -1;
                    for (size_t k = 0; k < in.parts.size(); k++) {
                        const Src& p = in.parts[k];
                        if (m.code[p.v].op == Op::Const) {
                            float f = m.code[p.v].c[p.swz[0]];
                            // The part's abs and negate are applied to the number itself, since
                            // the new literal is read without modifiers.
                            lit.c[k] = p.neg ? -(p.abs ? fabsf(f) : f) : p.abs ? fabsf(f) : f;
                            mask.c[k] = 0;
                        } else {
                            mask.c[k] = 1;
                            vs.swz[k] = p.swz[0];
                            if (first < 0)
                                first = (int)k;
                        }
                    }
                    // Masked and unused lanes repeat a component that is read anyway: v.xy with
                    // two literals gets the swizzle xyxx.
                    for (size_t k = 0; k < 4; k++)
                        if (k >= in.parts.size() || mask.c[k] == 0)
                            vs.swz[k] = vs.swz[first];
                    // Appending may move the code array and leave in dangling. The position is
                    // copied first and the instruction is looked up again afterwards.
                    SrcPos pos = in.pos;
                    m.code.push_back(mask);
                    m.code.push_back(lit);
                    Inst& cur = m.code[i];
                    cur.op = Op::Mad;
                    cur.parts.clear();
                    cur.nsrc = 3;
                    cur.src[0] = vs;
                    cur.src[1] = Src();
                    cur.src[1].v = (int)m.code.size() - 2;
                    cur.src[2] = Src();
                    cur.src[2].v = (int)m.code.size() - 1;
                    cur.pos = pos;
                    // The walk goes on into the appended literals, so lv has to grow with the
                    // code.
                    lv.push_back(true);
                    lv.push_back(true);
                    changed = true;
                    continue;
                }
            }
            // A construct of one value's components in order is that value.
            if (in.op == Op::Construct) {
                // Needs at least one part, because the first is read after the loop.
                bool same = true;
                for (const Src& p : in.parts)
                    same = same && p.v == in.parts[0].v && p.neg == in.parts[0].neg && p.abs == in.parts[0].abs;
                if (same) {
                    Src s;
                    s.v = in.parts[0].v;
                    s.neg = in.parts[0].neg;
                    s.abs = in.parts[0].abs;
                    // The parts' components become the swizzle and the last one is repeated: parts
                    // y and x give yxxx. The components need not be in order.
                    for (int k = 0; k < 4; k++)
                        s.swz[k] = in.parts[std::min<size_t>(k, in.parts.size() - 1)].swz[0];
                    forward((int)i, s);
                    // By the next round the readers have moved away and this construct is dead, so
                    // it does not report a change again.
                    changed = true;
                }
            }
        }
        return changed;
    }
};

}  // namespace

void optimize(Module& m)
{
    Opt o(m);
    // One rewrite can expose another, such as a forwarded construct that reveals a mul under an
    // add, so rounds repeat until nothing changes or eight have run. The IR is checked after each
    // round that changed something, in the mode that accepts literals placed after their readers.
    for (int n = 0; n < 8 && o.round(); n++)
        check_ir(m, IrOrder::LiteralsAppended);
}

// The result is indexed like m.code and goes stale once instructions are added or rewritten. uses
// may be null if only liveness is wanted.
std::vector<bool> live_values(Module& m, std::vector<int>* uses)
{
    Opt o(m);
    std::vector<bool> lv = o.live();
    if (uses)
        *uses = o.uses;
    return lv;
}

}  // namespace hlsl
