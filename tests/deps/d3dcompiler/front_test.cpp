// front_test.cpp -- preprocessor, messages, register bindings and constant table of the compiler
#include "deps/d3dcompiler/src/disassemble.h"
#include "tests/deps/d3dcompiler/corpus.h"
#include "tests/deps/d3dcompiler/shader_util.h"

#include <gtest/gtest.h>

using hlsltest::compile;
using hlsltest::Compiled;
using hlsltest::MemoryInclude;

namespace {

const char* kPs = "ps_3_0";
const char* kVs = "vs_3_0";

// Reads the constant table back from the compiled bytecode, so the tests see what a user of the
// shader would see. A table that cannot be read is recorded as a failure.
std::vector<sm3::ConstantDesc> constants(const Compiled& c)
{
    std::vector<sm3::ConstantDesc> t;
    EXPECT_TRUE(sm3::read_constant_table(c.code.data(), c.code.size(), t));
    return t;
}

// The result points into t, so it is good only while t lives and is not assigned again. Null means
// that the table has no such constant, which some tests expect.
const sm3::ConstantDesc* find(const std::vector<sm3::ConstantDesc>& t, const char* name)
{
    for (const sm3::ConstantDesc& d : t)
        if (d.name == name)
            return &d;
    return nullptr;
}

// The def registers of a shader.
std::vector<unsigned> def_registers(const Compiled& c)
{
    std::vector<unsigned> r;
    // Starts at 1 to pass over the version token.
    for (size_t i = 1; i < c.code.size();) {
        sm3::Token t = c.code[i];
        if (sm3::opcode_of(t) == sm3::OP_END)
            break;
        if (sm3::opcode_of(t) == sm3::OP_DEF)
            r.push_back(sm3::register_number(c.code[i + 1]));
        // following_tokens gives the length of the operands or of a comment body. Stepping over
        // them matters, because a float literal or a byte of the constant table could otherwise
        // look like an opcode.
        i += 1 + sm3::following_tokens(t);
    }
    return r;
}

// Walks the stream in whole instructions as def_registers does, so operands are not mistaken for
// opcodes.
unsigned opcode_count(const Compiled& c, sm3::Opcode op)
{
    unsigned n = 0;
    for (size_t i = 1; i < c.code.size();) {
        sm3::Token t = c.code[i];
        if (sm3::opcode_of(t) == sm3::OP_END)
            break;
        n += sm3::opcode_of(t) == op;
        i += 1 + sm3::following_tokens(t);
    }
    return n;
}

}  // namespace

// Game-style includes: the handler is asked for each name, with the including file's data as parent,
// and every Open is matched by a Close after the file was read.
TEST(HlslFront, IncludeThroughHandlerOpenThenClose)
{
    // common.h uses K, which inner.h defines, so the compile succeeds only if the nested file is
    // expanded in place.
    MemoryInclude inc;
    inc.files["common.h"] = "#include \"inner.h\"\nfloat4 scale(float4 x) { return x * K; }\n";
    inc.files["inner.h"] = "#define K 2\n";
    Compiled c = compile("#include \"common.h\"\nfloat4 psh(float4 a : COLOR0) : COLOR0 { return scale(a); }", "psh", kPs,
                         {}, &inc);
    ASSERT_TRUE(c.ok) << c.messages;
    // inner.h opens and closes while common.h is still open, so a handler has to keep several
    // files alive at once.
    std::vector<std::string> want = {"open common.h", "open inner.h", "close inner.h", "close common.h"};
    EXPECT_EQ(inc.log, want);
    // Null stands for the main source, which did not come from the handler.
    EXPECT_EQ(inc.parents[0], nullptr);
    // The pointer itself is compared, not the text: handlers may use it to work out which file is
    // including.
    EXPECT_EQ(inc.parents[1], inc.files["common.h"].data());
}

