// parser.cpp -- recursive-descent parser from tokens to the syntax tree
//
// A syntax error is reported once and ends the compile, as fxc does.
#include "ast.h"
#include "lexer.h"

#include <cstring>

namespace hlsl {

namespace {

struct Parser {
    // Held by reference, so the tokens must outlive the parser. The list must end with an End
    // token, because cur() does no bounds check.
    const std::vector<Token>& t;
    size_t i = 0;
    Program& prog;
    Diag& diag;
    bool pack_row_major = false;
    // Runs parallel to typedef_types: entry n of one belongs to entry n of the other.
    std::vector<std::string> typedef_names;
    std::vector<Type> typedef_types;

    Parser(const std::vector<Token>& toks, Program& p, Diag& d) : t(toks), prog(p), diag(d) {}

    const Token& cur() { return t[i]; }
    // Looking past the end yields the last token instead of reading outside the list.
    const Token& peek(int n) { return t[std::min(i + n, t.size() - 1)]; }
    // Matches punctuation tokens only; words go through is_ident().
    bool is(const char* p) { return cur().kind == Tok::Punct && cur().text == p; }
    bool is_ident(const char* w) { return cur().kind == Tok::Ident && cur().text == w; }
    void pragmas()
    {
        while (cur().kind == Tok::PackRowMajor || cur().kind == Tok::PackColumnMajor) {
            pack_row_major = cur().kind == Tok::PackRowMajor;
            i++;
        }
    }
    // Does not return, so callers can carry on as if their test had passed. what may be null when
    // there is no particular expectation to name.
    [[noreturn]] void fail(const char* what)
    {
        const Token& k = cur();
        if (k.kind == Tok::End)
            diag.error(k.pos, 3000, "syntax error: unexpected end of file");
        else
            diag.error(k.pos, 3000, "syntax error: unexpected token '%s'%s%s", k.text.c_str(), what ? ", expected " : "",
                       what ? what : "");
        throw CompileAbort();
    }
    void expect(const char* p)
    {
        if (!is(p))
            fail(p);
        i++;
    }
    // Keywords are ordinary identifier tokens, so this accepts one as a name; callers that treat a
    // word specially must test for it first.
    std::string ident()
    {
        if (cur().kind != Tok::Ident)
            fail("identifier");
        return t[i++].text;
    }
    bool accept(const char* p)
    {
        if (is(p)) {
            i++;
            return true;
        }
        return false;
    }

