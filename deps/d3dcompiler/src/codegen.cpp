// codegen.cpp -- register assignment and vs_3_0/ps_3_0 token emission
//
// Every live value gets a place: an input, constant or output register, a
// temporary of its own (a root), or components of its single user's register
// (a construct or an output), so that it is computed straight into the
// register that needs it, under a write mask, without a later mov. A root's
// live interval runs from the first write of any of its components to its
// last read; temporaries are assigned by linear scan over those intervals.
#include "codegen.h"

#include "check.h"
#include "ctab.h"
#include "optimize.h"
#include "sm3.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace hlsl {

namespace {

// Lies outside the component numbers 0 to 3. wanted uses a second marker, 0xFE, for a conflict, so
// the two must stay distinct.
const uint8_t kNone = 0xFF;

// A value starts as None. In assign_places its user may claim it as Member; if nobody has by the
// time its own turn comes, it becomes Root, or Fixed for inputs and uniforms. Literals turn Fixed
// later, in place_literals.
enum class Kind : uint8_t { None, Root, Member, Fixed };

// type and reg are filled in for Root and Fixed only. A Member keeps the defaults there, so its
// register has to be asked for through resolve; comp is valid for all three.
struct Place {
    Kind kind = Kind::None;
    sm3::RegisterType type = sm3::REG_TEMP;
    int reg = -1;
    // A negative number names an Output instruction instead, stored as -1 - index: the Output at
    // index 7 is kept as -8, and -1 - (-8) gives 7 again. The shift by one keeps index 0
    // distinguishable.
    int root = -1;              // Member: the value whose register this is
    uint8_t comp[4] = {0, 1, 2, 3};  // register component of each value component, kNone if not computed
    bool relative = false;      // constant read through a0.x
};

// State shared by the steps that run calls in a fixed order. lv, uses and place are indexed by
// value, in parallel with m.code, so no instruction may be added or moved once live_values has
// been called.
struct Gen {
    Module& m;
    Diag& diag;
    std::vector<sm3::Token>& out;
    std::vector<bool> lv;
    std::vector<int> uses;
    std::vector<Place> place;
    std::vector<int> out_reg;    // per output slot
    // Holds -1 for an input that no live instruction reads; such an input gets no declaration.
    std::vector<int> in_reg;     // per input slot
    int num_temps = 0;
    // A temporary for texkill copies, chosen at the first one that needs it and then reused, as
    // each copy is read by the very next instruction.
    int scratch = -1;
    // Entry d is the content of constant register def_regs[d], not of register d; components
    // nobody filled stay 0.
    std::vector<std::array<float, 4>> defs;
    // A bit mask: bit c is set once component c holds a literal, so 3 means that x and y are taken
    // and two components are free.
    std::vector<uint8_t> def_used;  // components filled per def register
    std::vector<int> def_regs;  // constant registers this stage's globals leave free, lowest first

    Gen(Module& mod, Diag& d, std::vector<sm3::Token>& o) : m(mod), diag(d), out(o) {}

    // Tells whether the result can be put into arbitrary components by the write mask alone. The
    // listed scalar functions give the same number in every lane, a Construct places its parts one
    // by one, and a per-component operation can have its source swizzles rearranged to match.
    static bool flexible(Op op)
    {
        switch (op) {
        case Op::Dp3: case Op::Dp4: case Op::Rcp: case Op::Rsq: case Op::Exp: case Op::Log: case Op::Pow:
        case Op::Construct:
            return true;
        default:
            return per_component(op);
        }
    }

    // Register components of each value component read by s, kNone where unused.
    std::array<uint8_t, 4> wanted(const Src& s, int width, const uint8_t* target)
    {
        // A source component asked for in two different places is marked 0xFE. Reading .xx into
        // components 0 and 1 sets r[0] to 0 first and then, since 1 differs, to 0xFE.
        std::array<uint8_t, 4> r = {kNone, kNone, kNone, kNone};
        for (int k = 0; k < width; k++)
            if (target[k] != kNone)
                r[s.swz[k]] = r[s.swz[k]] == kNone || r[s.swz[k]] == target[k] ? target[k] : 0xFE;
        return r;
    }

    // Puts value v (read by its only user through s) into the register of `owner`.
    bool coalesce(const Src& s, int width, const uint8_t* target, int owner)
    {
        int v = s.v;
        const Inst& in = m.code[v];
        // A second reader would need the value in another place as well. A negation or absolute
        // value is applied when a register is read, and merging removes the mov that would do so.
        if (uses[v] != 1 || place[v].kind != Kind::None || !flexible(in.op) || s.neg || s.abs)
            return false;
        std::array<uint8_t, 4> w = wanted(s, width, target);
        bool any = false;
        for (int j = 0; j < 4; j++) {
            // One result component cannot be written to two register components, so the user has
            // to copy it with a mov.
            if (w[j] == 0xFE)
                return false;
            if (w[j] != kNone && j >= in.width)
                return false;
            any = any || w[j] != kNone;
        }
        // A one-component result replicates, so only its first component counts.
        if (!any)
            return false;
        if (in.width == 1 && (w[1] != kNone || w[2] != kNone || w[3] != kNone))
            return false;
        // Components the user does not read become kNone and drop out of the write mask. If only
        // .z of a three-component value goes to component 0, comp becomes none, none, 0, none.
        Place& p = place[v];
        p.kind = Kind::Member;
        p.root = owner;
        for (int j = 0; j < 4; j++)
            p.comp[j] = w[j];
        return true;
    }