TEST(HlslFront, ByteOrderMarkAndLineEndings)
{
    // A byte order mark opens both the main source and the header, lines end in CR LF, and a
    // backslash joins two of them. None of this may reach the parser as a token.
    MemoryInclude inc;
    inc.files["b.h"] = "\xEF\xBB\xBF#define K 3\r\n";
    Compiled c = compile("\xEF\xBB\xBF#include \"b.h\"\r\nfloat4 psh(float4 a : COLOR0) : COLOR0\r\n{ return a * \\\r\n K; }\r\n",
                         "psh", kPs, {}, &inc);
    EXPECT_TRUE(c.ok) << c.messages;
    // The literal is split after \xBF because the f of float4 is a hex digit and would be taken
    // into the escape.
    Compiled e = compile("\xEF\xBB\xBF" "float4 psh() : COLOR0\r\n{\r\n  return x;\r\n}", "psh", kPs);
    EXPECT_EQ(e.messages, "test.sh(3,10): error X3004: undeclared identifier 'x'\n");
}

TEST(HlslFront, MissingIncludeIsAnErrorAtTheDirective)
{
    MemoryInclude inc;
    Compiled c = compile("float4 x;\n  #include \"nope.h\"\n", "psh", kPs, {}, &inc);
    EXPECT_FALSE(c.ok);
    // Column 12 is the opening quote of the name: two blanks, eight characters of #include and a
    // blank come before it.
    EXPECT_NE(c.messages.find("test.sh(2,12): error X1507: failed to open source file: 'nope.h'"), std::string::npos)
        << c.messages;
    // With no include handler at all the same error is expected.
    Compiled none = compile("#include \"a.h\"\n", "psh", kPs);
    EXPECT_NE(none.messages.find("error X1507"), std::string::npos) << none.messages;
}

// Errors inside an include name the include and its own line.
TEST(HlslFront, ErrorPositionInIncludedFile)
{
    MemoryInclude inc;
    inc.files["lib.h"] = "float4 f(float4 x)\n{\n    return x * missing;\n}\n";
    Compiled c = compile("#include \"lib.h\"\nfloat4 psh(float4 a : COLOR0) : COLOR0 { return f(a); }", "psh", kPs, {},
                         &inc);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.messages, "lib.h(3,16): error X3004: undeclared identifier 'missing'\n");
}

// Defines as the game passes them: values with a leading blank, used as array size and loop bound.
TEST(HlslFront, DefinesFromTheMacroArray)
{
    // vecs needs NUMVEC as an array size and the loop needs it as a bound, so a value with a
    // leading blank must act as a plain number in both. The #else branch would fail on an
    // undeclared name if PSH did not arrive.
    const char* src = R"(
float4 vecs[NUMVEC] : register(c31);
float4 psh(float4 a : COLOR0) : COLOR0
{
#ifdef PSH
    float4 s = 0;
    for (int i = 0; i < NUMVEC; i++)
        s += vecs[i];
    return s * SINGLE_RT;
#else
    return undefined_here;
#endif
}
)";
    Compiled c = compile(src, "psh", kPs, {{"NUMVEC", " 8"}, {"SINGLE_RT", " 1"}, {"PSH", " 1"}});
    ASSERT_TRUE(c.ok) << c.messages;
    std::vector<sm3::ConstantDesc> t = constants(c);
    ASSERT_NE(find(t, "vecs"), nullptr);
    EXPECT_EQ(find(t, "vecs")->index, 31u);
    // count is in registers and elements in array entries; they agree because a float4 fills one
    // register.
    EXPECT_EQ(find(t, "vecs")->count, 8u);
    EXPECT_EQ(find(t, "vecs")->elements, 8u);
}