    // Recognises a built-in or declared type name at the cursor without consuming it.
    bool type_at(size_t k, Type* out)
    {
        // k is an index of its own, which lets callers look ahead of the cursor. out may be null
        // for a plain yes or no.
        const Token& tk = t[k];
        if (tk.kind != Tok::Ident)
            return false;
        const std::string& s = tk.text;
        // Declared structs and typedefs are searched before the built-in names, so a user's type
        // hides a built-in one of the same name.
        for (size_t n = 0; n < prog.structs.size(); n++)
            if (prog.structs[n].name == s) {
                if (out) {
                    *out = Type();
                    out->base = Base::Struct;
                    out->struct_index = (int)n;
                }
                return true;
            }
        for (size_t n = 0; n < typedef_names.size(); n++)
            if (typedef_names[n] == s) {
                if (out)
                    *out = typedef_types[n];
                return true;
            }
        static const char* const samplers[] = {"sampler", "sampler1D", "sampler2D", "sampler3D", "samplerCUBE", "texture"};
        for (int n = 0; n < 6; n++)
            if (s == samplers[n]) {
                if (out) {
                    *out = Type();
                    out->base = Base::Sampler;
                    // 1 and 3 stand for the 1D and 3D samplers and 4 for the cube; sampler,
                    // sampler2D and texture become 2. type_name() relies on the same numbers.
                    out->sampler_dim = n == 1 ? 1 : n == 3 ? 3 : n == 4 ? 4 : 2;
                }
                return true;
            }
        if (s == "void") {
            if (out)
                *out = Type();
            return true;
        }
        static const char* const scalars[] = {"float", "half", "double", "int", "uint", "dword", "bool", "min16float", "min10float"};
        for (const char* sc : scalars) {
            // Matches a scalar name as a prefix and then reads the rest as a size: float4x3 leaves
            // "4x3", so 4 rows and 3 columns. A rest that is not a size moves on to the next
            // scalar name.
            size_t n = strlen(sc);
            if (s.compare(0, n, sc) != 0)
                continue;
            Type ty;
            // Decides by the first letters. dword and double both start with d, and the second
            // letter o sends double to Float; half and the min names fall through to Float as
            // well.
            ty.base = sc[0] == 'b' ? Base::Bool : (sc[0] == 'i' || sc[0] == 'u' || sc[0] == 'd') && sc[1] != 'o' ? Base::Int : Base::Float;
            const char* rest = s.c_str() + n;
            if (*rest == 0) {
                // Plain float has 0 dimensions, whereas float1 is a vector with one column.
                ty.dims = 0;
            } else if (rest[0] >= '1' && rest[0] <= '4' && rest[1] == 0) {
                ty.dims = 1;
                ty.cols = rest[0] - '0';
            } else if (rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' && rest[2] <= '4' && rest[3] == 0) {
                ty.dims = 2;
                ty.rows = rest[0] - '0';
                ty.cols = rest[2] - '0';
            } else {
                continue;
            }
            if (out)
                *out = ty;
            return true;
        }
        // out is left untouched for these two, as their size comes from the template arguments.
        // Callers must send them to template_type().
        if (s == "vector" || s == "matrix")
            return true;
        return false;
    }

    // Template forms vector<float,4> and matrix<float,4,4>.
    Type template_type(bool matrix)
    {
        // Called with the cursor still on the word vector or matrix. Without arguments the type is
        // a float4 or float4x4.
        i++;
        Type ty;
        ty.base = Base::Float;
        ty.dims = matrix ? 2 : 1;
        ty.rows = ty.cols = 4;
        if (!accept("<"))
            return ty;
        Type el;
        // The element must have no dimensions of its own, so vector<float2,2> is refused.
        if (!type_at(i, &el) || el.dims != 0)
            fail("scalar type");
        i++;
        ty.base = el.base;
        // Reads the comma together with the number after it, so the two matrix dimensions are two
        // calls in a row, rows first.
        auto dim = [&]() {
            expect(",");
            if (cur().kind != Tok::Int || cur().num < 1 || cur().num > 4)
                fail("dimension 1 to 4");
            return (int)t[i++].num;
        };
        if (matrix) {
            ty.rows = dim();
            ty.cols = dim();
        } else {
            ty.cols = dim();
        }
        expect(">");
        return ty;
    }

    // Consumes one modifier and records it, or returns false with the cursor unmoved so that
    // callers can loop on it.
    bool modifier(VarDecl* d, int* major)
    {
        if (cur().kind != Tok::Ident)
            return false;
        const std::string& s = cur().text;
        if (s == "static") d->is_static = true;
        else if (s == "const") d->is_const = true;
        else if (s == "uniform") d->is_uniform = true;
        else if (s == "in") d->dir = ParamDir::In;
        else if (s == "out") d->dir = ParamDir::Out;
        else if (s == "inout") d->dir = ParamDir::InOut;
        else if (s == "row_major") *major = 1;
        else if (s == "column_major") *major = 2;
        else if (s != "extern" && s != "inline" && s != "volatile" && s != "shared" && s != "precise" &&
                 s != "nointerpolation" && s != "linear" && s != "centroid" && s != "noperspective" && s != "sample")
            return false;
        // Words such as extern, inline and the interpolation modifiers get here too; they are
        // accepted without being recorded.
        i++;
        return true;
    }