    void assign_globals()
    {
        // Only live instructions count, so a global whose reads were all optimized away takes no
        // automatic register and is not declared.
        for (size_t i = 0; i < m.code.size(); i++) {
            const Inst& in = m.code[i];
            if (lv[i] && (in.op == Op::Uniform || in.op == Op::UniformRel || in.op == Op::Tex || in.op == Op::TexLod ||
                          in.op == Op::TexProj || in.op == Op::TexBias))
                m.globals[in.a].used = true;
        }
        // Explicit bindings hold, whether used or not; the rest take free registers.
        std::vector<bool> taken_c(4096, false), taken_s(16, false);
        // Explicit bindings are entered in a pass of their own, before any free register is handed
        // out; otherwise a global listed earlier could be given a register that a later one is
        // bound to.
        for (Global& g : m.globals)
            if (g.reg_set) {
                g.reg = g.reg_index;
                std::vector<bool>& t = g.reg_set == 's' ? taken_s : taken_c;
                for (int k = 0; k < g.reg_count && g.reg + k < (int)t.size(); k++)
                    t[g.reg + k] = true;
            }
        for (Global& g : m.globals) {
            if (g.reg_set || !g.used)
                continue;
            std::vector<bool>& t = g.type.base == Base::Sampler ? taken_s : taken_c;
            int r = 0;
            // First fit for a run of reg_count consecutive registers. With 0 and 2 taken and a
            // count of 2, r = 0, 1 and 2 each hit a taken register and r = 3 fits. The size test
            // in fits keeps the inner loop within the table, and the loop also stops once the run
            // would pass its end.
            for (;; r++) {
                bool fits = r + g.reg_count <= (int)t.size();
                for (int k = 0; k < g.reg_count && fits; k++)
                    fits = !t[r + k];
                if (fits || r + g.reg_count > (int)t.size())
                    break;
            }
            if (r + g.reg_count > (int)t.size() || (g.type.base == Base::Sampler && r + g.reg_count > 16)) {
                diag.error({0, 1, 1}, 4550, "'%s': out of registers", g.name.c_str());
                continue;
            }
            g.reg = r;
            for (int k = 0; k < g.reg_count; k++)
                t[r + k] = true;
        }
        // Vertex shaders sample through s0 to s3 only.
        for (const Global& g : m.globals)
            if (g.used && g.type.base == Base::Sampler && !m.pixel && g.reg + g.reg_count > 4)
                diag.error({0, 1, 1}, 4550, "'%s': vertex shaders have samplers s0 to s3 only", g.name.c_str());
        // Literals may take any constant register this stage reads no global from: the other
        // stage's globals and unread explicit bindings do not hold registers here.
        int limit = m.pixel ? 224 : 256;
        // A separate map from taken_c, since it covers only globals this stage reads. With c0 to
        // c3 read, def_regs starts at c4, even if an unread global is bound there.
        std::vector<bool> bound(limit, false);
        for (const Global& g : m.globals)
            if (g.used && g.type.base != Base::Sampler)
                for (int k = 0; k < g.reg_count && g.reg + k < limit; k++)
                    if (g.reg + k >= 0)
                        bound[g.reg + k] = true;
        for (int r = 0; r < limit; r++)
            if (!bound[r])
                def_regs.push_back(r);
    }

    void assign_io()
    {
        // Only inputs the program reads are declared, numbered in order.
        std::vector<bool> read(m.inputs.size(), false);
        for (size_t i = 0; i < m.code.size(); i++)
            if (lv[i] && m.code[i].op == Op::Input)
                read[m.code[i].a] = true;
        int n = 0;
        int limit = m.pixel ? 10 : 16;
        for (size_t k = 0; k < m.inputs.size(); k++) {
            const IoSlot& s = m.inputs[k];
            // Unread inputs get -1 and use up no number: with the second of three unread, the
            // registers are 0, -1 and 1. An input with misc set keeps that number and leaves n
            // alone as well.
            in_reg.push_back(!read[k] ? -1 : s.misc >= 0 ? s.misc : n++);
            if (read[k] && m.pixel && s.misc < 0 && s.usage == UsagePosition)
                diag.error(s.pos, 4502, "invalid ps_3_0 input semantic '%s'", s.name.c_str());
            // The limit is v0 to v9 for pixel shaders and v0 to v15 for vertex shaders; misc
            // inputs live in another register file and are exempt.
            if (in_reg[k] >= limit && s.misc < 0)
                diag.error(s.pos, 4502, "too many inputs: '%s' needs v%d, the last is v%d", s.name.c_str(), in_reg[k], limit - 1);
        }
        // Vertex outputs: position first, in o0.
        out_reg.assign(m.outputs.size(), 0);
        int next = 0;
        // The first pass numbers only the position with index 0, the second everything else, so
        // outputs listed as texcoord, position get registers 1 and 0. Without a position the first
        // other output takes o0. For a pixel shader both passes store the same numbers.
        for (int pass = 0; pass < 2; pass++)
            for (size_t k = 0; k < m.outputs.size(); k++) {
                const IoSlot& s = m.outputs[k];
                bool is_pos = s.usage == UsagePosition && s.index == 0;
                if (m.pixel)
                    out_reg[k] = s.out_kind == 1 ? s.index : 0;
                else if ((pass == 0) == is_pos)
                    out_reg[k] = next++;
            }
        // The model offers o0 to o11, and next is the count of registers handed out.
        if (!m.pixel && next > 12)
            diag.error({0, 1, 1}, 4508, "too many vertex shader outputs");
    }

