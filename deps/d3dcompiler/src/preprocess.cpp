// preprocess.cpp -- line-based preprocessing of token lines with macro expansion
//
// Each file is tokenized whole; directive lines are handled in order and the
// other lines of active regions are macro-expanded onto one output stream.
// A macro is never expanded inside its own expansion, and the output is
// capped, so expansion always ends.
#include "preprocess.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace hlsl {

namespace {

// Checked against the size of the vector an expand call appends to. For top-level text that is
// Pre::out, which included files share, so the cap covers the whole run and not one file.
const size_t kMaxTokens = 2000000;
const int kMaxIncludeDepth = 32;

// A function-like macro with no parameters still has function set, so an empty params list does
// not mean object-like. The body is stored unexpanded, and names in it are looked up when the
// macro is used.
struct Macro {
    bool function = false;
    std::vector<std::string> params;
    std::vector<Token> body;
};

// One entry per open #if, innermost last. For #if 0, #elif 1, #else the pair active/taken goes
// false/false, true/true, false/true, so at most one branch emits.
struct Cond {
    bool active;       // this branch emits
    bool taken;        // some branch of this #if was taken
    bool outer_active; // the enclosing region emits
    bool seen_else;
    SrcPos pos;
};

// State of one preprocess call. Macros, once_files and out are shared by the main file and
// everything it includes, while the conditional stack belongs to each run_file call.
struct Pre {
    Diag& diag;
    // May be null, in which case an #include that gets as far as opening its file reports a failed
    // open.
    IncludeHandler* include;
    std::map<std::string, Macro> macros;
    std::set<std::string> once_files;
    std::vector<Token> out;
    int depth = 0;

    explicit Pre(Diag& d, IncludeHandler* inc) : diag(d), include(inc) {}