    // Looks ahead without moving the cursor. Its word list must stay in step with the one in
    // modifier(), or a statement that begins with a missing word would be parsed as an expression.
    bool starts_decl()
    {
        size_t k = i;
        while (t[k].kind == Tok::Ident) {
            static const char* const mods[] = {"static", "const", "uniform", "in", "out", "inout", "row_major", "column_major",
                                               "extern", "inline", "volatile", "shared", "precise", "nointerpolation",
                                               "linear", "centroid", "noperspective", "sample"};
            bool m = false;
            for (const char* w : mods)
                m = m || t[k].text == w;
            if (!m)
                break;
            k++;
        }
        if (t[k].kind == Tok::Ident && t[k].text == "struct")
            return true;
        // A type name followed by a parenthesis is a constructor call, so float3(1, 2, 3) starts
        // an expression and float3 v a declaration.
        return type_at(k, nullptr) && !(t[k + 1].kind == Tok::Punct && t[k + 1].text == "(");
    }

    // Modifiers and a type; major is 1 for row_major, 2 for column_major.
    Type decl_type(VarDecl* d, bool* has_type = nullptr)
    {
        int major = 0;
        pragmas();
        while (modifier(d, &major))
            pragmas();
        Type ty;
        if (is_ident("struct")) {
            ty = struct_def();
        } else if (is_ident("vector") || is_ident("matrix")) {
            // Must be tested before type_at(), which also recognises these words but does not fill
            // in ty.
            ty = template_type(cur().text == "matrix");
        } else if (type_at(i, &ty)) {
            i++;
        } else if (has_type) {
            *has_type = false;
            // With has_type given, a missing type is reported through it instead of as an error.
            // Modifiers read before this point stay consumed.
            return ty;
        } else {
            fail("type");
        }
        // Modifiers may also follow the type, as in float const x.
        while (modifier(d, &major))
            ;
        if (ty.dims == 2)
            ty.row_major = major ? major == 1 : pack_row_major;
        if (has_type)
            *has_type = true;
        return ty;
    }

    // Handles a definition with or without a name, and also a mere reference such as struct Light
    // a.
    Type struct_def()
    {
        i++;  // struct
        std::string name;
        if (cur().kind == Tok::Ident)
            name = ident();
        Type ty;
        ty.base = Base::Struct;
        if (!is("{")) {
            for (size_t n = 0; n < prog.structs.size(); n++)
                if (prog.structs[n].name == name)
                    ty.struct_index = (int)n;
            // The index is still negative if no struct of that name has been declared so far.
            if (ty.struct_index < 0) {
                diag.error(t[i - 1].pos, 3000, "unknown struct '%s'", name.c_str());
                throw CompileAbort();
            }
            return ty;
        }
        expect("{");
        // Kept local while the members are read, since a nested definition may grow prog.structs.
        // It also means that a struct is not yet known inside its own body.
        StructDef sd;
        sd.name = name;
        while (!is("}")) {
            VarDecl proto;
            Type mt = decl_type(&proto);
            // Declarators share the type but not the array size: in float a[2], b; only a is an
            // array.
            do {
                VarDecl m;
                m.pos = cur().pos;
                m.name = ident();
                m.type = mt;
                array_suffix(m.type);
                semantics(m);
                sd.members.push_back(std::move(m));
            } while (accept(","));
            expect(";");
        }
        expect("}");
        prog.structs.push_back(std::move(sd));
        // Taken after the push, because nested structs may have been added first.
        ty.struct_index = (int)prog.structs.size() - 1;
        return ty;
    }

    void array_suffix(Type& ty)
    {
        if (!is("["))
            return;
        i++;
        if (accept("]")) {
            // The negative count is a marker that lowering replaces with the number of elements
            // found in the initializer.
            ty.array = -1;  // sized by its initializer
            return;
        }
        ExprP size = expr();
        expect("]");
        int n = 0;
        // The size must fold to a whole number from 1 to 65536, so zero cannot be confused with
        // the value that means no array.
        if (!const_int(size.get(), &n) || n <= 0 || n > 65536) {
            diag.error(size->pos, 3058, "array dimensions must be literal scalar expressions");
            throw CompileAbort();
        }
        if (is("[")) {
            diag.error(cur().pos, 3000, "multi-dimensional arrays are not supported");
            throw CompileAbort();
        }
        ty.array = n;
    }