    sm3::RegisterType out_type(int slot)
    {
        if (!m.pixel)
            return sm3::REG_OUTPUT;
        return m.outputs[slot].out_kind == 2 ? sm3::REG_DEPTHOUT : sm3::REG_COLOROUT;
    }

    void assign_places()
    {
        place.assign(m.code.size(), Place());
        // Walks backwards so that each user is placed before its sources and can claim them for
        // its own register. Going forwards, a source would already be a root when its user is
        // reached.
        for (size_t i = m.code.size(); i-- > 0;) {
            if (!lv[i])
                continue;
            Inst& in = m.code[i];
            Place& p = place[i];
            switch (in.op) {
            // comp keeps its default of 0 to 3 here and for uniforms, as these registers hold the
            // value's components in their natural order.
            case Op::Input: {
                const IoSlot& s = m.inputs[in.a];
                p.kind = Kind::Fixed;
                p.type = s.misc >= 0 ? sm3::REG_MISCTYPE : sm3::REG_INPUT;
                p.reg = in_reg[in.a];
                continue;
            }
            case Op::Uniform:
                p.kind = Kind::Fixed;
                p.type = sm3::REG_CONST;
                // b steps through the registers of an array or matrix: a global at c4 read with b
                // = 2 comes from c6.
                p.reg = m.globals[in.a].reg + in.b;
                continue;
            case Op::Const:
                continue;  // placed with the literals
            case Op::Output: {
                uint8_t target[4] = {0, 1, 2, 3};
                const Src& s = in.src[0];
                // The result may be ignored: if the value cannot be merged, emit_inst writes the
                // output with a mov.
                coalesce(s, in.width, target, -1 - (int)i);
                continue;
            }
            // Produces no value, so there is nothing to place.
            case Op::TexKill:
                continue;
            default:
                break;
            }
            // Still None means that no user claimed the value, so it gets a temporary of its own
            // with the components in natural order.
            if (p.kind == Kind::None) {
                p.kind = Kind::Root;
                for (int k = 0; k < 4; k++)
                    p.comp[k] = k < in.width ? (uint8_t)k : kNone;
            }
            // Runs for a root and for a construct that was itself merged. In the second case
            // p.comp already names the final register's components, so nested constructs end up in
            // one register.
            if (in.op == Op::Construct) {
                // Each part computed straight into its component, where it can be.
                for (size_t k = 0; k < in.parts.size(); k++) {
                    if (p.comp[k] == kNone)
                        continue;
                    // Collect every component of this construct read from the same value.
                    const Src& part = in.parts[k];
                    // A part already placed was claimed by another user or through an earlier
                    // component. Literals are left out because they live in def registers and may
                    // be shared.
                    if (place[part.v].kind != Kind::None || m.code[part.v].op == Op::Const)
                        continue;
                    // Gathers the separate parts into one swizzled read. For the parts v.y, v.x,
                    // w.x the value v gets swz 1, 0 and target 0, 1, so coalesce sets its comp to
                    // 1, 0: its y is computed into x and its x into y.
                    Src s;
                    s.v = part.v;
                    s.neg = part.neg;
                    s.abs = part.abs;
                    uint8_t target[4] = {kNone, kNone, kNone, kNone};
                    bool ok = true;
                    for (size_t q = 0; q < in.parts.size(); q++) {
                        const Src& o = in.parts[q];
                        if (o.v != part.v)
                            continue;
                        // Differing modifiers on the same value cannot be expressed as one read,
                        // so the value then stays out of this register.
                        ok = ok && o.neg == part.neg && o.abs == part.abs;
                        s.swz[q] = o.swz[0];
                        target[q] = p.comp[q];
                    }
                    if (ok)
                        coalesce(s, (int)in.parts.size(), target, (int)i);
                }
            }
        }
    }

    // Resolves a value's register through the chain of owners.
    void resolve(int v, sm3::RegisterType* type, int* reg)
    {
        // Follows Member links until a register is found. Owners come later in the code than what
        // they own, so the recursion ends, either at a placed value or at an Output, whose
        // register depends on its slot.
        const Place& p = place[v];
        if (p.kind == Kind::Member) {
            if (p.root < 0) {
                int slot = m.code[-1 - p.root].a;
                *type = out_type(slot);
                *reg = out_reg[slot];
                return;
            }
            resolve(p.root, type, reg);
            return;
        }
        *type = p.type;
        *reg = p.reg;
    }

    // Gives -1 when the chain ends in an output register, which needs no temporary and so has no
    // interval to track.
    int root_of(int v)
    {
        while (place[v].kind == Kind::Member && place[v].root >= 0)
            v = place[v].root;
        return place[v].kind == Kind::Member ? -1 : v;
    }

