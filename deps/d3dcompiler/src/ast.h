// ast.h -- types and the syntax tree the parser builds
#pragma once
#include "diag.h"

#include <memory>
#include <string>
#include <vector>

namespace hlsl {

enum class Base { Void, Bool, Int, Float, Sampler, Struct };

// A value type: scalar (dims 0), vector (1) or matrix (2), sampler or struct,
// optionally an array of `array` elements.
struct Type {
    Base base = Base::Void;
    int dims = 0;
    int rows = 1;  // matrices only
    int cols = 1;  // vector size or matrix columns
    int array = 0;
    int sampler_dim = 2;
    int struct_index = -1;
    bool row_major = false;  // packing of a matrix

    bool numeric() const { return base == Base::Bool || base == Base::Int || base == Base::Float; }
    int comps() const { return dims == 2 ? rows * cols : cols; }
    Type element() const
    {
        Type t = *this;
        t.array = 0;
        return t;
    }
    bool same(const Type& o) const
    {
        return base == o.base && dims == o.dims && rows == o.rows && cols == o.cols && array == o.array &&
               struct_index == o.struct_index && (base != Base::Sampler || sampler_dim == o.sampler_dim);
    }
};

struct Expr;
struct Stmt;
using ExprP = std::unique_ptr<Expr>;
using StmtP = std::unique_ptr<Stmt>;

enum class ExprKind { Lit, Var, Unary, Postfix, Binary, Assign, Cond, Call, Ctor, Member, Index, Cast, Comma, InitList };

struct Expr {
    ExprKind kind;
    SrcPos pos;
    std::string name;  // variable, function, member or operator
    double value = 0;
    bool float_lit = false;
    Type type;  // of Ctor and Cast
    std::vector<ExprP> args;
};

enum class ParamDir { In, Out, InOut };

struct VarDecl {
    Type type;
    std::string name;
    SrcPos pos;
    std::string semantic;
    char reg_set = 0;  // 'c' or 's' when register() is given
    int reg_index = 0;
    bool is_static = false;
    bool is_const = false;
    bool is_uniform = false;
    ParamDir dir = ParamDir::In;
    ExprP init;
};

struct StructDef {
    std::string name;
    std::vector<VarDecl> members;
};

enum class StmtKind { Block, Decl, Expr, If, For, While, Do, Break, Continue, Return, Discard, Empty };

struct Stmt {
    StmtKind kind;
    SrcPos pos;
    std::vector<StmtP> body;     // Block; For: init in body[0] (may be null)
    std::vector<VarDecl> decls;  // Decl
    ExprP expr;                  // Expr, Return, If/While/Do condition, For condition
    ExprP step;                  // For
    StmtP then_s, else_s;        // If; loops use then_s as body
};

struct Function {
    std::string name;
    SrcPos pos;
    Type ret;
    std::string ret_semantic;
    std::vector<VarDecl> params;
    StmtP body;  // null for a prototype
};

struct Program {
    std::vector<StructDef> structs;
    std::vector<VarDecl> globals;
    std::vector<Function> funcs;
};

// Parses the preprocessed tokens; syntax errors go to diag.
struct Token;
void parse(const std::vector<Token>& toks, Program& prog, Diag& diag);

std::string type_name(const Type& t, const Program& prog);

}  // namespace hlsl