TEST(HlslFront, ConditionalDirectives)
{
    // A is 3 and B is defined but empty. For example (A * 2 + 1) % 4 is 7 % 4 = 3, and A << 1 == 6
    // holds because the shift binds tighter than the comparison. An unknown name counts as 0, and
    // an #if inside a skipped block is skipped with it.
    struct Case {
        const char* text;
        bool taken;
    } cases[] = {
        {"#if 1\nX\n#endif", true},
        {"#if 0\nX\n#endif", false},
        {"#if A == 3 && defined(B)\nX\n#endif", true},
        {"#if defined B && !defined(C)\nX\n#endif", true},
        {"#if (A * 2 + 1) % 4 == 3 || 0\nX\n#endif", true},
        {"#if A > 5\n#elif A << 1 == 6\nX\n#else\n#endif", true},
        {"#if 0\n#elif 0\n#else\nX\n#endif", true},
        {"#ifndef A\n#else\nX\n#endif", true},
        {"#ifdef C\nX\n#endif", false},
        {"#if UNKNOWN\nX\n#endif", false},
        {"#if 0\n#if 1\nX\n#endif\n#endif", false},
        {"#if 1 ? 0 : 1\nX\n#endif", false},
        {"#define D(x) (x + 1)\n#if D(A) == 4\nX\n#endif", true},
        {"#undef A\n#ifdef A\n#else\nX\n#endif", true},
    };
    for (const Case& c : cases) {
        // The closing psh is valid by itself, so a case that skips its X compiles and one that
        // keeps it fails.
        std::string src = std::string("#define A 3\n#define B\n") + c.text +
                          "\nfloat4 psh() : COLOR0 { float X = 1; return X; }";
        // "X" on its own line is a syntax error when taken.
        Compiled r = compile(src, "psh", kPs);
        // The sense is reversed on purpose: a failed compile means that the branch was taken.
        EXPECT_EQ(!r.ok, c.taken) << c.text << "\n" << r.messages;
    }
}

TEST(HlslFront, PreprocessorErrors)
{
    // Directive errors point at the word after the #, hence column 2. An unclosed #if or comment
    // is reported where it starts, not at the end of the file where it is noticed.
    struct Case {
        const char* src;
        const char* message;
    } cases[] = {
        {"#if 1\nfloat4 x;\n", "test.sh(1,2): error X1004: unexpected end of file in conditional"},
        {"#endif\n", "test.sh(1,2): error X1018: #endif without #if"},
        {"#if 1 / 0\n#endif\n", "error X1519: division by zero"},
        {"#if (1\n#endif\n", "test.sh(1,5): error X1017: invalid integer constant expression"},
        {"#error stop here\n", "test.sh(1,2): error X1003: #error: stop here"},
        {"#bogus\n", "test.sh(1,2): error X1006: unknown preprocessor directive '#bogus'"},
        {"#define F(a,b) a\nfloat x = F(1);\n", "test.sh(2,11): error X1005: wrong number of arguments to macro 'F'"},
        {"/* never closed\n", "test.sh(1,1): error X1004: unexpected end of file in comment"},
    };
    for (const Case& c : cases) {
        Compiled r = compile(c.src, "psh", kPs);
        EXPECT_FALSE(r.ok) << c.src;
        // A substring search, so a case may leave out the position, as the division by zero does,
        // and further messages may follow.
        EXPECT_NE(r.messages.find(c.message), std::string::npos) << c.src << "\n" << r.messages;
    }
}

// Self-referring and exponential macros end: expansion stops inside itself and is capped.
TEST(HlslFront, MacroExpansionEnds)
{
    // A expands once to A + 1 and the inner A stays as it is. The declaration then reads float A +
    // 1 = 0, a syntax error, which shows that the expansion ended.
    Compiled self = compile("#define A A + 1\nfloat4 psh() : COLOR0 { float A = 0; return 0; }", "psh", kPs);
    EXPECT_FALSE(self.ok);
    std::string src;
    // Every level doubles the one before: M0 is 2 tokens, M1 is 4, and M39 would be 2 to the power
    // of 40. The cap has to stop this before memory runs out.
    src += "#define M0 x x\n";
    for (int k = 1; k < 40; k++)
        src += "#define M" + std::to_string(k) + " M" + std::to_string(k - 1) + " M" + std::to_string(k - 1) + "\n";
    src += "M39\n";
    Compiled big = compile(src, "psh", kPs);
    EXPECT_FALSE(big.ok);
    // The printed text is cut to 200 characters in case the message carries part of the expansion.
    EXPECT_NE(big.messages.find("macro expansion is too large"), std::string::npos) << big.messages.substr(0, 200);
}