    void allocate_temps()
    {
        size_t n = m.code.size();
        // Positions count two per instruction: reads at 2i, a normal write at 2i + 1. A source
        // last read by instruction 5 ends at 10 and the result starts at 11, so both may share a
        // register. A Construct or Select writes at 10 instead and is kept apart from its sources.
        std::vector<int> start(n, -1), end(n, -1);
        for (size_t i = 0; i < n; i++) {
            if (!lv[i])
                continue;
            const Inst& in = m.code[i];
            if (place[i].kind == Kind::Root || place[i].kind == Kind::Member) {
                // A write to a member counts for its root, so the shared register is reserved from
                // the earliest part on, well before the construct itself.
                int r = root_of((int)i);
                if (r >= 0) {
                    // Several writes: the register must not be one of the sources.
                    int def = in.op == Op::Construct || in.op == Op::Select ? 2 * (int)i : 2 * (int)i + 1;
                    if (start[r] < 0 || def < start[r])
                        start[r] = def;
                }
            }
            // Inputs, uniforms and literals give -1 here and extend nothing. Literals are still
            // unplaced at this point, as place_literals runs later.
            auto use = [&](const Src& s) {
                int r = place[s.v].kind == Kind::Root || place[s.v].kind == Kind::Member ? root_of(s.v) : -1;
                if (r >= 0)
                    end[r] = std::max(end[r], 2 * (int)i);
            };
            for (int k = 0; k < in.nsrc; k++)
                use(in.src[k]);
            for (const Src& s : in.parts)
                use(s);
        }
        std::vector<int> order;
        for (size_t i = 0; i < n; i++)
            if (lv[i] && place[i].kind == Kind::Root) {
                // A value nobody reads still gets written, so its interval is stretched to cover
                // that write.
                if (end[i] < start[i])
                    end[i] = start[i];
                order.push_back((int)i);
            }
        // An instruction writes for one root only, so no two starts are equal and the result does
        // not depend on how the sort treats ties.
        std::sort(order.begin(), order.end(), [&](int a, int b) { return start[a] < start[b]; });
        // For each of the 32 temporaries, the position of the last read of its present value; -1
        // means not used yet. Since roots come in order of their starts, this one number is enough
        // to tell whether a register is free.
        std::vector<int> busy_until(32, -1);
        for (int v : order) {
            int r = 0;
            while (r < 32 && busy_until[r] >= start[v])
                r++;
            // Throws instead of only reporting, so none of the later steps sees a root without a
            // register.
            if (r == 32) {
                diag.error(m.code[v].pos, 4505, "maximum temp register index exceeded");
                throw CompileAbort();
            }
            busy_until[r] = end[v];
            place[v].type = sm3::REG_TEMP;
            place[v].reg = r;
            // One more than the highest register used, which also makes it the first free number
            // for the texkill scratch register.
            num_temps = std::max(num_temps, r + 1);
        }
    }

    // Literal values go into def registers this stage's globals leave free;
    // scalars share registers, and a value already present is not written twice.
    void place_literals()
    {
        for (size_t i = 0; i < m.code.size(); i++) {
            const Inst& in = m.code[i];
            if (!lv[i] || in.op != Op::Const)
                continue;
            Place& p = place[i];
            p.kind = Kind::Fixed;
            p.type = sm3::REG_CONST;
            int reg = -1;
            uint8_t comp[4];
            // Looks for one def register that holds every component of the literal, in any order,
            // because a source can name only one register and a swizzle.
            for (size_t d = 0; d < defs.size() && reg < 0; d++) {
                bool all = true;
                for (int k = 0; k < in.width && all; k++) {
                    bool found = false;
                    // Compares bits, not values, so 0.0 and -0.0 stay two literals and a NaN can
                    // match itself.
                    for (int c = 0; c < 4 && !found; c++)
                        if ((def_used[d] >> c & 1) && memcmp(&defs[d][c], &in.c[k], 4) == 0) {
                            comp[k] = (uint8_t)c;
                            found = true;
                        }
                    all = found;
                }
                if (all)
                    reg = (int)d;
            }
            if (reg < 0) {
                size_t d = 0;
                // Takes the first register with enough free components. With x and y of the first
                // one filled, a three-component literal opens a new register, and a later scalar
                // still goes into z of the first: c skips the set bits 0 and 1, and def_used turns
                // from 3 into 7.
                while (d < defs.size() && 4 - __builtin_popcount(def_used[d]) < in.width)
                    d++;
                if (d == defs.size()) {
                    defs.push_back({0, 0, 0, 0});
                    def_used.push_back(0);
                }
                int c = 0;
                for (int k = 0; k < in.width; k++) {
                    while (def_used[d] >> c & 1)
                        c++;
                    defs[d][c] = in.c[k];
                    def_used[d] |= (uint8_t)(1 << c);
                    comp[k] = (uint8_t)c;
                }
                reg = (int)d;
            }
            // The 0 is only a filler when the registers run out: the error below makes run return
            // before any token is written.
            p.reg = reg < (int)def_regs.size() ? def_regs[reg] : 0;
            // Components past the width repeat the first, so a swizzle lane the instruction does
            // not need still names a real component.
            for (int k = 0; k < 4; k++)
                p.comp[k] = k < in.width ? comp[k] : comp[0];
        }
        if (defs.size() > def_regs.size())
            diag.error({0, 1, 1}, 4550, "too many literal constants for the constant registers");
    }

