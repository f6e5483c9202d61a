// lower_stmt.cpp -- statements: path flags, guarded stores, branches merged by selects, unrolled loops
#include "lower_state.h"

namespace hlsl {

namespace {

// Lowers statements to straight-line IR with no jumps. Three flags in st (ret, brk, cont) hold 1
// while the current path still runs, and stores select between new and old values by them. A
// branch whose condition is not constant is lowered on both sides from the same starting state and
// then merged, while loops are repeated until a flag or the condition becomes constant 0.
// branch_pred separately records the enclosing conditions, for effects such as kill that a merge
// cannot undo.
const int kMaxIterations = 1024;
const int kMaxTotalIterations = 65536;  // over all loops of a compile, nested ones included

}  // namespace

// True only when a flag is known to be 0 at compile time. A flag that depends on run-time data
// leaves the path possibly running, so lowering goes on with guarded stores.
bool Lower::dead()
{
    return is_const(st.ret, 0) || is_const(st.brk, 0) || is_const(st.cont, 0);
}

Comp Lower::alive()
{
    return and1(and1(st.ret, st.brk), st.cont);
}

// Stores need only alive, because merge discards what an untaken side wrote. A kill cannot be
// merged away, so it needs the branch conditions as well.
Comp Lower::exec_pred()
{
    return and1(alive(), branch_pred);
}

// Stores under the current flags: where the path no longer runs, the old value stays.
void Lower::store_comps(std::vector<Comp>& dst, const std::vector<Comp>& src)
{
    Comp a = alive();
    if (is_const(a, 1)) {
        dst = src;
        return;
    }
    dst = select({a}, src, dst);
}

void Lower::store_val(Val& dst, const Val& src)
{
    // A value with components, or with nothing in it, is stored directly. Structs and arrays
    // recurse, so each leaf gets its own guard.
    if (!dst.comps.empty() || dst.elems.empty()) {
        store_comps(dst.comps, src.comps);
        return;
    }
    for (size_t k = 0; k < dst.elems.size() && k < src.elems.size(); k++)
        store_val(dst.elems[k], src.elems[k]);
}

Comp Lower::cond_scalar(const Expr* e)
{
    Val c = expr(e);
    if (!c.type.numeric() || c.type.comps() != 1)
        fatal(e->pos, 3019, "if statement conditional expressions must evaluate to a scalar");
    return convert(c, scalar_type(Base::Bool), e->pos, true).comps[0];
}

// Expects st to hold the else side and takes the then side where c is set. The flags merge like
// variables: a break on the then side alone leaves brk as select(c, 0, 1).
void Lower::merge(const State& then_st, Comp c)
{
    if (st.vars.size() < then_st.vars.size())
        st.vars.resize(then_st.vars.size());
    for (size_t k = 0; k < then_st.vars.size(); k++)
        st.vars[k] = select_val(c, then_st.vars[k], st.vars[k]);
    st.ret = select({c}, {then_st.ret}, {st.ret})[0];
    st.brk = select({c}, {then_st.brk}, {st.brk})[0];
    st.cont = select({c}, {then_st.cont}, {st.cont})[0];
}

// Compares which IR components are named, not what they compute, so two different IR values count
// as a change even if they would be equal at run time.
bool Lower::same_val(const Val& a, const Val& b)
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
void Lower::step(const Expr* e, std::map<int, Val>& real)
{
    Comp a = alive();
    if (is_const(a, 1)) {
        expr(e);
        return;
    }
    std::vector<Val> pre = st.vars;
    Comp saved_ret = st.ret, saved_brk = st.brk;
    // With ret and brk at 1 (the loop has already reset cont), the stores in the step are
    // unguarded, so i++ turns constant 1 into constant 2 instead of a select.
    st.ret = st.brk = konst(1);
    expr(e);
    st.ret = saved_ret;
    st.brk = saved_brk;
    for (size_t id = 0; id < pre.size(); id++) {
        if (same_val(pre[id], st.vars[id]))
            continue;
        auto it = real.find((int)id);
        // Paths still in the loop take the stepped value, the others keep what they had when they
        // left. If a path breaks in the round where i is 1, i goes on to 2 and 3 in st while its
        // entry in real stays 1.
        const Val& old = it != real.end() ? it->second : pre[id];
        real[(int)id] = select_val(a, st.vars[id], old);
    }
}

// Variables of a scope are dropped with it, so unrolled bodies do not pile them up.
void Lower::loop(const Stmt* s)
{
    size_t base = st.vars.size();
    // Opened before the initializer, so a counter declared there belongs to the loop and is
    // dropped with it.
    scopes.emplace_back();
    if (s->kind == StmtKind::For && s->body[0])
        stmt(s->body[0].get());
    Comp saved_brk = st.brk, saved_cont = st.cont;
    st.brk = konst(1);
    std::map<int, Val> real;  // values after the loop of variables the step changes
    for (int n = 0;; n++) {
        if (dead())
            break;
        // Checked before the condition, so the round that would find the condition false counts
        // too: a plain counted loop can run its body at most 1023 times.
        if (n >= kMaxIterations)
            fatal(s->pos, 3511, "unable to unroll loop, loop does not appear to terminate in a timely manner (%s iterations)",
                  std::to_string(kMaxIterations));
        if (++total_iterations > kMaxTotalIterations)
            fatal(s->pos, 3511, "unable to unroll loop: the loops of this shader run more than %s iterations in all",
                  std::to_string(kMaxTotalIterations));
        st.cont = konst(1);
        // A do loop skips the test in its first round; later rounds test at the top, which equals
        // testing at the end of the round before.
        if (s->expr && (s->kind != StmtKind::Do || n > 0)) {
            Comp c = cond_scalar(s->expr.get());
            if (is_const(c, 0))
                break;
            // A condition unknown at compile time does not end the unrolling. It is folded into
            // brk, so later rounds are still lowered but store nothing on paths that have left.
            st.brk = and1(st.brk, c);
            if (dead())
                break;
        }
        Comp saved_pred = branch_pred;
        stmt(s->then_s.get());
        branch_pred = saved_pred;
        // continue skips only the rest of the body, so cont is set again before the step and the
        // next test.
        st.cont = konst(1);
        if (s->step && !dead())
            step(s->step.get(), real);
    }
    // Leaving this loop does not leave the one around it, so its flags come back. ret is not
    // restored, because a return inside the loop ends the function.
    st.brk = saved_brk;
    st.cont = saved_cont;
    // Gives variables that outlive the loop, such as a counter declared before it, the value each
    // path left with. This must come before the resize, which drops the loop's own variables.
    for (auto& kv : real)
        if (kv.first < (int)st.vars.size())
            st.vars[kv.first] = kv.second;
    scopes.pop_back();
    st.vars.resize(base);
}

// A null statement, such as a missing else, and code after a certain exit add nothing.
void Lower::stmt(const Stmt* s)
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
            // A negative array size marks an array declared without a length, which has to come
            // from the initializer.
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
        // Only the chosen side is lowered. A break inside it then clears brk to a constant, which
        // lets an unrolling loop stop.
        if (const_of(c, &f)) {
            stmt(f != 0 ? s->then_s.get() : s->else_s.get());
            break;
        }
        // Variables declared by either side end with it, as if it were a block.
        size_t base = st.vars.size();
        // Copied after the condition is lowered, so its side effects reach both sides, and before
        // the then side, so the else side does not see that side's stores.
        State before = st;
        Comp saved_pred = branch_pred;
        branch_pred = and1(saved_pred, c);
        scopes.emplace_back();
        stmt(s->then_s.get());
        // The scope is reused for the else side, which must not find names declared by the then
        // side.
        scopes.back().clear();
        State then_st = std::move(st);
        // Both sides are cut back to base, so merge pairs the same variables.
        then_st.vars.resize(base);
        st = std::move(before);
        branch_pred = and1(saved_pred, logic_not({c})[0]);
        stmt(s->else_s.get());
        scopes.pop_back();
        st.vars.resize(base);
        branch_pred = saved_pred;
        // For if (c) x = 2; else x = 3; the two states hold 2 and 3, and x becomes select(c, 2,
        // 3).
        merge(then_st, c);
        break;
    }
    case StmtKind::For:
    case StmtKind::While:
    case StmtKind::Do:
        loop(s);
        break;
    case StmtKind::Break:
        // Constant 0 within the current branch state; merging an enclosing if turns it into a
        // conditional flag.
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
            // Must come before ret is cleared, because the store is guarded by that flag. The same
            // guard keeps the value of an earlier return on paths that have already taken it.
            store_val(st.vars[retval], v);
        } else if (ret_type.base != Base::Void) {
            fatal(s->pos, 3080, "function must return a value");
        }
        st.ret = konst(0);
        break;
    case StmtKind::Discard:
        if (!pixel)
            fatal(s->pos, 4532, "cannot map expression to vs_3_0 instruction set");
        // A constant -1 discards wherever the path runs; kill replaces it with 0 elsewhere. No
        // flag is cleared, so the statements after it are still lowered.
        kill({konst(-1)});
        break;
    case StmtKind::Empty:
        break;
    }
}

}  // namespace hlsl