    // Folds the integer expressions that can size an array.
    bool const_int(const Expr* e, int* out)
    {
        // Accepts literals, unary minus and the four basic operators. Names are refused, even
        // those of constants. out may have been written when the result is false.
        if (e->kind == ExprKind::Lit) {
            // Written as a negated range test so that NaN fails as well. It has to precede the
            // cast, which is undefined for values an int cannot hold.
            if (!(e->value >= -65536 && e->value <= 65536))
                return false;
            *out = (int)e->value;
            // Rejects fractions: 2.5 becomes 2 and no longer compares equal, while 4.0 passes.
            return e->value == (double)*out;
        }
        int a, b;
        if (e->kind == ExprKind::Unary && e->name == "-" && const_int(e->args[0].get(), &a)) {
            *out = -a;
            return true;
        }
        if (e->kind == ExprKind::Binary && const_int(e->args[0].get(), &a) && const_int(e->args[1].get(), &b)) {
            // Operands may be as large as 65536, and 65536 * 65536 does not fit in an int.
            // Division by zero drops to the final branch and is refused.
            long long r;
            if (e->name == "+") r = (long long)a + b;
            else if (e->name == "-") r = (long long)a - b;
            else if (e->name == "*") r = (long long)a * b;
            else if (e->name == "/" && b != 0) r = a / b;
            else return false;
            // Intermediate results obey the same limit, which keeps the operands of outer
            // operators small.
            if (r < -65536 || r > 65536)
                return false;
            *out = (int)r;
            return true;
        }
        return false;
    }

    void semantics(VarDecl& d)
    {
        // Several annotations may follow one another, as in : TEXCOORD0 : register(c4). A later
        // one of the same kind replaces the earlier.
        while (accept(":")) {
            if (is_ident("register")) {
                i++;
                expect("(");
                std::string r = ident();
                if (accept(",")) {  // profile-qualified: register(ps, c0)
                    // The profile name just read is discarded and the register takes its place.
                    r = ident();
                }
                expect(")");
                // c12 splits into set c and index 12. Case is ignored, and more than four digits
                // are refused, which keeps atoi within range.
                char set = r.empty() ? 0 : (char)tolower((unsigned char)r[0]);
                const char* num = r.c_str() + 1;
                bool digits = *num != 0 && strlen(num) < 5;
                for (const char* p = num; *p; p++)
                    digits = digits && isdigit((unsigned char)*p);
                if ((set != 'c' && set != 's') || !digits) {
                    // The cursor is past the closing parenthesis, so two tokens back is the
                    // register name. Parsing goes on and the register fields keep their previous
                    // values.
                    diag.error(t[i - 2].pos, 3530, "invalid register specification '%s'", r.c_str());
                    continue;
                }
                d.reg_set = set;
                d.reg_index = atoi(num);
            } else if (is_ident("packoffset")) {
                diag.error(cur().pos, 3530, "packoffset is not supported for this target");
                throw CompileAbort();
            } else {
                d.semantic = ident();
            }
        }
    }

    // The cursor must stand on the opening token, since the loop stops as soon as the level is
    // zero. Nested pairs are counted, and the skipped tokens leave no trace in the tree.
    void skip_balanced(const char* open, const char* close)
    {
        int level = 0;
        do {
            if (cur().kind == Tok::End)
                fail(close);
            if (is(open))
                level++;
            else if (is(close))
                level--;
            i++;
        } while (level > 0);
    }