    // Every live value has a register; a value computed into its user's register comes before that user.
    void check_places()
    {
#ifdef VELMORA_CHECKS
        for (int i = 0; i < (int)m.code.size(); i++) {
            if (!lv[i] || m.code[i].op == Op::Output || m.code[i].op == Op::TexKill)
                continue;
            const Place& p = place[i];
            HLSL_ASSERT(p.kind != Kind::None);
            HLSL_ASSERT(p.kind != Kind::Member || p.root < 0 || p.root > i);
            sm3::RegisterType type;
            int reg;
            resolve(i, &type, &reg);
            HLSL_ASSERT(reg >= 0);
        }
#endif
    }

    // ---- tokens -------------------------------------------------------------

    sm3::Token src_token(const Src& s, const uint8_t lmap[4])
    {
        // Two mappings are chained for each register lane k: lmap gives the value component
        // computed there, the swizzle gives the source's component, and p.comp says where that one
        // lies. With lmap 1, 0, 0, 0 and a plain source the swizzle becomes .yxxx.
        sm3::RegisterType type;
        int reg;
        resolve(s.v, &type, &reg);
        const Place& p = place[s.v];
        unsigned swz = 0;
        for (int k = 0; k < 4; k++) {
            uint8_t c = p.comp[s.swz[lmap[k]]];
            // A component that was not computed is encoded as x, since only two bits are available
            // for each lane.
            swz |= (unsigned)(c == kNone ? 0 : c) << (2 * k);
        }
        sm3::SrcModifier mod = s.abs ? (s.neg ? sm3::SRC_ABSNEG : sm3::SRC_ABS) : s.neg ? sm3::SRC_NEG : sm3::SRC_NONE;
        return sm3::src_token(type, reg, swz, mod);
    }

    void dest_of(int v, sm3::RegisterType* type, int* reg, unsigned* mask, uint8_t lmap[4])
    {
        resolve(v, type, reg);
        const Place& p = place[v];
        *mask = 0;
        int first = -1;
        for (int k = 0; k < 4; k++)
            lmap[k] = kNone;
        // Inverts comp: it maps value components to register lanes, lmap maps lanes back. comp 1,
        // 0 gives mask 3 and lmap 1, 0, 0, 0; a value of which only z is kept, in lane 0, gives
        // mask 1 and lmap 2, 2, 2, 2.
        for (int j = 0; j < m.code[v].width; j++)
            if (p.comp[j] != kNone) {
                *mask |= 1u << p.comp[j];
                lmap[p.comp[j]] = (uint8_t)j;
                if (first < 0)
                    first = j;
            }
        // Unwritten lanes repeat the nearest written one, as listings show them.
        uint8_t last = (uint8_t)(first < 0 ? 0 : first);
        for (int k = 0; k < 4; k++) {
            if (lmap[k] == kNone)
                lmap[k] = last;
            else
                last = lmap[k];
        }
    }

    sm3::Opcode opcode(Op op)
    {
        switch (op) {
        case Op::Add: return sm3::OP_ADD;
        case Op::Mul: return sm3::OP_MUL;
        case Op::Mad: return sm3::OP_MAD;
        case Op::Min: return sm3::OP_MIN;
        case Op::Max: return sm3::OP_MAX;
        case Op::Slt: return sm3::OP_SLT;
        case Op::Sge: return sm3::OP_SGE;
        case Op::Cmp: return sm3::OP_CMP;
        case Op::Lrp: return sm3::OP_LRP;
        case Op::Frc: return sm3::OP_FRC;
        case Op::Abs: return sm3::OP_ABS;
        case Op::Dsx: return sm3::OP_DSX;
        case Op::Dsy: return sm3::OP_DSY;
        case Op::Mov: return sm3::OP_MOV;
        case Op::Dp3: return sm3::OP_DP3;
        case Op::Dp4: return sm3::OP_DP4;
        case Op::Rcp: return sm3::OP_RCP;
        case Op::Rsq: return sm3::OP_RSQ;
        case Op::Exp: return sm3::OP_EXP;
        case Op::Log: return sm3::OP_LOG;
        case Op::Pow: return sm3::OP_POW;
        case Op::Nrm: return sm3::OP_NRM;
        case Op::SinCos: return sm3::OP_SINCOS;
        case Op::TexLod: return sm3::OP_TEXLDL;
        // Tex, TexProj and TexBias share this opcode; emit_inst tells them apart by the control
        // bits.
        default: return sm3::OP_TEX;
        }
    }

