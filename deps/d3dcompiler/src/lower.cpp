// lower.cpp -- lowering of one entry point to IR: globals, parameters, inputs and outputs
#include "lower.h"

#include "check.h"
#include "lower_state.h"

#include <cctype>
#include <cstdlib>

namespace hlsl {

// Never returns: the error is recorded first, then the throw unwinds the whole lowering. Callers
// rely on this and go on without a check of their own. msg may hold one %s, filled from arg.
void Lower::fatal(SrcPos p, int code, const char* msg, const std::string& arg)
{
    diag.error(p, code, msg, arg.c_str());
    throw CompileAbort();
}

// Splits off the trailing digits: "TexCoord3" gives "TEXCOORD" and 3, and no digits mean index 0.
// More than two digits give 99, which fails the limit of 16 and keeps atoi from overflowing. Both
// results are filled in even when it returns false.
bool Lower::parse_semantic(const std::string& sem, std::string* name, int* index)
{
    size_t k = sem.size();
    while (k > 0 && isdigit((unsigned char)sem[k - 1]))
        k--;
    *name = sem.substr(0, k);
    // Upper case makes semantics compare without regard to case, and usage_of expects it.
    for (char& ch : *name)
        ch = (char)toupper((unsigned char)ch);
    *index = k == sem.size() ? 0 : sem.size() - k > 2 ? 99 : atoi(sem.c_str() + k);
    return !name->empty() && *index < 16;
}

// The position in names is the Usage value, so the table must keep the order of that enum and the
// loop bound its length. Returns -1 for an unknown name.
int Lower::usage_of(const std::string& n)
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

// Element k of an array with a semantic takes the semantic's index plus k, as fxc numbers them.
static std::string nth_semantic(const std::string& sem, int k)
{
    // "TEXCOORD2" with k = 1 gives "TEXCOORD3". A name without digits counts from 0.
    size_t n = sem.size();
    while (n > 0 && isdigit((unsigned char)sem[n - 1]))
        n--;
    return sem.substr(0, n) + std::to_string((n == sem.size() ? 0 : atoi(sem.c_str() + n)) + k);
}

// True for a sized array of scalars or vectors that carries a semantic itself. Other arrays are
// not split and end in the type errors of make_input and make_output.
static bool semantic_array(const Type& t, const std::string& sem)
{
    return t.array > 0 && !sem.empty() && t.element().numeric() && t.element().dims != 2;
}

// Walks the type down to scalars and vectors. Each of these gets one slot in m.inputs and one
// Input instruction, and the values are put back together in the shape of the declared type.
Val Lower::make_input(const Type& t, const std::string& sem, const std::string& name, SrcPos p)
{
    if (t.base == Base::Struct && !t.array) {
        Val v;
        v.type = t;
        // Members use their own semantics; one given for the struct as a whole is not looked at.
        for (const VarDecl& mem : prog.structs[t.struct_index].members)
            v.elems.push_back(make_input(mem.type, mem.semantic, mem.name, mem.pos));
        return v;
    }
    if (semantic_array(t, sem)) {
        Val v;
        v.type = t;
        // float2 uv[2] : TEXCOORD1 takes TEXCOORD1 and TEXCOORD2.
        for (int k = 0; k < t.array; k++)
            v.elems.push_back(make_input(t.element(), nth_semantic(sem, k), name, p));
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
    // These pixel inputs are told apart by misc and leave usage at 0, which is also UsagePosition.
    // The duplicate test below therefore has to compare misc too.
    if (pixel && (sn == "VPOS" || sn == "SV_POSITION")) {
        slot.misc = 0;
    } else if (pixel && sn == "VFACE") {
        slot.misc = 1;
    } else {
        slot.usage = usage_of(sn);
        if (!ok || slot.usage < 0)
            fatal(p, 4502, "invalid input semantic '%s'", sem);
    }
    // Compares the decoded numbers and not the text, so "TEXCOORD" and "texcoord0" clash.
    for (const IoSlot& o : m.inputs)
        if (o.usage == slot.usage && o.index == slot.index && o.misc == slot.misc)
            fatal(p, 4502, "input semantic '%s' used more than once", sem);
    m.inputs.push_back(slot);
    Inst in;
    in.op = Op::Input;
    in.a = (int)m.inputs.size() - 1;
    // The Input instruction yields four components whatever was declared. A float2 keeps the first
    // two, and convert then turns the floats into the declared type.
    std::vector<Comp> c = comps_of(add(in), 4);
    c.resize(t.comps());
    return convert(numeric(vec_type(Base::Float, t.comps()), c), t, p, true);
}

// Mirrors make_input: it takes v apart along the type t and emits one Output instruction for each
// scalar or vector. v must have the shape of t, since elems is indexed by member and element
// number.
void Lower::make_output(const Val& v, const Type& t, const std::string& sem, const std::string& name, SrcPos p)
{
    if (t.base == Base::Struct && !t.array) {
        const StructDef& sd = prog.structs[t.struct_index];
        for (size_t k = 0; k < sd.members.size(); k++)
            make_output(v.elems[k], sd.members[k].type, sd.members[k].semantic, sd.members[k].name, sd.members[k].pos);
        return;
    }
    if (semantic_array(t, sem)) {
        for (int k = 0; k < t.array; k++)
            make_output(v.elems[k], t.element(), nth_semantic(sem, k), name, p);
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
    // A pixel shader may write only COLOR0 to COLOR3 and DEPTH0, or the SV_ names that usage_of
    // maps to them. Vertex outputs take any known usage and keep out_kind 0.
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
    // m.outputs also holds the slots of earlier calls, so an out parameter and the return value
    // cannot share a semantic.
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
    // The index of the slot just pushed, so the push has to come first.
    in.a = (int)m.outputs.size() - 1;
    add(in);
}

// The order matters: globals and parameters must have their values before the body is lowered, and
// outputs are read only after it, when the variables hold their final values.
void Lower::run(const char* entry)
{
    scopes.emplace_back();
    branch_pred = konst(1);
    st.ret = st.brk = st.cont = konst(1);
    const Function* f = nullptr;
    // Prototypes have no body and are passed over. With several matches the last one is taken.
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
        // global_is_static and global_var get one entry per global, in the order of prog.globals.
        // The flag tells whether the number in global_var indexes st.vars or m.globals.
        global_is_static.push_back(is_static);
        if (is_static) {
            if (g.type.base == Base::Sampler)
                fatal(g.pos, 3000, "'%s': samplers cannot be static", g.name);
            pos = g.pos;
            // A negative array size stands for empty brackets, where only the initial value can
            // give the length.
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
        // Register set 's' goes with samplers only and 'c' with everything else.
        if (g.reg_set && (g.reg_set == 's') != sampler)
            fatal(g.pos, 3530, "'%s': register type does not match the variable", g.name);
        // A float4x4 that spans 4 registers from c222 ends at 226. That is over 224 and warns in a
        // pixel shader, but fits the 256 of a vertex shader. Lowering goes on after the warning.
        int limit = sampler ? 16 : pixel ? 224 : 256;
        if (g.reg_set && g.reg_index + mg.reg_count > limit)
            diag.warning(g.pos, 3530, "register %s is beyond the register file of this target", g.name.c_str());
        m.globals.push_back(mg);
        global_var.push_back((int)m.globals.size() - 1);
    }
    scopes.emplace_back();
    func_base = 1;
    // Runs parallel to f->params, so the loop after the body can find each parameter's variable.
    std::vector<int> param_ids;
    for (const VarDecl& prm : f->params) {
        Val v;
        // A uniform parameter becomes one more global, after those declared at file level, and
        // gets no input slot.
        if (prm.is_uniform) {
            Global mg;
            mg.name = prm.name;
            mg.type = prm.type;
            mg.reg_set = prm.reg_set;
            mg.reg_index = prm.reg_set ? prm.reg_index : -1;
            mg.reg_count = reg_count(prm.type);
            m.globals.push_back(mg);
            int gi = (int)m.globals.size() - 1;
            // A sampler has no components to load, so its value carries just the type and the
            // global's number.
            v = prm.type.base == Base::Sampler ? Val() : uniform_val(gi, prm.type, 0);
            v.type = prm.type;
            v.global = gi;
        } else if (prm.dir == ParamDir::Out) {
            // Starts from zero instead of an input. An inout parameter takes the branch below, and
            // so has both an input and an output.
            v = zero_of(prm.type);
        } else {
            v = make_input(prm.type, prm.semantic, prm.name, prm.pos);
        }
        param_ids.push_back(new_var(prm.name, v));
    }
    // The return value lives in a variable with an empty name, which starts as zero and is read
    // back after the body.
    retval = new_var("", zero_of(f->ret));
    ret_type = f->ret;
    stmt(f->body.get());
    for (size_t k = 0; k < f->params.size(); k++) {
        // Output slots are numbered in this order: parameters as declared, then the return value.
        const VarDecl& prm = f->params[k];
        if (prm.dir != ParamDir::In && !prm.is_uniform)
            make_output(st.vars[param_ids[k]], prm.type, prm.semantic, prm.name, prm.pos);
    }
    if (f->ret.base != Base::Void)
        make_output(st.vars[retval], f->ret, f->ret_semantic, f->name, f->pos);
}

// A fatal error leaves as CompileAbort, which is not caught here, so the caller must catch it and
// not use the half-filled m. m keeps a pointer to prog, which has to outlive it.
bool lower(const Program& prog, const char* entry, bool pixel, Module& m, Diag& diag)
{
    m.pixel = pixel;
    m.prog = &prog;
    Lower l(prog, m, diag, pixel);
    // diag may already hold errors from earlier stages; only those added by this run make the
    // result false.
    int before = diag.errors;
    l.run(entry);
    check_ir(m, IrOrder::Strict);
    return diag.errors == before;
}

}  // namespace hlsl