TEST(HlslFront, CompileErrorsWithPositions)
{
    // Positions name the token at fault, not the start of the statement: in "return x[4];" the
    // index is marked, not x. The loop errors are placed on the for itself, and in the nested case
    // on the outer one.
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {"return foo;", "test.sh(2,8): error X3004: undeclared identifier 'foo'"},
        {"return a +;", "test.sh(2,11): error X3000: syntax error: unexpected token ';'"},
        {"return a.xq;", "test.sh(2,8): error X3018: invalid subscript 'xq'"},
        {"float4 v = float4(1, 2, 3); return v;", "test.sh(2,12): error X3014: incorrect number of arguments to numeric-type constructor"},
        {"float3 v = a.xy; return v.xxxx;", "test.sh(2,12): error X3017: cannot implicitly convert from 'float2' to 'float3'"},
        {"g = 1; return a;", "test.sh(2,1): error X3025: global variables are implicitly constant"},
        {"for (;;) { } return a;", "test.sh(2,1): error X3511: unable to unroll loop"},
        // found by fuzzing: a comma makes the condition constant-true around a branchy inner loop
        {"float4 s = a; for (int i = 0; i , 4; i++) for (int j = 1; j < 8; j++) { if (s.x > 0) s = s * 1.5; } return s;",
         "test.sh(2,15): error X3511: unable to unroll loop"},
        {"return tex2D(a, a.xy);", "test.sh(2,14): error X3013: 'tex2D': the first argument must be a sampler"},
        {"float x[3]; return x[4];", "test.sh(2,22): error X3504: array index out of bounds"},
        {"return undefined_fn(a);", "test.sh(2,8): error X3004: undeclared identifier 'undefined_fn'"},
        {"return r(a);", "test.sh(1,38): error X3500: 'r': recursive functions are not allowed"},
    };
    for (const Case& c : cases) {
        bool float2_case = std::string(c.message).find("float2") != std::string::npos;
        // The body is line 2; the input is a float4 unless the case is about a float2.
        std::string line1 = std::string("float g; float4 r(float4 x) { return r(x); } float4 psh(") +
                            (float2_case ? "float2" : "float4") + " a : TEXCOORD0) : COLOR0 {\n";
        // The body gets a line to itself, so its columns can be counted from the start of the
        // case's string.
        Compiled e = compile(line1 + c.body + "\n}\n", "psh", kPs);
        EXPECT_FALSE(e.ok) << c.body;
        EXPECT_NE(e.messages.find(c.message), std::string::npos) << c.body << "\n" << e.messages;
    }
}

TEST(HlslFront, EntryPointAndTargetChecks)
{
    EXPECT_NE(compile("float4 main() : COLOR0 { return 0; }", "psh", kPs).messages.find("error X3501: 'psh': entrypoint not found"),
              std::string::npos);
    // Only the target differs from a valid compile, so the message must come from the profile
    // check.
    EXPECT_NE(compile("float4 main() : COLOR0 { return 0; }", "main", "ps_2_0").messages.find("error X3523: invalid target"),
              std::string::npos);
    EXPECT_NE(compile("float4 main(float4 x) : COLOR0 { return x; }", "main", kPs).messages.find("input parameter missing semantics"),
              std::string::npos);
    // Eleven inputs for the ten registers v0 to v9, so TEXCOORD10 is the first without a place.
    // The sum reads them all, so none can be dropped as unused.
    std::string many = "float4 main(";
    for (int k = 0; k < 11; k++)
        many += std::string(k ? ", " : "") + "float4 t" + std::to_string(k) + " : TEXCOORD" + std::to_string(k);
    many += ") : COLOR0 { return t0 + t1 + t2 + t3 + t4 + t5 + t6 + t7 + t8 + t9 + t10; }";
    EXPECT_NE(compile(many, "main", kPs).messages.find("too many inputs: 'TEXCOORD10' needs v10, the last is v9"),
              std::string::npos) << compile(many, "main", kPs).messages;
    // TEXCOORD is fine as a pixel shader input but not as its output.
    EXPECT_NE(compile("float4 main() : TEXCOORD0 { return 0; }", "main", kPs).messages.find("invalid ps_3_0 output semantic"),
              std::string::npos);
}