    void emit_inst(int i)
    {
        const Inst& in = m.code[i];
        static const uint8_t ident[4] = {0, 1, 2, 3};
        switch (in.op) {
        // Their readers name the input or constant register directly, so no instruction is needed.
        case Op::Const: case Op::Input: case Op::Uniform:
            return;
        case Op::Output: {
            const Src& s = in.src[0];
            // The value was computed straight into this output register, so the mov would copy it
            // onto itself.
            if (place[s.v].kind == Kind::Member && place[s.v].root == -1 - i)
                return;
            int slot = in.a;
            unsigned mask = (1u << in.width) - 1;
            uint8_t lmap[4];
            // Lanes beyond the width repeat the last one: a width of 3 gives 0, 1, 2, 2 with mask
            // 7.
            for (int k = 0; k < 4; k++)
                lmap[k] = (uint8_t)std::min(k, in.width - 1);
            sm3::emit(out, sm3::OP_MOV, {sm3::dst_token(out_type(slot), out_reg[slot], mask), src_token(s, lmap)});
            return;
        }
        case Op::TexKill: {
            // texkill names a register with a mask: the components to test must sit in place.
            const Src& s = in.src[0];
            sm3::RegisterType type;
            int reg;
            resolve(s.v, &type, &reg);
            const Place& p = place[s.v];
            unsigned mask = 0;
            // texkill takes a destination token, which has no room for a swizzle, a negation or an
            // absolute value; a source that needs one has to be copied first.
            bool direct = (type == sm3::REG_TEMP || type == sm3::REG_INPUT) && !s.neg && !s.abs;
            for (int k = 0; k < 4 && direct; k++) {
                uint8_t c = p.comp[s.swz[k]];
                mask |= 1u << c;
            }
            // Direct only when every lane reads its own component or repeats one.
            if (direct) {
                unsigned lanes = 0;
                for (int k = 0; k < 4; k++)
                    lanes |= 1u << p.comp[s.swz[k]];
                // Four lanes on one component, or each lane on its own, can be written as a mask.
                // Lanes 0, 1, 1, 1 are neither: two bits are set and lane 2 reads component 1, so
                // they go through the scratch register.
                bool single = __builtin_popcount(lanes) == 1;
                bool in_place = true;
                for (int k = 0; k < 4; k++)
                    in_place = in_place && p.comp[s.swz[k]] == k;
                direct = single || in_place;
            }
            if (!direct) {
                if (scratch < 0) {
                    // Numbered above every temporary the scan handed out, so the copy overwrites
                    // no live value. With all 32 in use there is none left.
                    scratch = num_temps;
                    if (scratch >= 32) {
                        diag.error(in.pos, 4505, "maximum temp register index exceeded");
                        throw CompileAbort();
                    }
                }
                sm3::emit(out, sm3::OP_MOV, {sm3::dst_token(sm3::REG_TEMP, scratch), src_token(s, ident)});
                type = sm3::REG_TEMP;
                reg = scratch;
                mask = sm3::WRITE_ALL;
            }
            sm3::emit(out, sm3::OP_TEXKILL, {sm3::dst_token(type, reg, mask)});
            return;
        }
        case Op::Construct: {
            sm3::RegisterType type;
            int reg;
            unsigned mask_all;
            uint8_t lmap[4];
            // Only the register is used from this call; the masks are worked out below for each
            // mov.
            dest_of(i, &type, &reg, &mask_all, lmap);
            const Place& p = place[i];
            std::vector<bool> done(in.parts.size(), false);
            for (size_t k = 0; k < in.parts.size(); k++) {
                const Src& part = in.parts[k];
                if (done[k] || p.comp[k] == kNone)
                    continue;
                // This part was computed directly into its component, which must not be written
                // again.
                if (place[part.v].kind == Kind::Member && place[part.v].root == i) {
                    done[k] = true;
                    continue;
                }
                // One mov for every component read from the same register with the same modifiers.
                sm3::RegisterType st;
                int sr;
                resolve(part.v, &st, &sr);
                unsigned mask = 0;
                unsigned swz = 0;
                // Groups by register, not by value: two literals that share a def register, or two
                // parts of one temporary, are moved together.
                for (size_t q = k; q < in.parts.size(); q++) {
                    const Src& o = in.parts[q];
                    if (done[q] || p.comp[q] == kNone)
                        continue;
                    sm3::RegisterType ot;
                    int orr;
                    resolve(o.v, &ot, &orr);
                    if (ot != st || orr != sr || o.neg != part.neg || o.abs != part.abs)
                        continue;
                    if (place[o.v].kind == Kind::Member && place[o.v].root == i)
                        continue;
                    done[q] = true;
                    // Destination lane and source component are paired through p.comp[q]. If parts
                    // 1 and 2 read c4.x and c4.y into lanes 1 and 2, the mask is 6 and swz is 16,
                    // .xxyx before the filling below.
                    mask |= 1u << p.comp[q];
                    uint8_t c = place[o.v].comp[o.swz[0]];
                    swz |= (unsigned)c << (2 * p.comp[q]);
                }
                // Unwritten lanes repeat a written one.
                int lastc = -1;
                for (int c = 0; c < 4; c++)
                    if (mask >> c & 1) {
                        lastc = (swz >> (2 * c)) & 3;
                        break;
                    }
                // Continuing that example, lane 0 takes the x of lane 1 and lane 3 the y of lane
                // 2, so swz becomes 80, which is .xxyy.
                for (int c = 0; c < 4; c++) {
                    if (mask >> c & 1)
                        lastc = (swz >> (2 * c)) & 3;
                    else
                        swz |= (unsigned)lastc << (2 * c);
                }
                sm3::SrcModifier mod = part.abs ? (part.neg ? sm3::SRC_ABSNEG : sm3::SRC_ABS) : part.neg ? sm3::SRC_NEG : sm3::SRC_NONE;
                sm3::emit(out, sm3::OP_MOV, {sm3::dst_token(type, reg, mask), sm3::src_token(st, sr, swz, mod)});
            }
            return;
        }
        case Op::Select: {
            sm3::RegisterType type;
            int reg;
            unsigned mask;
            uint8_t lmap[4];
            dest_of(i, &type, &reg, &mask, lmap);
            uint8_t rep[4] = {0, 0, 0, 0};
            // The value for a zero condition is written first, then replaced inside the branch if
            // the condition is not zero. This first mov happens before the condition and the other
            // value are read, which is why allocate_temps keeps the result off the source
            // registers.
            sm3::emit(out, sm3::OP_MOV, {sm3::dst_token(type, reg, mask), src_token(in.src[2], lmap)});
            sm3::emit(out, sm3::OP_IFC, {src_token(in.src[0], rep), src_token(zero_src(), rep)}, sm3::CMP_NE);
            sm3::emit(out, sm3::OP_MOV, {sm3::dst_token(type, reg, mask), src_token(in.src[1], lmap)});
            sm3::emit(out, sm3::OP_ENDIF, {});
            return;
        }
        case Op::UniformRel: {
            sm3::RegisterType type;
            int reg;
            unsigned mask;
            uint8_t lmap[4];
            dest_of(i, &type, &reg, &mask, lmap);
            uint8_t rep[4] = {0, 0, 0, 0};
            // Values never change, so a0 still holds an index loaded from the same source.
            const Src& ix = in.src[0];
            // The reuse also relies on no mova being written between an ifc and its endif: a
            // Select puts only a mov there, so what a0 holds does not depend on a branch.
            if (!(a0.v == ix.v && a0.swz[0] == ix.swz[0] && a0.neg == ix.neg && a0.abs == ix.abs))
                sm3::emit(out, sm3::OP_MOVA, {sm3::dst_token(sm3::REG_ADDR, 0, sm3::WRITE_X), src_token(ix, rep)});
            a0 = ix;
            const Global& g = m.globals[in.a];
            // lmap can serve as the swizzle itself because a constant register holds its
            // components in natural order.
            unsigned swz = 0;
            for (int k = 0; k < 4; k++)
                swz |= (unsigned)lmap[k] << (2 * k);
            // The address token has to follow its source at once, and ADDR_RELATIVE on the source
            // announces it. The constant part of the index, in.b, is folded into the register
            // number.
            sm3::emit(out, sm3::OP_MOV, {sm3::dst_token(type, reg, mask, in.sat ? sm3::DST_SATURATE : 0),
                                         sm3::src_token(sm3::REG_CONST, g.reg + in.b, swz) | sm3::ADDR_RELATIVE,
                                         sm3::address_token(sm3::REG_ADDR, 0)});
            return;
        }
        default:
            break;
        }
        sm3::RegisterType type;
        int reg;
        unsigned mask;
        uint8_t lmap[4];
        dest_of(i, &type, &reg, &mask, lmap);
        unsigned mods = in.sat ? sm3::DST_SATURATE : 0;
        sm3::Token dst = sm3::dst_token(type, reg, mask, mods);
        sm3::Opcode op = opcode(in.op);
        switch (in.op) {
        // The source lanes of a dot product are summed, not matched to result lanes, so they keep
        // their own order and lmap is not applied; the mask alone decides where the result lands.
        case Op::Dp3: case Op::Dp4:
            sm3::emit(out, op, {dst, src_token(in.src[0], ident), src_token(in.src[1], ident)});
            return;
        // These take one number, so the first swizzle lane is repeated in all four.
        case Op::Rcp: case Op::Rsq: case Op::Exp: case Op::Log: case Op::SinCos: {
            uint8_t rep[4] = {0, 0, 0, 0};
            sm3::emit(out, op, {dst, src_token(in.src[0], rep)});
            return;
        }
        case Op::Pow: {
            uint8_t rep[4] = {0, 0, 0, 0};
            sm3::emit(out, op, {dst, src_token(in.src[0], rep), src_token(in.src[1], rep)});
            return;
        }
        case Op::Nrm:
            sm3::emit(out, op, {dst, src_token(in.src[0], ident)});
            return;
        case Op::Tex: case Op::TexLod: case Op::TexProj: case Op::TexBias: {
            const Global& g = m.globals[in.a];
            unsigned control = in.op == Op::TexProj ? sm3::TEXLD_PROJECT : in.op == Op::TexBias ? sm3::TEXLD_BIAS : 0;
            sm3::emit(out, op, {dst, src_token(in.src[0], ident), sm3::src_token(sm3::REG_SAMPLER, g.reg)}, control);
            return;
        }
        default:
            break;
        }
        // What remains works lane by lane, so each source is rearranged by the same lmap as the
        // result.
        switch (src_count(in.op)) {
        case 1:
            sm3::emit(out, op, {dst, src_token(in.src[0], lmap)});
            break;
        case 2:
            sm3::emit(out, op, {dst, src_token(in.src[0], lmap), src_token(in.src[1], lmap)});
            break;
        default:
            sm3::emit(out, op, {dst, src_token(in.src[0], lmap), src_token(in.src[1], lmap), src_token(in.src[2], lmap)});
            break;
        }
    }

