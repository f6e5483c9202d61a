// lower_state.h -- the lowering's state, shared by its files (private to the compiler)
//
// A value is held as a list of scalar components, each naming a component of
// an IR value (with negate and abs), so swizzles, constructors, matrices and
// structs cost nothing until an operation needs them as one register.
// Branches run both sides on copies of the variable state and merge with
// selects; break, continue and return clear flags that guard later stores.
// Instructions are folded and shared (same operation, same sources) as they
// are emitted, so loop counters become constants and loops unroll exactly.
// Every instruction added reads only values added before it.
#pragma once
#include "ir.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace hlsl {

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

inline Type scalar_type(Base b)
{
    Type t;
    t.base = b;
    return t;
}

inline Type vec_type(Base b, int n)
{
    Type t;
    t.base = b;
    t.dims = n == 1 ? 0 : 1;
    t.cols = n;
    return t;
}

// The lowering of one entry point; its member functions live in the lower_*.cpp files.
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

    // lower_emit.cpp: IR emission, identities, comparisons and selects
    int add(Inst in);
    Comp konst(float f);
    bool const_of(Comp c, float* out);
    bool is_const(Comp c, float f);
    Src src_of(const std::vector<Comp>& cs);
    std::vector<Comp> comps_of(int v, int width);
    std::vector<Comp> emit(Op op, int width, std::vector<std::vector<Comp>> args, int a = 0);
    bool all_const(const std::vector<Comp>& a, float f);
    bool simplify(Op op, int width, const std::vector<std::vector<Comp>>& args, std::vector<Comp>& out);
    std::vector<Comp> op1(Op op, const std::vector<Comp>& a);
    std::vector<Comp> op2(Op op, const std::vector<Comp>& a, const std::vector<Comp>& b);
    std::vector<Comp> op3(Op op, const std::vector<Comp>& a, const std::vector<Comp>& b, const std::vector<Comp>& c);
    std::vector<Comp> scalar_each(Op op, const std::vector<Comp>& a, const std::vector<Comp>* b = nullptr);
    static std::vector<Comp> neg(std::vector<Comp> a);
    std::vector<Comp> absv(std::vector<Comp> a);
    std::vector<Comp> ones(size_t n, float f);
    std::vector<Comp> sub(const std::vector<Comp>& a, const std::vector<Comp>& b);
    std::vector<Comp> less(const std::vector<Comp>& a, const std::vector<Comp>& b);
    std::vector<Comp> greater_eq(const std::vector<Comp>& a, const std::vector<Comp>& b);
    std::vector<Comp> equal(const std::vector<Comp>& a, const std::vector<Comp>& b, bool want_equal);
    std::vector<Comp> select(const std::vector<Comp>& c, const std::vector<Comp>& x, const std::vector<Comp>& y);
    std::vector<Comp> logic_not(const std::vector<Comp>& a);
    Comp and1(Comp a, Comp b);
    std::vector<Comp> floor_v(const std::vector<Comp>& a);
    std::vector<Comp> trunc_v(const std::vector<Comp>& a);
    std::vector<Comp> rcp_v(const std::vector<Comp>& a);
    std::vector<Comp> dot(const std::vector<Comp>& a, const std::vector<Comp>& b);
    std::vector<Comp> fmod_v(const std::vector<Comp>& a, const std::vector<Comp>& b);

    // lower_types.cpp: types and conversions, uniforms, constructors and initializers
    std::string tn(const Type& t);
    Val zero_of(const Type& t);
    Val numeric(const Type& t, std::vector<Comp> comps);
    std::vector<Comp> to_base(std::vector<Comp> c, Base from, Base to);
    Val convert(const Val& v, const Type& t, SrcPos p, bool explicit_cast);
    Type arith_type(const Type& a, const Type& b, SrcPos p);
    int reg_count(const Type& t);
    Comp ureg(int g, int reg, int comp);
    Val uniform_val(int g, const Type& t, int base);
    std::vector<int> swizzle(const Type& t, const std::string& s, SrcPos p);
    std::vector<Comp> trunc_if_float(const Val& v);
    Val select_val(Comp c, const Val& x, const Val& y);
    Val element(const Val& base, int k);
    void flatten(const Val& v, std::vector<Comp>& out, SrcPos p);
    Val construct(const Type& t, const Expr* e);
    void flatten_list(const Expr* e, std::vector<Comp>& c);
    Val init_val(Type t, const Expr* e);
    size_t flat_count(const Type& t);
    Val fill(const Type& t, const std::vector<Comp>& c, size_t& at, SrcPos p);
    Val float_val(const Val& v, SrcPos p);

    // lower_expr.cpp: variables, l-values, operators, indexing and inlined calls
    // Storage of an assignable expression, with the selected component indices.
    struct LRef {
        Val* val = nullptr;
        std::vector<int> sel;  // empty: the whole value
        Type type;
    };
    int new_var(const std::string& name, Val v);
    int find_local(const std::string& name);
    int find_global(const std::string& name);
    Val var_val(const Expr* e);
    LRef lref(const Expr* e);
    int const_index(const Expr* ie, const Type& t);
    void assign_to(const Expr* lhs, const Val& rhs_in, SrcPos p);
    Val expr(const Expr* e);
    Val unary(const Expr* e);
    Val arith(const std::string& op, Val a, Val b, SrcPos p);
    Val index(const Expr* e);
    Val call(const Expr* e);
    Val inline_call(const Function& f, const Expr* e, std::vector<Val>& args);

    // lower_intrinsics.cpp: matrix products, the math library, texture sampling and clip
    std::vector<Comp> column(const Val& mtx, int c);
    std::vector<Comp> row(const Val& mtx, int k);
    bool one_register(const std::vector<Comp>& c);
    std::vector<Comp> mad_chain(const std::vector<Comp>& s, const std::vector<std::vector<Comp>>& vecs);
    Val mul(const Val& a, const Val& b, SrcPos p);
    std::vector<Comp> sincos_of(Comp x, bool want_sin);
    Val intrinsic(const Expr* e);
    std::vector<Comp> atan2_v(const std::vector<Comp>& y, const std::vector<Comp>& x);
    std::vector<Comp> acos_v(const std::vector<Comp>& x);
    void kill(std::vector<Comp> c);
    Val texture(const Expr* e, std::vector<Val>& a);

    // lower_stmt.cpp: path flags, guarded stores, branches and unrolled loops
    bool dead();
    Comp alive();
    Comp exec_pred();
    void store_comps(std::vector<Comp>& dst, const std::vector<Comp>& src);
    void store_val(Val& dst, const Val& src);
    Comp cond_scalar(const Expr* e);
    void merge(const State& then_st, Comp c);
    static bool same_val(const Val& a, const Val& b);
    void step(const Expr* e, std::map<int, Val>& real);
    void loop(const Stmt* s);
    void stmt(const Stmt* s);

    // lower.cpp: the entry point, its inputs and outputs
    [[noreturn]] void fatal(SrcPos p, int code, const char* msg, const std::string& arg = std::string());
    bool parse_semantic(const std::string& sem, std::string* name, int* index);
    int usage_of(const std::string& n);
    Val make_input(const Type& t, const std::string& sem, const std::string& name, SrcPos p);
    void make_output(const Val& v, const Type& t, const std::string& sem, const std::string& name, SrcPos p);
    void run(const char* entry);
};

}  // namespace hlsl