// Implicit truncation warns; under the game's flags (warnings are errors) it fails the compile.
TEST(HlslFront, WarningsAndWarningsAreErrors)
{
    const char* src = "float4 psh(float4 a : COLOR0) : COLOR0 {\n    float3 v = a;\n    return v.xyzz;\n}\n";
    // The last argument replaces the default game flags by 0, so the warning stays a warning and
    // the compile succeeds.
    Compiled lax = compile(src, "psh", kPs, {}, nullptr, 0);
    EXPECT_TRUE(lax.ok);
    EXPECT_EQ(lax.messages, "test.sh(2,16): warning X3206: implicit truncation of vector type\n");
    Compiled strict = compile(src, "psh", kPs);
    EXPECT_FALSE(strict.ok);
    // A warning raised to an error must leave no bytecode behind. The position and text stay the
    // same; only the word warning changes to error.
    EXPECT_TRUE(strict.code.empty());
    EXPECT_EQ(strict.messages, "test.sh(2,16): error X3206: implicit truncation of vector type\n");
    Compiled pragma = compile("#pragma something\nfloat4 psh() : COLOR0 { return 0; }", "psh", kPs, {}, nullptr, 0);
    EXPECT_NE(pragma.messages.find("test.sh(1,9): warning X3568: 'something' : unknown pragma ignored"), std::string::npos);
}

// One file for both stages: globals only one stage reads get no register in the other, explicit
// registers hold exactly, literals take registers no global of the compiled stage reads.
TEST(HlslFront, RegistersConstantTableAndLiterals)
{
    // vsh reads glob, vsonly, vecs and autoA, while psh reads psonly and tex. notused is read by
    // neither, and autoA is the one global without a register of its own.
    const char* src = R"(
float4x4 glob : register(c0);
float4 vsonly : register(c16);
float4 psonly : register(c40);
float4 autoA;
float4 vecs[4] : register(c31);
float4 notused : register(c60);
sampler2D tex : register(s3);
struct VO { float4 p : POSITION; float2 uv : TEXCOORD0; };
VO vsh(float4 p : POSITION) { VO o; o.p = mul(p, glob) + vsonly * 0.5 + vecs[2]; o.uv = p.xy * 3 + autoA.xy; return o; }
float4 psh(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(tex, uv) * psonly + 0.25; }
)";
    Compiled vs = compile(src, "vsh", kVs);
    ASSERT_TRUE(vs.ok) << vs.messages;
    std::vector<sm3::ConstantDesc> t = constants(vs);
    // Asserted before any lookup: just the four globals that vsh reads may be listed.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].name, "autoA");  // sorted by name
    EXPECT_EQ(find(t, "glob")->index, 0u);
    // A 4 by 4 matrix stored by columns takes one register for each column, c0 to c3.
    EXPECT_EQ(find(t, "glob")->count, 4u);
    EXPECT_EQ(find(t, "glob")->type_class, sm3::PC_MATRIX_COLUMNS);
    EXPECT_EQ(find(t, "vsonly")->index, 16u);
    EXPECT_EQ(find(t, "vecs")->index, 31u);
    EXPECT_EQ(find(t, "vecs")->set, sm3::RS_FLOAT4);
    // The compiler's own choice avoids every register named by a global of the file.
    unsigned a = find(t, "autoA")->index;
    // Fixed bindings rule out c0 to c3, c16, c31 to c34, c40 and c60. The last two belong to
    // globals that vsh does not read, yet autoA has to stay off them too.
    EXPECT_TRUE(a >= 4 && a != 16 && !(a >= 31 && a < 35) && a != 40 && a != 60) << a;
    EXPECT_EQ(find(t, "psonly"), nullptr);
    EXPECT_EQ(find(t, "notused"), nullptr);
    // Without this check the loop below would pass on a shader that has no literals.
    EXPECT_FALSE(def_registers(vs).empty());
    // Literals are less restricted than autoA: c40 and c60 are allowed because vsh reads neither
    // global, but the register given to autoA is not.
    for (unsigned r : def_registers(vs))
        EXPECT_TRUE(r >= 4 && r != 16 && !(r >= 31 && r < 35) && r != a) << r;
    Compiled ps = compile(src, "psh", kPs);
    ASSERT_TRUE(ps.ok) << ps.messages;
    // t is assigned again, so pointers that find returned for the vertex shader are no longer
    // valid.
    t = constants(ps);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(find(t, "psonly")->index, 40u);
    EXPECT_EQ(find(t, "tex")->set, sm3::RS_SAMPLER);
    EXPECT_EQ(find(t, "tex")->index, 3u);
    EXPECT_EQ(find(t, "tex")->type, sm3::PT_SAMPLER2D);
    EXPECT_FALSE(def_registers(ps).empty());
    // Of the constant registers only c40 is in use by this stage; the sampler at s3 is numbered
    // separately and takes none.
    for (unsigned r : def_registers(ps))
        EXPECT_NE(r, 40u);
}