    void top_level()
    {
        pragmas();
        if (cur().kind == Tok::End)
            return;
        if (accept(";"))
            return;
        if (is_ident("typedef")) {
            i++;
            VarDecl d;
            Type ty = decl_type(&d);
            do {
                typedef_names.push_back(ident());
                // A fresh copy per name keeps array sizes apart: typedef float4 rows[3], one;
                // makes only rows an array.
                Type tt = ty;
                array_suffix(tt);
                typedef_types.push_back(tt);
            } while (accept(","));
            expect(";");
            return;
        }
        VarDecl proto;
        SrcPos tpos = cur().pos;
        Type ty = decl_type(&proto);
        // The usual end of a struct definition. For other types it draws a warning but no error.
        if (accept(";")) {
            if (ty.base != Base::Struct)
                diag.warning(tpos, 3000, "declaration does not declare anything");
            return;
        }
        SrcPos npos = cur().pos;
        std::string name = ident();
        // Functions and variables look alike up to the name; the parenthesis decides.
        if (is("(")) {
            function(ty, name, npos);
            return;
        }
        // The first name was read before the loop and later ones are read at its end. Modifiers
        // come from proto, while array size, semantic and initializer belong to the single
        // variable.
        for (;;) {
            VarDecl d;
            d.is_static = proto.is_static;
            d.is_const = proto.is_const;
            d.is_uniform = proto.is_uniform;
            d.name = name;
            d.pos = npos;
            d.type = ty;
            array_suffix(d.type);
            semantics(d);
            if (is("<"))
                skip_balanced("<", ">");  // annotations
            if (accept("=")) {
                if (is_ident("sampler_state")) {
                    // The state block is skipped and the variable ends up without an initializer.
                    i++;
                    skip_balanced("{", "}");
                } else {
                    d.init = init_expr();
                }
            }
            prog.globals.push_back(std::move(d));
            if (!accept(","))
                break;
            npos = cur().pos;
            name = ident();
        }
        expect(";");
    }

    void function(const Type& ret, const std::string& name, SrcPos pos)
    {
        Function f;
        f.name = name;
        f.pos = pos;
        f.ret = ret;
        expect("(");
        // Only a lone void means no parameters, which is why the token after it is checked too.
        if (is_ident("void") && peek(1).kind == Tok::Punct && peek(1).text == ")")
            i++;
        while (!is(")")) {
            VarDecl p;
            p.pos = cur().pos;
            // The parameter itself receives the modifiers, so its direction and uniform flag are
            // set here.
            p.type = decl_type(&p);
            p.pos = cur().pos;
            p.name = ident();
            array_suffix(p.type);
            semantics(p);
            if (accept("="))
                p.init = assign_expr();
            f.params.push_back(std::move(p));
            if (!accept(","))
                break;
        }
        expect(")");
        if (accept(":"))
            f.ret_semantic = ident();
        if (accept(";")) {
            // A prototype is stored with a null body, so the list can hold both it and the later
            // definition under one name.
            prog.funcs.push_back(std::move(f));
            return;
        }
        f.body = block();
        prog.funcs.push_back(std::move(f));
    }

    StmtP make(StmtKind k, SrcPos pos)
    {
        StmtP s(new Stmt());
        s->kind = k;
        s->pos = pos;
        return s;
    }

    StmtP block()
    {
        StmtP b = make(StmtKind::Block, cur().pos);
        expect("{");
        while (!is("}")) {
            if (cur().kind == Tok::End)
                fail("}");
            b->body.push_back(statement());
        }
        i++;
        return b;
    }

    StmtP declaration()
    {
        StmtP s = make(StmtKind::Decl, cur().pos);
        VarDecl proto;
        Type ty = decl_type(&proto);
        // A struct defined inside a function joins the program's common list and stays known after
        // its block ends. Nothing is left to execute, so the statement is empty.
        if (is(";") && ty.base == Base::Struct) {
            i++;
            s->kind = StmtKind::Empty;
            return s;
        }
        do {
            VarDecl d;
            d.is_static = proto.is_static;
            // Modifiers are written once but apply to each name in the list.
            d.is_const = proto.is_const;
            d.pos = cur().pos;
            d.name = ident();
            d.type = ty;
            array_suffix(d.type);
            semantics(d);
            if (accept("="))
                d.init = init_expr();
            s->decls.push_back(std::move(d));
        } while (accept(","));
        expect(";");
        return s;
    }