    void expand(const std::vector<Token>& in, size_t begin, size_t end, std::set<std::string>& disabled,
                std::vector<Token>& dst, SrcPos use_pos, bool at_use);
    void run_file(const std::vector<Token>& toks, const void* data);
    void directive(const std::vector<Token>& line, std::vector<Cond>& conds, const void* data);
    long long eval_if(const std::vector<Token>& line, size_t start);
};

// Appends the expansion of in[begin, end) to dst. With at_use true, plain tokens keep their own
// position. With false they come from a macro body or argument and take use_pos, so later errors
// point at the outermost use. The disabled set holds the macros being expanded and is left as it
// was found.
void Pre::expand(const std::vector<Token>& in, size_t begin, size_t end, std::set<std::string>& disabled,
                 std::vector<Token>& dst, SrcPos use_pos, bool at_use)
{
    for (size_t i = begin; i < end; i++) {
        const Token& t = in[i];
        if (dst.size() > kMaxTokens) {
            diag.error(t.pos, 1000, "macro expansion is too large");
            throw CompileAbort();
        }
        auto m = t.kind == Tok::Ident && !disabled.count(t.text) ? macros.find(t.text) : macros.end();
        if (m == macros.end()) {
            dst.push_back(t);
            if (!at_use)
                dst.back().pos = use_pos;
            continue;
        }
        SrcPos pos = at_use ? t.pos : use_pos;
        const Macro& mac = m->second;
        std::vector<Token> body;
        if (mac.function) {
            // A function-like name without a following parenthesis is not a call and passes
            // through as an ordinary token.
            if (i + 1 >= end || in[i + 1].kind != Tok::Punct || in[i + 1].text != "(") {
                dst.push_back(t);
                continue;
            }
            // Collect the arguments between balanced parentheses.
            std::vector<std::vector<Token>> args(1);
            // Starts just past the opening parenthesis. Commas split arguments at level 0 only, so
            // F(a,(b,c)) yields the two arguments "a" and "(b,c)".
            size_t j = i + 2;
            int level = 0;
            for (; j < end; j++) {
                const Token& a = in[j];
                if (a.kind == Tok::Punct) {
                    if (a.text == "(")
                        level++;
                    else if (a.text == ")" && level-- == 0)
                        break;
                    else if (a.text == "," && level == 0) {
                        args.emplace_back();
                        continue;
                    }
                }
                args.back().push_back(a);
            }
            // Input is one line or a part of one, so a call must close within it. Otherwise the
            // rest of the range is dropped.
            if (j >= end) {
                diag.error(t.pos, 1004, "unexpected end of line in macro arguments of '%s'", t.text.c_str());
                return;
            }
            // The collector starts with one empty argument, so F() looks like one argument. It is
            // cleared for a macro without parameters but kept for one with a single parameter,
            // which may be empty.
            if (args.size() == 1 && args[0].empty() && mac.params.empty())
                args.clear();
            if (args.size() != mac.params.size()) {
                diag.error(t.pos, 1005, "wrong number of arguments to macro '%s'", t.text.c_str());
                // Resumes after the closing parenthesis, so the faulty call leaves nothing in the
                // output.
                i = j;
                continue;
            }
            // Arguments are expanded before this macro's name is disabled. With F(x) defined as
            // x+1, F(F(1)) therefore gives 1+1+1. The raw args are kept as well, because operands
            // of ## must be pasted unexpanded.
            std::vector<std::vector<Token>> expanded(args.size());
            for (size_t a = 0; a < args.size(); a++)
                expand(args[a], 0, args[a].size(), disabled, expanded[a], pos, false);
            for (size_t b = 0; b < mac.body.size(); b++) {
                const Token& bt = mac.body[b];
                // True when this token is the left operand of ##, which selects the raw argument
                // instead of the expanded one.
                bool pasted = b + 1 < mac.body.size() && mac.body[b + 1].kind == Tok::Punct && mac.body[b + 1].text == "##";
                size_t p = 0;
                while (p < mac.params.size() && !(bt.kind == Tok::Ident && mac.params[p] == bt.text))
                    p++;
                if (p < mac.params.size())
                    body.insert(body.end(), pasted ? args[p].begin() : expanded[p].begin(),
                                pasted ? args[p].end() : expanded[p].end());
                else if (!(bt.kind == Tok::Punct && bt.text == "##"))
                    body.push_back(bt);
                if (bt.kind == Tok::Punct && bt.text == "##" && !body.empty() && b + 1 < mac.body.size()) {
                    // Join the last token with the first of what follows.
                    const Token& nt = mac.body[b + 1];
                    size_t q = 0;
                    while (q < mac.params.size() && !(nt.kind == Tok::Ident && mac.params[q] == nt.text))
                        q++;
                    // The right operand is also taken raw. With a##b as body and arguments x and
                    // y, body holds x, next holds y, and the pair is replaced by the single token
                    // xy.
                    std::vector<Token> next = q < mac.params.size() ? args[q] : std::vector<Token>{nt};
                    if (!next.empty()) {
                        std::string joined = body.back().text + next[0].text;
                        // The joined text is tokenized again because its kind can change and it
                        // may split into several tokens. Newline tokens the tokenizer adds are
                        // left out, since they would otherwise end up inside the line.
                        std::vector<Token> re = tokenize(joined.c_str(), joined.size(), pos.file, diag);
                        body.pop_back();
                        for (const Token& rt : re)
                            if (rt.kind != Tok::Newline)
                                body.push_back(rt);
                        body.insert(body.end(), next.begin() + 1, next.end());
                    }
                    // The right operand is already in body, so it is skipped. In a##b##c the loop
                    // then lands on the second ##, which joins c to the result so far.
                    b++;
                }
            }
            i = j;
        } else {
            body = mac.body;
        }
        // The body is scanned again with this name disabled, so a macro that mentions itself
        // leaves that mention as plain text. The name must be enabled again afterwards, or later
        // uses on the same line would not expand.
        disabled.insert(m->first);
        std::string name = m->first;
        expand(body, 0, body.size(), disabled, dst, pos, false);
        disabled.erase(name);
    }
}

// Integer expression of #if and #elif; unknown identifiers count as 0.
struct IfExpr {
    const std::vector<Token>& t;
    size_t i;
    Diag& diag;
    SrcPos pos;
    bool bad = false;