// Literals fill the registers the compiled stage leaves free, wherever its globals sit: a uniform
// in a stage's last register, the other stage's globals and unread bindings leave room.
TEST(HlslFront, LiteralsInFreeRegisters)
{
    // defs lists the exact registers expected for the literals. A pixel shader has c0 to c223 and
    // a vertex shader c0 to c255.
    struct Case {
        const char* src;
        const char* entry;
        const char* profile;
        std::vector<unsigned> defs;  // empty: too many literal constants
    };
    // With low in c0 and c1 the literal goes to c2, although vsonly covers c2 to c201, because psh
    // does not read it. An array counts as a whole even if one element is read: arr[223] leaves
    // c223 free, arr[224] leaves nothing.
    const Case cases[] = {
        {"float4 last : register(c255);\n"
         "float4 vsh(float4 p : POSITION) : POSITION { return p * last + 0.5; }",
         "vsh", kVs, {0}},
        {"float4 last : register(c223);\n"
         "float4 psh(float4 a : COLOR0) : COLOR0 { return a * last + 0.5; }",
         "psh", kPs, {0}},
        {"float4 low[2] : register(c0);\nfloat4 vsonly[200] : register(c2);\n"
         "float4 vsh(float4 p : POSITION) : POSITION { return p * vsonly[7]; }\n"
         "float4 psh(float4 a : COLOR0) : COLOR0 { return a * low[1] + 0.5; }",
         "psh", kPs, {2}},
        {"float4 arr[223] : register(c0);\n"
         "float4 psh(float4 a : COLOR0) : COLOR0 { return a * arr[5] + 0.5; }",
         "psh", kPs, {223}},
        {"float4 arr[224] : register(c0);\n"
         "float4 psh(float4 a : COLOR0) : COLOR0 { return a * arr[5] + 0.5; }",
         "psh", kPs, {}},
    };
    for (const Case& c : cases) {
        // Adds the source to any failure in this pass, since the cases have no names.
        SCOPED_TRACE(c.src);
        Compiled r = compile(c.src, c.entry, c.profile);
        if (c.defs.empty()) {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.messages.find("too many literal constants"), std::string::npos) << r.messages;
            continue;
        }
        ASSERT_TRUE(r.ok) << r.messages;
        // The whole list is compared, so a second def for the same literal would fail as well.
        EXPECT_EQ(def_registers(r), c.defs);
    }
}

// Nothing our target device cannot run: no predication, no subroutines, and the listing's count.
TEST(HlslFront, NoCallsNoPredicationAndListing)
{
    // The source invites what is ruled out: a function with an early return, a break under a
    // condition and an input indexed by the loop counter.
    const char* src = R"(
float f(float x) { if (x > 1) return x * 2; return x; }
float4 psh(float4 a : TEXCOORD0) : COLOR0
{
    float s = 0;
    for (int i = 0; i < 4; i++) { if (a[i] < 0) break; s += f(a[i]); }
    return s;
}
)";
    Compiled c = compile(src, "psh", kPs);
    ASSERT_TRUE(c.ok) << c.messages;
    // A call to f must be expanded in place, so neither the call opcodes nor the label and ret of
    // a subroutine may appear.
    for (sm3::Opcode op : {sm3::OP_CALL, sm3::OP_CALLNZ, sm3::OP_LABEL, sm3::OP_RET, sm3::OP_SETP, sm3::OP_BREAKP})
        EXPECT_EQ(opcode_count(c, op), 0u) << op;
    // The same walk over whole instructions; the flag is looked for in the opcode token, where it
    // would mark a predicated instruction.
    for (size_t i = 1; i < c.code.size() && sm3::opcode_of(c.code[i]) != sm3::OP_END; i += 1 + sm3::following_tokens(c.code[i]))
        EXPECT_EQ(c.code[i] & sm3::PREDICATED, 0u);
    std::string listing;
    ASSERT_TRUE(sm3::disassemble(c.code.data(), c.code.size(), listing));
    EXPECT_NE(listing.find("instruction slots used"), std::string::npos);
}