    StmtP statement()
    {
        pragmas();
        while (is("[")) {
            // Attributes are skipped as a balanced group and do not affect the tree.
            skip_balanced("[", "]");  // attributes such as [unroll] or [branch]
            pragmas();
        }
        SrcPos pos = cur().pos;
        if (is("{"))
            return block();
        if (accept(";"))
            return make(StmtKind::Empty, pos);
        if (cur().kind == Tok::Ident) {
            // Refers to the token itself, so it still names the keyword after the cursor has moved
            // on.
            const std::string& w = cur().text;
            if (w == "if") {
                i++;
                StmtP s = make(StmtKind::If, pos);
                expect("(");
                s->expr = expr();
                expect(")");
                s->then_s = statement();
                // An inner if takes the else first, because it is parsed completely before control
                // comes back here.
                if (is_ident("else")) {
                    i++;
                    s->else_s = statement();
                }
                return s;
            }
            if (w == "for") {
                i++;
                StmtP s = make(StmtKind::For, pos);
                expect("(");
                if (accept(";")) {
                    // body[0] is the loop's initial part and is null when absent. expr and step
                    // are likewise left null, and the repeated statement goes into then_s.
                    s->body.push_back(nullptr);
                } else if (starts_decl()) {
                    // declaration() consumes its own semicolon, unlike the expression case below.
                    s->body.push_back(declaration());
                } else {
                    StmtP e = make(StmtKind::Expr, cur().pos);
                    e->expr = expr();
                    expect(";");
                    s->body.push_back(std::move(e));
                }
                if (!is(";"))
                    s->expr = expr();
                expect(";");
                if (!is(")"))
                    s->step = expr();
                expect(")");
                s->then_s = statement();
                return s;
            }
            if (w == "while") {
                i++;
                StmtP s = make(StmtKind::While, pos);
                expect("(");
                s->expr = expr();
                expect(")");
                s->then_s = statement();
                return s;
            }
            if (w == "do") {
                i++;
                StmtP s = make(StmtKind::Do, pos);
                // The body is read before the word while, so that word is taken as the end of this
                // loop and not as a new one.
                s->then_s = statement();
                if (!is_ident("while"))
                    fail("while");
                i++;
                expect("(");
                s->expr = expr();
                expect(")");
                expect(";");
                return s;
            }
            if (w == "break" || w == "continue" || w == "discard") {
                i++;
                expect(";");
                return make(w == "break" ? StmtKind::Break : w == "continue" ? StmtKind::Continue : StmtKind::Discard, pos);
            }
            if (w == "return") {
                i++;
                StmtP s = make(StmtKind::Return, pos);
                // A bare return leaves expr null.
                if (!is(";"))
                    s->expr = expr();
                expect(";");
                return s;
            }
            // Tested after the keywords. Words that begin neither a keyword statement nor a
            // declaration fall through to an expression.
            if (starts_decl())
                return declaration();
        }
        StmtP s = make(StmtKind::Expr, pos);
        s->expr = expr();
        expect(";");
        return s;
    }

    // name carries whatever text the kind needs, such as the operator, the called function or the
    // member.
    ExprP make_e(ExprKind k, SrcPos pos, const std::string& name = std::string())
    {
        ExprP e(new Expr());
        e->kind = k;
        e->pos = pos;
        e->name = name;
        return e;
    }

    // Nested braces become nested InitList nodes. A comma before the closing brace is allowed, so
    // {1, 2,} has two entries.
    ExprP init_expr()
    {
        if (!is("{"))
            return assign_expr();
        ExprP e = make_e(ExprKind::InitList, cur().pos);
        i++;
        while (!is("}")) {
            e->args.push_back(init_expr());
            if (!accept(","))
                break;
        }
        expect("}");
        return e;
    }