    void declarations()
    {
        for (size_t k = 0; k < defs.size(); k++)
            sm3::emit(out, sm3::OP_DEF, {sm3::dst_token(sm3::REG_CONST, def_regs[k]), sm3::float_token(defs[k][0]),
                                         sm3::float_token(defs[k][1]), sm3::float_token(defs[k][2]),
                                         sm3::float_token(defs[k][3])});
        for (size_t k = 0; k < m.inputs.size(); k++) {
            const IoSlot& s = m.inputs[k];
            if (in_reg[k] < 0)
                continue;
            // A pixel input declares just the components it has, so a width of 3 gives mask 7; a
            // vertex input declares the whole register.
            unsigned mask = m.pixel ? (1u << s.width) - 1 : unsigned(sm3::WRITE_ALL);
            if (s.misc == 0)
                mask = sm3::WRITE_X | sm3::WRITE_Y;
            sm3::RegisterType type = s.misc >= 0 ? sm3::REG_MISCTYPE : sm3::REG_INPUT;
            sm3::Usage usage = s.misc >= 0 ? sm3::USAGE_POSITION : (sm3::Usage)s.usage;
            sm3::emit(out, sm3::OP_DCL, {sm3::dcl_usage_token(usage, s.misc >= 0 ? 0 : s.index), sm3::dst_token(type, in_reg[k], mask)});
        }
        for (const Global& g : m.globals)
            if (g.used && g.type.base == Base::Sampler) {
                sm3::TextureType tt = g.type.sampler_dim == 3 ? sm3::TEX_VOLUME : g.type.sampler_dim == 4 ? sm3::TEX_CUBE
                                                                                                     : sm3::TEX_2D;
                // A sampler array needs one declaration for each register: three samplers from s2
                // on declare s2, s3 and s4.
                for (int k = 0; k < g.reg_count; k++)
                    sm3::emit(out, sm3::OP_DCL, {sm3::dcl_sampler_token(tt), sm3::dst_token(sm3::REG_SAMPLER, g.reg + k)});
            }
        // Pixel shader outputs are fixed registers and take no declaration. Vertex outputs are all
        // declared, written or not.
        if (!m.pixel)
            for (size_t k = 0; k < m.outputs.size(); k++) {
                const IoSlot& s = m.outputs[k];
                unsigned mask = s.usage == UsagePosition ? unsigned(sm3::WRITE_ALL) : (1u << s.width) - 1;
                if (s.usage == UsagePSize || s.usage == UsageFog)
                    mask = sm3::WRITE_X;
                sm3::emit(out, sm3::OP_DCL, {sm3::dcl_usage_token(sm3::Usage(s.usage), s.index), sm3::dst_token(sm3::REG_OUTPUT, out_reg[k], mask)});
            }
    }

