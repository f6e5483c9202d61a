// lower_expr.cpp -- expressions: variables, l-values and assignment, operators, indexing and inlined calls
#include "lower_state.h"

#include <cmath>

namespace hlsl {

namespace {

// Calls are expanded in place, so recursion shows itself only as nesting that keeps growing. This
// bound turns it into an error.
const int kMaxCallDepth = 32;

}  // namespace

// The index stays valid until st.vars is cut back, but pointers into st.vars may not survive the
// push. The name goes into the innermost scope, which must exist.
int Lower::new_var(const std::string& name, Val v)
{
    st.vars.push_back(std::move(v));
    int id = (int)st.vars.size() - 1;
    scopes.back().push_back({name, id});
    return id;
}

int Lower::find_local(const std::string& name)
{
    // Searches inward scopes first and later declarations first, so shadowing works. The walk
    // stops at func_base, which keeps an inlined function from seeing its caller's locals.
    for (size_t s = scopes.size(); s-- > func_base;)
        for (size_t k = scopes[s].size(); k-- > 0;)
            if (scopes[s][k].first == name)
                return scopes[s][k].second;
    // The outermost scope lies below func_base and is visible from every function, so it is
    // searched separately and last.
    for (size_t k = 0; k < scopes[0].size(); k++)
        if (scopes[0][k].first == name)
            return scopes[0][k].second;
    return -1;
}

int Lower::find_global(const std::string& name)
{
    // Scans from the end, so the latest of several globals with one name is found.
    for (size_t g = prog.globals.size(); g-- > 0;)
        if (prog.globals[g].name == name)
            return (int)g;
    return -1;
}

Val Lower::var_val(const Expr* e)
{
    // Locals hide globals of the same name, so they must be tried first.
    int id = find_local(e->name);
    if (id >= 0)
        return st.vars[id];
    int g = find_global(e->name);
    if (g < 0)
        fatal(e->pos, 3004, "undeclared identifier '%s'", e->name);
    // Static globals live among the ordinary variables and change with assignments, so their
    // current value is read each time and never cached.
    if (global_is_static[g])
        return st.vars[global_var[g]];
    // A uniform keeps its value for the whole shader, so its components are built once and reused
    // under its module index.
    int mg = global_var[g];
    auto it = uniform_cache.find(mg);
    if (it != uniform_cache.end())
        return it->second;
    Val v;
    if (m.globals[mg].type.base == Base::Sampler) {
        // A sampler has no components to read; its value only carries which global it is.
        v.type = m.globals[mg].type;
        v.global = mg;
    } else {
        v = uniform_val(mg, m.globals[mg].type, 0);
    }
    uniform_cache[mg] = v;
    return v;
}

Lower::LRef Lower::lref(const Expr* e)
{
    // Turns an l-value into a pointer to the stored value plus a list of component positions. An
    // empty list means the whole value, so nested members and elements can be followed further
    // down.
    switch (e->kind) {
    case ExprKind::Var: {
        int id = find_local(e->name);
        if (id < 0) {
            int g = find_global(e->name);
            // Only static globals that are not const can be written; others leave id negative and
            // end in the errors below.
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
        // Writing v.xx would give one component two values, so a repeat is an error here although
        // reading it is allowed.
        std::vector<int> seen;
        for (int i : idx) {
            for (int s : seen)
                if (s == i)
                    fatal(e->pos, 3025, "l-value specifies const object or repeats a component");
            seen.push_back(i);
        }
        LRef r;
        r.val = base.val;
        // Positions are translated to those of the stored value. For v.zw.y the base holds {2, 3},
        // y is position 1, and the result is component 3.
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
        // Matrix components are stored row by row, so row 2 of a matrix with 3 columns is
        // components 6, 7 and 8.
        if (base.type.dims == 2) {
            for (int c = 0; c < base.type.cols; c++)
                r.sel.push_back(k * base.type.cols + c);
            r.type = vec_type(base.type.base, base.type.cols);
        } else {
            // A swizzled base is indexed through its own list: v.zw[1] writes component 3.
            r.sel.push_back(base.sel.empty() ? k : base.sel[k]);
            r.type = scalar_type(base.type.base);
        }
        return r;
    }
    default:
        fatal(e->pos, 3025, "l-value specifies const object");
    }
}

int Lower::const_index(const Expr* ie, const Type& t)
{
    // The target of a write must be known while lowering, so the index has to fold to a constant.
    // For matrices the limit is the number of rows, as one index picks a row.
    Val iv = expr(ie);
    float f;
    int limit = t.array ? t.array : t.dims == 2 ? t.rows : t.cols;
    if (iv.comps.size() != 1 || !const_of(iv.comps[0], &f))
        fatal(ie->pos, 3500, "array reference cannot be used as an l-value; not natively addressable");
    // Phrased as a negated range test so that NaN is rejected too. A fraction is cut off
    // afterwards, so 2.7 selects element 2.
    if (!(f >= 0 && f < limit))
        fatal(ie->pos, 3504, "array index out of bounds");
    return (int)f;
}

void Lower::assign_to(const Expr* lhs, const Val& rhs_in, SrcPos p)
{
    LRef r = lref(lhs);
    // Conversion comes before storing so that the value has one component for each selected
    // position.
    Val rhs = convert(rhs_in, r.type, p, false);
    if (r.sel.empty()) {
        store_val(*r.val, rhs);
        return;
    }
    // A partial write handles only the selected components: for v.xz it takes out 0 and 2, passes
    // them through store_comps and writes them back, leaving 1 and 3 alone.
    std::vector<Comp> cur;
    for (int i : r.sel)
        cur.push_back(r.val->comps[i]);
    store_comps(cur, rhs.comps);
    for (size_t k = 0; k < r.sel.size(); k++)
        r.val->comps[r.sel[k]] = cur[k];
}

Val Lower::expr(const Expr* e)
{
    // add stamps this position on new instructions and errors use it, so it is set before any code
    // is emitted.
    pos = e->pos;
    switch (e->kind) {
    case ExprKind::Lit: {
        Base b = e->name == "bool" ? Base::Bool : e->float_lit ? Base::Float : Base::Int;
        // Integers and booleans are carried as floats too; the type alone tells them apart.
        // Integers beyond 2^24 may therefore be rounded.
        return numeric(scalar_type(b), {konst((float)e->value)});
    }
    case ExprKind::Var:
        return var_val(e);
    case ExprKind::Unary:
        return unary(e);
    case ExprKind::Postfix: {
        // The old value is a copy, so the store that follows does not change what the expression
        // yields.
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
        // The right side is lowered before the target is resolved, because it can inline calls
        // that add variables while assign_to works with a pointer into them.
        Val rhs = expr(e->args[1].get());
        if (e->name != "=") {
            Val cur = expr(e->args[0].get());
            rhs = arith(e->name.substr(0, 1), cur, rhs, e->pos);
        }
        assign_to(e->args[0].get(), rhs, e->pos);
        // Reading the target again yields the value as stored, in the type of the left side rather
        // than that of the right.
        return expr(e->args[0].get());
    }
    case ExprKind::Cond: {
        // Both sides are lowered whatever the condition is, and select then picks one. Assignments
        // inside either side take effect: c ? i++ : j++ changes both i and j.
        Val c = expr(e->args[0].get());
        Val x = expr(e->args[1].get());
        Val y = expr(e->args[2].get());
        Type t = arith_type(x.type, y.type, e->pos);
        x = convert(x, t, e->pos, false);
        y = convert(y, t, e->pos, false);
        Type ct = t;
        ct.base = Base::Bool;
        // One condition may govern the whole value, or there must be exactly one per component.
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
        // Repeats are fine when reading, so v.xxx gives three copies of one component.
        for (int i : idx)
            c.push_back(base.comps[i]);
        return numeric(vec_type(base.type.base, (int)c.size()), c);
    }
    case ExprKind::Index:
        return index(e);
    case ExprKind::Cast: {
        Val v = expr(e->args[0].get());
        // A cast may spread a scalar over a larger type or cut a value down, but it cannot invent
        // components for a larger vector or matrix.
        if (v.type.numeric() && e->type.numeric() && v.type.comps() > 1 && e->type.comps() > v.type.comps())
            fatal(e->pos, 3017, "cannot convert from '%s'", tn(v.type) + "' to '" + tn(e->type));
        return convert(v, e->type, e->pos, true);
    }
    case ExprKind::Comma:
        // The left value is dropped, but its assignments must still happen first.
        expr(e->args[0].get());
        return expr(e->args[1].get());
    case ExprKind::InitList:
        fatal(e->pos, 3000, "syntax error: unexpected initializer list");
    }
    fatal(e->pos, 3000, "bad expression");
}

Val Lower::unary(const Expr* e)
{
    const std::string& op = e->name;
    if (op == "++" || op == "--") {
        Val old = expr(e->args[0].get());
        Val one = numeric(scalar_type(Base::Int), {konst(1)});
        assign_to(e->args[0].get(), arith(op == "++" ? "+" : "-", old, one, e->pos), e->pos);
        // Unlike the postfix form, the result is read after the store.
        return expr(e->args[0].get());
    }
    Val a = expr(e->args[0].get());
    if (!a.type.numeric() || a.type.array)
        fatal(e->pos, 3022, "scalar, vector, or matrix expected");
    if (op == "-") {
        Type t = a.type;
        // The negative of true is -1, which a boolean cannot hold.
        if (t.base == Base::Bool)
            t.base = Base::Int;
        return numeric(t, neg(a.comps));
    }
    if (op == "!") {
        Type t = a.type;
        t.base = Base::Bool;
        // logic_not computes 1 - a, so the operand must be brought to 0 or 1 first: an unconverted
        // 5 would give -4.
        return numeric(t, logic_not(convert(a, t, e->pos, true).comps));
    }
    if (op == "~")
        fatal(e->pos, 3082, "int or unsigned int type required");
    return a;
}

Val Lower::arith(const std::string& op, Val a, Val b, SrcPos p)
{
    // Both operands are brought to one common type before any work. t is that type, ot the type
    // the operands are converted to, and rt the type of the result.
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
        // Division multiplies by the reciprocal. Integers are then cut toward zero: 7 / 2 gives
        // 3.5 and then 3, and -7 / 2 gives -3.
        std::vector<Comp> q = op2(Op::Mul, xc, rcp_v(yc));
        return numeric(rt, t.base == Base::Int ? trunc_v(q) : q);
    }
    if (op == "%") return numeric(rt, fmod_v(xc, yc));
    if (op == "<") return numeric(rt, less(xc, yc));
    // Only less and greater_eq exist as helpers, so > and <= are formed by swapping the operands.
    if (op == ">") return numeric(rt, less(yc, xc));
    if (op == "<=") return numeric(rt, greater_eq(yc, xc));
    if (op == ">=") return numeric(rt, greater_eq(xc, yc));
    if (op == "==") return numeric(rt, equal(xc, yc, true));
    if (op == "!=") return numeric(rt, equal(xc, yc, false));
    // Operands are 0 or 1 here, so the product is a logical and, and the maximum below is a
    // logical or. Both sides have been evaluated already; there is no short circuit.
    if (op == "&&") return numeric(rt, op2(Op::Mul, xc, yc));
    if (op == "||") return numeric(rt, op2(Op::Max, xc, yc));
    // Bit operations only on constant integers.
    std::vector<Comp> r;
    for (size_t k = 0; k < xc.size(); k++) {
        float fa, fb;
        // The bound keeps a shift within 64 bits: a magnitude below 2^31 moved by at most 31
        // places stays below 2^62. The negated tests also turn NaN away.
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

Val Lower::index(const Expr* e)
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
    // A known index picks its element directly and needs no code.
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
        // Relative addressing counts registers, not elements. With 3 registers per element, index
        // 2 starts at 6, and b then steps through offsets 0, 1 and 2. A factor of 1 disappears in
        // emit.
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
        // Components must come out row by row. With row-major storage register r holds row r;
        // otherwise register k holds column k, and component r of it is taken.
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
        // At most one k matches. With four elements and index 2, k = 1 keeps element 0, k = 2
        // replaces it, and k = 3 keeps element 2.
        std::vector<Comp> c = equal(idx, {konst((float)k)}, true);
        r = select_val(c[0], ek, r);
    }
    return r;
}

Val Lower::call(const Expr* e)
{
    // Only functions with a body and the right number of parameters qualify. A program function
    // hides an intrinsic of its name, even when the argument count fits only the intrinsic.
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
    // Arguments are evaluated once, before the overload is chosen. An out argument brings no value
    // in, so it is not read.
    for (size_t k = 0; k < e->args.size(); k++)
        args.push_back(cands[0]->params[k].dir == ParamDir::Out ? Val() : expr(e->args[k].get()));
    const Function* best = cands[0];
    int best_score = -1;
    for (const Function* f : cands) {
        // Counts exact type matches. The strict comparison below keeps the earliest candidate on a
        // tie, and the first one is taken when nothing matches exactly.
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

Val Lower::inline_call(const Function& f, const Expr* e, std::vector<Val>& args)
{
    if (depth >= kMaxCallDepth)
        fatal(e->pos, 3500, "'%s': recursive functions are not allowed", f.name);
    for (size_t k = 0; k < args.size(); k++) {
        // Out parameters start at zero, so one the body never writes still has a defined value to
        // copy back.
        if (f.params[k].dir == ParamDir::Out)
            args[k] = zero_of(f.params[k].type);
        else
            args[k] = convert(args[k], f.params[k].type, e->args[k]->pos, false);
    }
    depth++;
    // The caller's scopes are set aside so that the body sees only the outermost scope and its own
    // names.
    std::vector<std::vector<std::pair<std::string, int>>> saved_scopes;
    size_t saved_base = func_base;
    saved_scopes.assign(scopes.begin() + 1, scopes.end());
    scopes.resize(1);
    scopes.emplace_back();
    func_base = 1;
    std::vector<int> ids;
    // Everything added from here on belongs to the callee. Parameters are fresh variables holding
    // copies, so writes in the body do not reach the caller's variables directly.
    size_t var_base = st.vars.size();
    for (size_t k = 0; k < args.size(); k++)
        ids.push_back(new_var(f.params[k].name, args[k]));
    int saved_ret = retval;
    Type saved_type = ret_type;
    Comp saved_flags[3] = {st.ret, st.brk, st.cont};
    Comp saved_pred = branch_pred;
    // Must run before the flags are reset below, while st still holds the caller's state.
    branch_pred = exec_pred();
    // The result starts at zero, which is what remains if the body stores no return value.
    retval = new_var("", zero_of(f.ret));
    ret_type = f.ret;
    st.ret = st.brk = st.cont = konst(1);
    stmt(f.body.get());
    // The result and the parameters are copied out before the resize discards the callee's
    // variables.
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
    // Copying back waits until the caller's scopes and flags are restored, since the argument
    // expressions name the caller's variables. It runs left to right, so if one variable is passed
    // for two out parameters, the later one is stored last.
    for (size_t k = 0; k < args.size(); k++)
        if (f.params[k].dir != ParamDir::In)
            assign_to(e->args[k].get(), outs[k], e->args[k]->pos);
    return result;
}

}  // namespace hlsl