    // Commas group to the left: a, b, c becomes ((a, b), c). Argument lists call assign_expr()
    // instead, so that their commas separate arguments.
    ExprP expr()
    {
        ExprP e = assign_expr();
        while (is(",")) {
            ExprP c = make_e(ExprKind::Comma, cur().pos);
            i++;
            c->args.push_back(std::move(e));
            c->args.push_back(assign_expr());
            e = std::move(c);
        }
        return e;
    }

    // The right side recurses into this method, so a = b = c becomes a = (b = c). Whether the left
    // side can be assigned to is not checked here.
    ExprP assign_expr()
    {
        ExprP lhs = cond_expr();
        static const char* const ops[] = {"=", "+=", "-=", "*=", "/=", "%=", nullptr};
        for (int k = 0; ops[k]; k++)
            if (is(ops[k])) {
                ExprP a = make_e(ExprKind::Assign, lhs->pos, ops[k]);
                i++;
                a->args.push_back(std::move(lhs));
                a->args.push_back(assign_expr());
                return a;
            }
        return lhs;
    }

    ExprP cond_expr()
    {
        ExprP c = binary(1);
        if (!is("?"))
            return c;
        ExprP e = make_e(ExprKind::Cond, c->pos);
        i++;
        e->args.push_back(std::move(c));
        e->args.push_back(assign_expr());
        expect(":");
        // Recursion on the last branch makes a ? b : c ? d : e read as a ? b : (c ? d : e).
        e->args.push_back(assign_expr());
        return e;
    }