    int zero = -1;  // a literal 0 for the branches of selects
    Src a0;         // what the address register holds
    // Usable only after run has stored the literal's index in zero.
    Src zero_src()
    {
        Src s;
        s.v = zero;
        return s;
    }

    void run(const char* profile)
    {
        for (const Inst& in : m.code)
            if (in.op == Op::Select && zero < 0) {
                Inst z;
                z.op = Op::Const;
                z.width = 1;
                z.nsrc = 0;
                m.code.push_back(z);
                zero = (int)m.code.size() - 1;
            }
        check_ir(m, IrOrder::LiteralsAppended);
        // Comes after the zero literal is appended, so that lv has an entry for it.
        lv = live_values(m, &uses);
        // No instruction lists this literal as a source; the selects reach it through zero_src. It
        // has to be marked by hand, or place_literals would skip it and leave it without a
        // register.
        if (zero >= 0)
            lv[zero] = true;
        // The order matters: assign_places copies the registers of globals and inputs,
        // allocate_temps needs the finished ownership chains, and place_literals needs the
        // def_regs that assign_globals left free.
        assign_globals();
        assign_io();
        assign_places();
        allocate_temps();
        place_literals();
        // Stops before the first token is written, since after an error some registers may be
        // fillers.
        if (diag.errors)
            return;
        check_places();
        out.push_back(m.pixel ? sm3::PS_3_0 : sm3::VS_3_0);
        write_ctab(m, profile, out);
        declarations();
        // Remembered after the declarations, so the slot count covers instructions alone.
        size_t body = out.size();
        for (size_t i = 0; i < m.code.size(); i++)
            if (lv[i])
                emit_inst((int)i);
        out.push_back(sm3::OP_END);
        // The most instruction slots a shader model 3 device offers.
        unsigned slots = 0;
        // Steps over each opcode token together with its operands: a mov followed by two tokens
        // advances i by 3. The bound leaves out the end token.
        for (size_t i = body; i + 1 < out.size(); i += 1 + sm3::following_tokens(out[i])) {
            const sm3::OpcodeInfo* info = sm3::opcode_info(sm3::opcode_of(out[i]));
            slots += info ? info->slots : 0;
        }
        // Known only once the code is written, so in this case the error comes with a full token
        // stream already in out.
        if (slots > 32768)
            diag.error({0, 1, 1}, 5608, "compiled shader code uses too many instruction slots (%u, at most 32768)", slots);
    }
};

}  // namespace

bool generate(Module& m, const char* profile, Diag& diag, std::vector<uint32_t>& tokens)
{
    Gen g(m, diag, tokens);
    // Success means that this call added no error. Tokens are appended to the vector, which may
    // hold output even when the result is false, and a CompileAbort from the temporary allocation
    // passes through to the caller.
    int before = diag.errors;
    g.run(profile);
    return diag.errors == before;
}

}  // namespace hlsl