    bool is(const char* p) { return i < t.size() && t[i].kind == Tok::Punct && t[i].text == p; }
    long long primary()
    {
        if (i >= t.size()) {
            bad = true;
            return 0;
        }
        const Token& k = t[i++];
        // The limit lies just below 2^63, so the cast cannot overflow. Larger literals become
        // LLONG_MAX.
        if (k.kind == Tok::Int)
            return k.num < 9.2e18 ? (long long)k.num : LLONG_MAX;
        if (k.kind == Tok::Ident)
            return 0;
        if (k.kind == Tok::Punct) {
            if (k.text == "(") {
                long long v = cond();
                if (is(")"))
                    i++;
                else
                    bad = true;
                return v;
            }
            if (k.text == "!")
                return !primary();
            // Negates in unsigned arithmetic because negating LLONG_MIN as a signed value is
            // undefined. The +, - and * operators in binary() do the same.
            if (k.text == "-")
                return (long long)(0ull - (unsigned long long)primary());
            if (k.text == "+")
                return primary();
            if (k.text == "~")
                return ~primary();
        }
        bad = true;
        return 0;
    }
    // Returns 1 for the loosest operator, ||, up to 10 for *, / and %, and 0 for anything that is
    // not a binary operator. Rows run from loosest to tightest, so their order is the precedence.
    int prec(const std::string& op)
    {
        static const char* const levels[][4] = {{"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="},
                                                {"<", ">", "<=", ">="}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
        for (int l = 0; l < 10; l++)
            for (int k = 0; k < 4 && levels[l][k]; k++)
                if (op == levels[l][k])
                    return l + 1;
        return 0;
    }
    // Precedence climbing: consumes operators of at least min_prec. The right side is read with p
    // + 1, which makes equal operators group to the left: 10-4-3 computes 6 first, then 3. In
    // 1+2*3 the right side of + takes in 2*3, giving 7.
    long long binary(int min_prec)
    {
        long long a = primary();
        while (i < t.size() && t[i].kind == Tok::Punct) {
            std::string op = t[i].text;
            int p = prec(op);
            if (!p || p < min_prec)
                break;
            i++;
            long long b = binary(p + 1);
            // Comparisons and logical operators yield 0 or 1. Shift counts are masked to 0..63, so
            // 1 << 64 gives 1 instead of undefined behavior.
            if (op == "||") a = a || b;
            else if (op == "&&") a = a && b;
            else if (op == "|") a |= b;
            else if (op == "^") a ^= b;
            else if (op == "&") a &= b;
            else if (op == "==") a = a == b;
            else if (op == "!=") a = a != b;
            else if (op == "<") a = a < b;
            else if (op == ">") a = a > b;
            else if (op == "<=") a = a <= b;
            else if (op == ">=") a = a >= b;
            else if (op == "<<") a = (long long)((unsigned long long)a << (b & 63));
            else if (op == ">>") a >>= (b & 63);
            else if (op == "+") a = (long long)((unsigned long long)a + (unsigned long long)b);
            else if (op == "-") a = (long long)((unsigned long long)a - (unsigned long long)b);
            else if (op == "*") a = (long long)((unsigned long long)a * (unsigned long long)b);
            else if (b == 0 || (a == INT64_MIN && b == -1)) {
                // Also reached for INT64_MIN with -1, whose quotient 2^63 does not fit and would
                // be undefined. The value becomes 0 and evaluation continues.
                diag.error(pos, 1519, "division by zero in preprocessor expression");
                a = 0;
            } else if (op == "/") a /= b;
            else a %= b;
        }
        return a;
    }
    // Entry point of the grammar, also used inside parentheses. Both arms are parsed so that the
    // cursor moves past them, and the third operand recurses, so chained ?: groups to the right.
    long long cond()
    {
        long long c = binary(1);
        if (is("?")) {
            i++;
            long long a = cond();
            if (is(":"))
                i++;
            else
                bad = true;
            long long b = cond();
            return c ? a : b;
        }
        return c;
    }
};

// Evaluates the tokens from start on, which is 2 for a line beginning with # and the directive
// name. Errors are reported and give 0, so the branch is not taken.
long long Pre::eval_if(const std::vector<Token>& line, size_t start)
{
    std::vector<Token> raw;
    for (size_t i = start; i < line.size(); i++) {
        // Must be resolved before expansion, which would otherwise replace the tested name with
        // its body. A macro with an empty body still counts as defined.
        if (line[i].kind == Tok::Ident && line[i].text == "defined") {
            bool paren = i + 1 < line.size() && line[i + 1].text == "(";
            size_t n = i + (paren ? 2 : 1);
            if (n >= line.size() || line[n].kind != Tok::Ident) {
                diag.error(line[i].pos, 1020, "missing name after 'defined'");
                return 0;
            }
            Token v = line[i];
            v.kind = Tok::Int;
            v.num = macros.count(line[n].text) ? 1 : 0;
            raw.push_back(v);
            // Leaves i on the last token consumed, as the loop adds one. For defined(X) at index 0
            // the name is at 2 and i becomes 3.
            i = n + (paren ? 1 : 0);
            continue;
        }
        raw.push_back(line[i]);
    }
    std::vector<Token> exp;
    std::set<std::string> disabled;
    // A bare #if has no token at start, so errors fall back to the position of the # itself.
    SrcPos pos = start < line.size() ? line[start].pos : line[0].pos;
    expand(raw, 0, raw.size(), disabled, exp, pos, true);
    IfExpr e{exp, 0, diag, pos};
    long long v = e.cond();
    // Leftover tokens are an error too: "1 2" parses as 1 and stops with i at 1 of 2.
    if (e.bad || e.i != exp.size()) {
        diag.error(pos, 1017, "invalid integer constant expression");
        return 0;
    }
    return v;
}

// Handles one line whose first token is # and second is the directive name. Conditionals come
// first because they must be tracked in skipped regions as well, and the rest run only in active
// ones.
void Pre::directive(const std::vector<Token>& line, std::vector<Cond>& conds, const void* data)
{
    bool active = conds.empty() || conds.back().active;
    if (line.size() < 2)
        return;  // null directive
    const Token& d = line[1];
    const std::string& name = d.text;
    if (name == "if" || name == "ifdef" || name == "ifndef") {
        bool v = false;
        // In a skipped region the condition is not evaluated, but an entry is still pushed so that
        // the matching #endif pops the right one. Its outer_active is false, which keeps #elif and
        // #else in it inactive too.
        if (active) {
            if (name == "if") {
                v = eval_if(line, 2) != 0;
            } else if (line.size() < 3 || line[2].kind != Tok::Ident) {
                diag.error(d.pos, 1007, "missing name in #%s", name.c_str());
            } else {
                v = macros.count(line[2].text) != 0;
                if (name == "ifndef")
                    v = !v;
            }
        }
        conds.push_back({active && v, v, active, false, d.pos});
        return;
    }
    if (name == "elif" || name == "else" || name == "endif") {
        if (conds.empty()) {
            diag.error(d.pos, 1018, "#%s without #if", name.c_str());
            return;
        }
        Cond& c = conds.back();
        if (name == "endif") {
            conds.pop_back();
            return;
        }
        if (c.seen_else) {
            diag.error(d.pos, 1018, "#%s after #else", name.c_str());
            return;
        }
        if (name == "else") {
            c.seen_else = true;
            c.active = c.outer_active && !c.taken;
            c.taken = true;
        } else {
            // The order of the tests matters: eval_if runs only if the enclosing region emits and
            // no earlier branch was taken, so a malformed condition after a taken branch raises no
            // error.
            bool v = c.outer_active && !c.taken && eval_if(line, 2) != 0;
            c.active = v;
            c.taken = c.taken || v;
        }
        return;
    }
    if (!active)
        return;
    if (name == "define") {
        if (line.size() < 3 || line[2].kind != Tok::Ident) {
            diag.error(d.pos, 1007, "missing name in #define");
            return;
        }
        // Built locally and stored at the end, so a bad parameter list leaves an earlier
        // definition in place. A valid redefinition replaces the old one without a message.
        Macro m;
        size_t i = 3;
        // The space decides the kind: F(x) has a parameter, while F (x) is an object-like macro
        // whose body starts with the parenthesis.
        if (i < line.size() && line[i].text == "(" && !line[i].space_before && line[i].kind == Tok::Punct) {
            m.function = true;
            i++;
            while (i < line.size() && line[i].text != ")") {
                if (line[i].kind == Tok::Ident)
                    m.params.push_back(line[i].text);
                else if (line[i].text != ",") {
                    diag.error(line[i].pos, 1008, "bad macro parameter list");
                    return;
                }
                i++;
            }
            if (i >= line.size()) {
                diag.error(d.pos, 1008, "bad macro parameter list");
                return;
            }
            i++;
        }
        m.body.assign(line.begin() + i, line.end());
        macros[line[2].text] = m;
        return;
    }
    if (name == "undef") {
        if (line.size() >= 3)
            macros.erase(line[2].text);
        return;
    }
    if (name == "include") {
        std::string file;
        bool system = false;
        if (line.size() >= 3 && line[2].kind == Tok::Str) {
            file = line[2].text;
        } else if (line.size() >= 3 && line[2].text == "<") {
            system = true;
            // The tokenizer has split the name between the angle brackets, so the pieces are
            // joined again.
            for (size_t i = 3; i < line.size() && line[i].text != ">"; i++)
                file += line[i].text;
        } else {
            diag.error(d.pos, 1012, "expected file name after #include");
            return;
        }
        // Tested before opening, so the handler is not asked again for such a file. The key is the
        // name as spelled in the #include.
        if (once_files.count(file))
            return;
        // Stops files that include each other without end. The main file runs at depth 0, and the
        // abort ends the whole run instead of just skipping this #include.
        if (depth >= kMaxIncludeDepth) {
            diag.error(d.pos, 1014, "#include nested too deeply");
            throw CompileAbort();
        }
        const void* inc_data = nullptr;
        unsigned size = 0;
        if (!include || !include->open(file.c_str(), system, data, &inc_data, &size)) {
            diag.error(line[2].pos, 1507, "failed to open source file: '%s'", file.c_str());
            return;
        }
        // The index must be taken before the push, as tokens carry it in pos.file to find their
        // name in diag.files. Each inclusion gets its own entry, even of the same file.
        int index = (int)diag.files.size();
        diag.files.push_back(file);
        std::vector<Token> toks = tokenize(inc_data ? (const char*)inc_data : "", inc_data ? size : 0, index, diag);
        depth++;
        try {
            run_file(toks, inc_data);
        } catch (...) {
            // Returns the buffer to the handler when an abort passes through, then lets it go on.
            // The buffer has to stay open during run_file because nested includes hand it to
            // open() as their parent.
            include->close(inc_data);
            throw;
        }
        depth--;
        include->close(inc_data);
        return;
    }
    if (name == "pragma") {
        if (line.size() >= 3 && line[2].text == "pack_matrix") {
            std::string mode = line.size() >= 5 ? line[4].text : "";
            Token t = line[2];
            if (mode == "row_major")
                t.kind = Tok::PackRowMajor;
            else if (mode == "column_major")
                t.kind = Tok::PackColumnMajor;
            else {
                diag.error(line[2].pos, 3000, "bad #pragma pack_matrix");
                return;
            }
            out.push_back(t);
        } else if (line.size() >= 3 && line[2].text == "once") {
            // Looks up the name under which the current file was registered, the same string that
            // #include compares.
            once_files.insert(diag.files[d.pos.file]);
        } else if (line.size() >= 3 && line[2].text != "warning" && line[2].text != "message" && line[2].text != "def") {
            diag.warning(line[2].pos, 3568, "'%s' : unknown pragma ignored", line[2].text.c_str());
        }
        return;
    }
    if (name == "error") {
        std::string msg;
        // Rebuilds the message from tokens: each gap becomes one space, and string tokens get
        // their quotes back.
        for (size_t i = 2; i < line.size(); i++)
            msg += (i > 2 && line[i].space_before ? " " : "") + (line[i].kind == Tok::Str ? "\"" + line[i].text + "\"" : line[i].text);
        diag.error(d.pos, 1003, "#error: %s", msg.c_str());
        return;
    }
    if (name == "line")
        return;
    diag.error(d.pos, 1006, "unknown preprocessor directive '#%s'", name.c_str());
}

// Gathers tokens up to each Newline and handles them as one line. Tokens after the last Newline
// are not processed, so the stream has to end with one. An #include re-enters this method through
// directive(), which puts the included output in place.
void Pre::run_file(const std::vector<Token>& toks, const void* data)
{
    std::vector<Cond> conds;
    std::vector<Token> line;
    for (size_t i = 0; i < toks.size(); i++) {
        if (toks[i].kind != Tok::Newline) {
            line.push_back(toks[i]);
            continue;
        }
        if (!line.empty()) {
            if (line[0].kind == Tok::Punct && line[0].text == "#") {
                directive(line, conds, data);
            } else if (conds.empty() || conds.back().active) {
                std::set<std::string> disabled;
                expand(line, 0, line.size(), disabled, out, line[0].pos, true);
            }
        }
        line.clear();
    }
    // The stack is local, so a conditional must close in the file that opened it. The innermost
    // open one is reported.
    if (!conds.empty())
        diag.error(conds.back().pos, 1004, "unexpected end of file in conditional");
}

}  // namespace

// Sets up the predefined macros, runs the main file and ends the result with an End token. The
// defines array may be null and otherwise ends at an entry with a null name.
std::vector<Token> preprocess(const char* src, size_t len, const char* name, const Define* defines,
                              IncludeHandler* include, Diag& diag)
{
    Pre pre(diag, include);
    // The main file is tokenized with index 0, so diag.files must be empty on entry for its
    // positions to find this name.
    diag.files.push_back(name ? name : "");
    for (const Define* d = defines; d && d->name; d++) {
        // A define without a value becomes 1, while an empty string gives an empty body. If a name
        // occurs twice, the later entry wins.
        const char* value = d->value ? d->value : "1";
        Macro m;
        for (Token& t : tokenize(value, strlen(value), 0, diag))
            if (t.kind != Tok::Newline)
                m.body.push_back(t);
        pre.macros[d->name] = m;
    }
    std::vector<Token> toks = tokenize(src ? src : "", src ? len : 0, 0, diag);
    pre.run_file(toks, nullptr);
    Token end;
    end.kind = Tok::End;
    // Needs at least one token from tokenize, even for empty source.
    end.pos = toks.back().pos;
    pre.out.push_back(end);
    // A member of a local object is not moved implicitly on return, so without std::move the whole
    // token vector would be copied.
    return std::move(pre.out);
}

}  // namespace hlsl