    // Returns 1 for the loosest operator up to 10 for the tightest, and 0 for a token that is not
    // a binary operator. Unused slots in a row are null and end the inner search.
    int prec(const Token& k)
    {
        if (k.kind != Tok::Punct)
            return 0;
        static const char* const levels[][4] = {{"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="},
                                                {"<", ">", "<=", ">="}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
        for (int l = 0; l < 10; l++)
            for (int n = 0; n < 4 && levels[l][n]; n++)
                if (k.text == levels[l][n])
                    return l + 1;
        return 0;
    }

    // Parses operators that bind at least as tightly as min_prec. In a + b * c, the plus has level
    // 9 and asks for 10 on its right, so b * c is taken whole.
    ExprP binary(int min_prec)
    {
        ExprP a = unary();
        for (;;) {
            int p = prec(cur());
            if (!p || p < min_prec)
                return a;
            ExprP b = make_e(ExprKind::Binary, a->pos, cur().text);
            i++;
            b->args.push_back(std::move(a));
            // Asking for one level more makes equal operators group to the left: 1 - 2 - 3 becomes
            // (1 - 2) - 3.
            b->args.push_back(binary(p + 1));
            a = std::move(b);
        }
    }

    ExprP unary()
    {
        SrcPos pos = cur().pos;
        if (is("-") || is("+") || is("!") || is("~") || is("++") || is("--")) {
            ExprP e = make_e(ExprKind::Unary, pos, cur().text);
            i++;
            e->args.push_back(unary());
            return e;
        }
        // Cast: (type) expr
        if (is("(") && type_at(i + 1, nullptr)) {
            // A type after the parenthesis does not prove a cast: (float3(0, 0, 1) * k) starts the
            // same way. If no closing parenthesis follows the type, the cursor goes back and the
            // text is read as an expression.
            size_t save = i;
            i++;
            VarDecl d;
            Type ty = decl_type(&d);
            array_suffix(ty);
            if (accept(")")) {
                ExprP e = make_e(ExprKind::Cast, pos);
                e->type = ty;
                // The operand includes its postfix parts, so (float3)v.xyz casts v.xyz.
                e->args.push_back(unary());
                return e;
            }
            i = save;
        }
        return postfix(primary());
    }

    ExprP primary()
    {
        SrcPos pos = cur().pos;
        // Still refers to the first token after the cursor moves, which the tests below rely on.
        const Token& k = cur();
        if (k.kind == Tok::Int || k.kind == Tok::Float) {
            ExprP e = make_e(ExprKind::Lit, pos);
            e->value = k.num;
            e->float_lit = k.kind == Tok::Float;
            i++;
            return e;
        }
        if (accept("(")) {
            ExprP e = expr();
            expect(")");
            return e;
        }
        if (k.kind == Tok::Ident && (k.text == "true" || k.text == "false")) {
            // The name tells a boolean literal from a number; its value is 1 or 0.
            ExprP e = make_e(ExprKind::Lit, pos, "bool");
            e->value = k.text == "true";
            i++;
            return e;
        }
        Type ty;
        if (k.kind == Tok::Ident && type_at(i, &ty)) {
            // template_type() moves past the word itself, while the other types need the explicit
            // step.
            if (k.text == "vector" || k.text == "matrix")
                ty = template_type(k.text == "matrix");
            else
                i++;
            ExprP e = make_e(ExprKind::Ctor, pos);
            e->type = ty;
            expect("(");
            while (!is(")")) {
                e->args.push_back(assign_expr());
                if (!accept(","))
                    break;
            }
            expect(")");
            return e;
        }
        std::string name = ident();
        // Names are not looked up here: a call and a variable differ just by the parenthesis.
        if (is("(")) {
            ExprP e = make_e(ExprKind::Call, pos, name);
            i++;
            while (!is(")")) {
                e->args.push_back(assign_expr());
                if (!accept(","))
                    break;
            }
            expect(")");
            return e;
        }
        return make_e(ExprKind::Var, pos, name);
    }

    ExprP postfix(ExprP e)
    {
        // Wraps the expression from the inside out, so a.b[1].x is member x of index 1 of member b
        // of a. The old node is moved into the new one, which then takes its place.
        for (;;) {
            SrcPos pos = cur().pos;
            if (accept(".")) {
                ExprP m = make_e(ExprKind::Member, e->pos, ident());
                m->args.push_back(std::move(e));
                e = std::move(m);
            } else if (accept("[")) {
                ExprP x = make_e(ExprKind::Index, pos);
                x->args.push_back(std::move(e));
                x->args.push_back(expr());
                expect("]");
                e = std::move(x);
            } else if (is("++") || is("--")) {
                ExprP p = make_e(ExprKind::Postfix, pos, cur().text);
                i++;
                p->args.push_back(std::move(e));
                e = std::move(p);
            } else {
                return e;
            }
        }
    }
};

}  // namespace

void parse(const std::vector<Token>& toks, Program& prog, Diag& diag)
{
    Parser p(toks, prog, diag);
    // Ends because a call either advances the cursor or throws.
    while (p.cur().kind != Tok::End)
        p.top_level();
}

// Gives the name used in messages. It is built from the parsed type and not the source text, so
// half4 with an array size of 2 prints as float4[2], and uint prints as int.
std::string type_name(const Type& t, const Program& prog)
{
    std::string s;
    switch (t.base) {
    case Base::Void: s = "void"; break;
    case Base::Bool: s = "bool"; break;
    case Base::Int: s = "int"; break;
    case Base::Float: s = "float"; break;
    case Base::Sampler: s = t.sampler_dim == 4 ? "samplerCUBE" : "sampler" + std::to_string(t.sampler_dim) + "D"; break;
    case Base::Struct: s = "struct " + prog.structs[t.struct_index].name; break;
    }
    if (t.dims == 1)
        s += std::to_string(t.cols);
    if (t.dims == 2)
        s += std::to_string(t.rows) + "x" + std::to_string(t.cols);
    if (t.array)
        s += "[" + std::to_string(t.array) + "]";
    return s;
}

}  // namespace hlsl