// Garbage in any place is an error message, never a crash.
TEST(HlslFront, GarbageGivesErrors)
{
    // Among them are cut-off declarations, raw bytes, an array of size 0, a matrix with nine
    // columns, and numbers too large for an index, a semantic or an #if.
    const char* inputs[] = {"", "}", "float4 psh(", "struct { float x; }", "float4 psh() : COLOR0 { return ((((1; }",
                            "\x01\x02\xff", "float4 psh() : COLOR0 { float a[0]; return 0; }",
                            "#define X(\n", "float4x9 m;",
                            // found by fuzzing: a branch's declaration used after it, huge numbers
                            "float4 psh(float4 a : COLOR0) : COLOR0 { if (a.x > 0) float q = 1; return q; }",
                            "#if 99999999999999999999999 - -9223372036854775807 - 1\n#endif\n",
                            "float4 psh() : COLOR0 { float x[2]; return x[1e30]; }",
                            "float4 psh(float4 a : TEXCOORD99999999999) : COLOR0 { return a; }"};
    for (const char* in : inputs) {
        Compiled c = compile(in, "psh", kPs);
        EXPECT_FALSE(c.ok) << in;
        // Failing without a word is not enough; the caller must get a text to show.
        EXPECT_FALSE(c.messages.empty()) << in;
    }
}

// The representative shaders compile for both stages with the game's flags and defines.
// The 2D drawing's shaders in data/ as the game compiles them (no defines), their include from
// the same folder. (The world's shaders, compiled with their define lists, have tests of their own.)
TEST(HlslFront, GameShadersCompile)
{
    // One handler serves all the files below, so both headers are loaded once up front.
    hlsltest::MemoryInclude inc;
    for (const char* h : {"screen2d.h", "distfield.h"}) {
        inc.files[h] = hlsltest::read_corpus_file(DATA_SHADER_DIR, h);
        // A header that cannot be read comes back as empty text. Stopping here names it directly
        // instead of failing later inside some shader.
        ASSERT_FALSE(inc.files[h].empty()) << h;
    }
    for (const char* n : {"font.sh", "distfont.sh", "disticon.sh", "uiImage.sh", "roundedBox.sh", "debug_vis.sh"}) {
        std::string text = hlsltest::read_corpus_file(DATA_SHADER_DIR, n);
        ASSERT_FALSE(text.empty()) << n;
        // 0 builds the vertex stage and 1 the pixel stage from the same text; the VSH or PSH
        // define picks the part that is compiled.
        for (int pixel = 0; pixel < 2; pixel++) {
            Compiled c = compile(text, pixel ? "psh" : "vsh", pixel ? kPs : kVs, {{pixel ? "PSH" : "VSH", " 1"}}, &inc,
                                 hlsltest::kGameFlags, n);
            EXPECT_TRUE(c.ok) << n << (pixel ? " psh" : " vsh") << "\n" << c.messages;
        }
    }
}

TEST(HlslFront, CorpusCompiles)
{
    for (const hlsltest::CorpusShader& s : hlsltest::corpus()) {
        // Stops the test at a missing file, because compile_corpus would go on with empty source
        // and report a misleading error.
        ASSERT_FALSE(hlsltest::read_corpus_file(HLSLC_SHADER_DIR, s.file).empty()) << s.file;
        for (int pixel = 0; pixel < 2; pixel++) {
            // pixel turns into the bool parameter, so all 17 entries are built for both stages, 34
            // compiles in total.
            Compiled c = hlsltest::compile_corpus(HLSLC_SHADER_DIR, s, pixel);
            EXPECT_TRUE(c.ok) << s.file << (pixel ? " psh" : " vsh") << "\n" << c.messages;
            std::string listing;
            // Runs the bytecode through the disassembler as a check of its form: it refuses a
            // stream with a bad length, an unknown opcode or no end.
            EXPECT_TRUE(sm3::disassemble(c.code.data(), c.code.size(), listing)) << s.file;
        }
    }
}
