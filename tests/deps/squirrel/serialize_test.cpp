// serialize_test.cpp -- closures written as bytecode and read back: round trips, refusals, and
// damaged or hostile streams that must fail cleanly or load code that runs safely.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "tests/deps/squirrel/sqtest.h"
#include "deps/squirrel/src/sqvm.h"

namespace {

// Writes closures as bytecode into strings and reads them back, to check that good streams run
// alike and bad ones are refused. appendBytes and readBytes are the two ends of a stream, and
// writeTop, compileToStream, load and runStream build on them. Several tests compare the stack
// height before and after a call, and some also compare g_sq_live_bytes around a load to show that
// a refused stream frees what it built. Later tests skip the compiler: they put a function
// together from single instructions, write it, and look for a given piece of text in the reader's
// error.
SQInteger appendBytes(SQUserPointer up, SQUserPointer p, SQInteger n) {
  static_cast<std::string *>(up)->append(static_cast<const char *>(p), (size_t)n);
  return n;
}

// pos is the first unread byte and stays at or below bytes.size(). bytes is a reference, so the
// string has to outlive the Source.
struct Source {
  const std::string &bytes;
  size_t pos;
};
SQInteger readBytes(SQUserPointer up, SQUserPointer p, SQInteger n) {
  Source *s = static_cast<Source *>(up);
  // Takes the smaller of what is left and what was asked for: with 2 bytes left and 4 wanted, it
  // copies 2 and returns 2. That short count is how a truncated stream shows itself to the reader.
  size_t k = s->bytes.size() - s->pos < (size_t)n ? s->bytes.size() - s->pos : (size_t)n;
  memcpy(p, s->bytes.data() + s->pos, k);
  s->pos += k;
  return (SQInteger)k;
}

// The empty default stays in place when the last error is not a string. The text is copied before
// the pop, because the pointer belongs to a string of the machine that the pop may release.
std::string lastError(HSQUIRRELVM v) {
  sq_getlasterror(v);
  const SQChar *s = "";
  sq_getstring(v, -1, &s);
  std::string r = s;
  sq_pop(v, 1);
  return r;
}

// The closure on top of the stack as bytes (left on the stack); empty when refused.
std::string writeTop(HSQUIRRELVM v) {
  std::string out;
  if (SQ_FAILED(sq_writeclosure(v, appendBytes, &out))) return "";
  return out;
}

// An empty result stands for a failed compile as well as a refused write; the caller turns to
// lastError for the reason. The closure is popped after writing, so the stack ends as it began.
std::string compileToStream(TestVM &t, const char *text) {
  if (SQ_FAILED(sq_compilebuffer(t.v, text, (SQInteger)strlen(text), "roundtrip.nut", SQTrue))) return "";
  std::string s = writeTop(t.v);
  sq_pop(t.v, 1);
  return s;
}

// Reads a stream and pushes its closure; true on success.
bool load(HSQUIRRELVM v, const std::string &bytes) {
  Source src{bytes, 0};
  return SQ_SUCCEEDED(sq_readclosure(v, readBytes, &src));
}

// Loads and runs a stream with the root table as 'this'.
bool runStream(TestVM &t, const std::string &bytes) {
  SQInteger top = sq_gettop(t.v);
  bool ok = load(t.v, bytes);
  if (ok) {
    sq_pushroottable(t.v);
    ok = SQ_SUCCEEDED(sq_call(t.v, 1, SQFalse, SQTrue));
  }
  // sq_call removes its arguments but leaves the closure, so the height is put back here for
  // success and failure alike.
  sq_settop(t.v, top);
  return ok;
}

struct Script {
  const char *name, *text;
};

// Each script has to print something, because the test rejects empty output: two silent runs would
// compare equal and prove nothing. As an example, nested_functions prints 9: outer(4) makes k 8,
// and the innermost function adds its captured m, 8, to 1.
const Script scripts[] = {
  {"literals", "print(1 + \" \" + -7 + \" \" + 2.5 + \" \" + -0.0 + \" \" + 1e30 + \" \" + true + null + \"\\x01\\tz\")"},
  {"string_with_zero", "local s = \"a\\x00b\"; print(s.len() + \" \" + s[1])"},
  {"nested_functions",
   "function outer(n) { local k = n * 2; function inner(m) { return function(q) { return m + q } } return inner(k)(1) }\n"
   "print(outer(4))"},
  {"closures_and_outers",
   "local fs = []; for (local i = 0; i < 3; i++) { local j = i; fs.append(function() { return j * 10 }) }\n"
   "local c = 0; local inc = function() { c++; return c }; inc(); inc();\n"
   "print(fs[0]() + fs[1]() + fs[2]() + \" \" + inc())"},
  {"default_parameters", "function f(a, b = 10, c = \"s\") { return a + b + c } print(f(1) + \" \" + f(1, 2) + \" \" + f(1, 2, 3))"},
  {"varargs", "function f(a, ...) { local s = a; foreach (v in vargv) s += v; return s + \"/\" + vargv.len() } print(f(1, 2, 3))"},
  {"generators",
   "function g(n) { for (local i = 0; i < n; i++) yield i * i; return -1 }\n"
   "local it = g(4); local s = \"\"; foreach (v in it) s += v + \",\"; local h = g(2); s += resume h; s += resume h; print(s)"},
  {"classes",
   "class A { x = 1; static K = 5; constructor(v) { x = v } function get() { return x } function _add(o) { return A(x + o.x) } }\n"
   "class B extends A { function get() { return base.get() * 100 } }\n"
   "local b = B(3); print(b.get() + \" \" + (A(1) + A(2)).x + \" \" + (b instanceof A) + \" \" + A.K + \" \" + typeof b)"},
  {"class_attributes", "class C </ tag = \"t\" /> { </ m = 1 /> v = 2 } print(C.getattributes(null).tag + C.getattributes(\"v\").m)"},
  {"try_catch",
   "function f(x) { try { if (x) throw \"boom\" + x; return \"ok\" } catch (e) { return \"caught \" + e } }\n"
   "local s = f(0) + \"/\" + f(1); try { try { throw 1 } catch (e) { throw e + 1 } } catch (e2) { s += \"/\" + e2 }\n"
   "for (local i = 0; i < 3; i++) { try { if (i == 1) continue; if (i == 2) break; s += \"i\" + i } catch (e) {} }\n"
   "print(s)"},
  {"switch",
   "local s = \"\"; foreach (x in [1, 2, 3, \"a\", 9]) switch (x) { case 1: s += \"one\"; case 2: s += \"two\"; break;\n"
   "case \"a\": s += \"A\"; break; default: s += \"d\" + x } print(s)"},
  {"foreach_kinds",
   "local s = \"\"; foreach (k, v in {a = 1}) s += k + v; foreach (i, c in \"hi\") s += i + \":\" + c;\n"
   "class P { q = 1 } foreach (k, v in P) s += k; foreach (v in [4, 5]) s += v; print(s)"},
  {"tables_arrays",
   "local t = {a = 1, [2] = \"two\", b = [1, [2, 3], {c = 4}]}; t.d <- 5; delete t.a; local a = [];\n"
   "a.append(1); a.extend([2, 3]); print(t.len() + \" \" + t[2] + t.b[1][1] + t.b[2].c + (\"d\" in t) + a.len())"},
  {"operators",
   "local x = 7, y = 2; print((x / y) + \" \" + (x % y) + \" \" + (x << 3) + \" \" + (-x >> 1) + \" \" + (-x >>> 28) + \" \"\n"
   "+ (x & 3) + (x | 8) + (x ^ 1) + \" \" + (~x) + \" \" + (x <=> y) + (x > 3 && y < 3) + (!x) + \" \" + (x++ + ++x))"},
  {"recursion_tailcall", "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) } function loop(n) { if (n == 0) return \"done\"; return loop(n - 1) } print(fib(12) + loop(1000))"},
  {"enum_const_clone", "enum E { A, B = 5, C } const K = \"k\"; local t = {v = [1]}; local u = clone t; print(E.C + K + (u.v == t.v))"},
  {"bindenv", "local t = {n = 3, f = function(x) { return x * this.n }}; local e = {n = 10}; local g = t.f.bindenv(e); print(t.f(2) + \" \" + g(2))"},
  {"weakrefs_and_delegates", "local t = {}; local w = t.weakref(); local d = {x = 1}; local o = {}.setdelegate(d); print(w.ref() == t && o.x == 1)"},
  {"globals", "g_count <- 0; function bump() { ::g_count += 1 } bump(); bump(); print(::g_count)"},
};

class RoundTrip : public ::testing::TestWithParam<Script> {};

// The loaded closure prints exactly what the compiled one prints.
TEST_P(RoundTrip, LoadedClosureRunsLikeTheOriginal) {
  const Script &s = GetParam();
  // Debug information changes what the compiler stores with a function, so both forms have to
  // survive the trip.
  for (bool debuginfo : {false, true}) {
    TestVM direct;
    sq_enabledebuginfo(direct.v, debuginfo);
    ASSERT_TRUE(direct.run(s.text)) << direct.compileError << direct.runtimeError;
    ASSERT_FALSE(direct.out.empty());

    TestVM writer;
    sq_enabledebuginfo(writer.v, debuginfo);
    std::string bytes = compileToStream(writer, s.text);
    ASSERT_FALSE(bytes.empty()) << lastError(writer.v);

    // The reader is a third machine that has not run the script, so whatever the closure needs
    // must come out of the bytes.
    TestVM reader;
    EXPECT_TRUE(runStream(reader, bytes)) << lastError(reader.v) << reader.runtimeError;
    EXPECT_EQ(direct.out, reader.out);

    // what was read writes back the same bytes
    ASSERT_TRUE(load(reader.v, bytes));
    // A field that the run does not use, such as a name, could get lost without changing the
    // output; comparing the bytes would show it.
    EXPECT_EQ(bytes, writeTop(reader.v));
  }
}

// The last argument turns each row's name into part of the test's name, so names must be unique
// and hold only letters, digits and underscores. The same goes for the other tables here.
INSTANTIATE_TEST_SUITE_P(Squirrel, RoundTrip, ::testing::ValuesIn(scripts),
                         [](const ::testing::TestParamInfo<Script> &i) { return std::string(i.param.name); });

// A closure made at run time keeps its default values; its name and source come along.
TEST(SquirrelSerialize, ClosureKeepsDefaultValuesAndNames) {
  TestVM t;
  ASSERT_TRUE(t.run("maker <- function() { local function named(a, b = 2.5, c = \"c\") { return a + b + c } return named }"));
  sq_pushroottable(t.v);
  sq_pushstring(t.v, "maker", -1);
  // sq_get replaces the key on top with the value found, and -2 is the root table beneath it. The
  // call that follows then leaves the closure made by maker on top, where writeTop expects it.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(t.v, -2)));
  sq_pushroottable(t.v);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(t.v, 1, SQTrue, SQTrue)));
  std::string bytes = writeTop(t.v);
  ASSERT_FALSE(bytes.empty()) << lastError(t.v);

  TestVM r;
  ASSERT_TRUE(load(r.v, bytes)) << lastError(r.v);
  const SQFunctionProto *f = _closure(r.v->top())->_function;
  EXPECT_STREQ("named", _string(f->_name)->_val);
  EXPECT_STREQ("test.nut", _string(f->_sourcename)->_val);
  sq_pushroottable(r.v);
  sq_pushinteger(r.v, 1);
  // The count of 2 covers 'this' and a = 1. b and c come from the stored defaults, so the result
  // is 1 + 2.5 + "c", or "3.5c"; a lost default would show here.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(r.v, 2, SQTrue, SQTrue))) << lastError(r.v);
  const SQChar *res = "";
  sq_getstring(r.v, -1, &res);
  EXPECT_STREQ("3.5c", res);
}

struct Refusal {
  const char *name, *script, *error;  // script returns the value to write
};
// A captured variable has its value in the closure and not in the function's code. In the second
// row the returned function captures y only because the function inside it needs y. Table and
// array defaults are refused, whereas the number and string defaults of the test above are
// accepted.
const Refusal refusals[] = {
  {"free_variable", "local x = 1; return function() { return x }", "free variables"},
  {"nested_free_variable_is_fine_but_outer_one_is_not", "local y = 2; return function() { return function() { return y } }", "free variables"},
  {"native_closure", "return print", "not a closure"},
  {"not_a_function", "return {}", "not a closure"},
  {"default_value_table", "return function(a = {}) { return a }", "type table"},
  {"default_value_array", "return function(a = [1]) { return a }", "type array"},
};

class Refused : public ::testing::TestWithParam<Refusal> {};

// The script is called with a return value, which leaves the value to write on top of the stack.
// lastError pops what it pushes, so the height compared at the end reflects the write alone.
TEST_P(Refused, WriteFailsAndLeavesTheStack) {
  const Refusal &c = GetParam();
  TestVM t;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(t.v, c.script, (SQInteger)strlen(c.script), "r.nut", SQTrue)));
  sq_pushroottable(t.v);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(t.v, 1, SQTrue, SQTrue)));
  SQInteger top = sq_gettop(t.v);
  std::string out;
  EXPECT_TRUE(SQ_FAILED(sq_writeclosure(t.v, appendBytes, &out)));
  EXPECT_NE(std::string::npos, lastError(t.v).find(c.error)) << lastError(t.v);
  EXPECT_EQ(top, sq_gettop(t.v));
}

INSTANTIATE_TEST_SUITE_P(Squirrel, Refused, ::testing::ValuesIn(refusals),
                         [](const ::testing::TestParamInfo<Refusal> &i) { return std::string(i.param.name); });

TEST(SquirrelSerialize, FailingWriteFunctionIsAnError) {
  TestVM t;
  const char *text = "print(1)";
  ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(t.v, text, (SQInteger)strlen(text), "w.nut", SQTrue)));
  int calls = 0;
  auto shortWrite = [](SQUserPointer up, SQUserPointer, SQInteger n) -> SQInteger {
    // The first three calls report success and the fourth reports one byte too few, so the failure
    // comes partway through the stream and not at its start.
    return ++*static_cast<int *>(up) > 3 ? n - 1 : n;
  };
  EXPECT_TRUE(SQ_FAILED(sq_writeclosure(t.v, shortWrite, &calls)));
  EXPECT_NE(std::string::npos, lastError(t.v).find("write")) << lastError(t.v);
}

// Header bytes: tag (2), magic (4), version, sizes of SQChar, SQInteger, SQFloat.
struct HeaderDamage {
  const char *name;
  size_t at;
  char value;
  const char *error;
};
// Offsets follow the header: 0 and 1 are the tag, 2 to 5 the magic, 6 the version, 7 to 9 the
// sizes. Each value has to differ from what the writer puts there, or the stream would load and
// the test would fail.
const HeaderDamage headerDamage[] = {
  {"tag", 0, 0x12, "not a closure stream"},
  {"magic", 3, 'x', "not a closure stream"},
  {"version", 6, 9, "version 9"},
  {"char_size", 7, 2, "sizes"},
  {"integer_size", 8, 8, "sizes"},
  {"float_size", 9, 8, "sizes"},
};

class BadHeader : public ::testing::TestWithParam<HeaderDamage> {};

TEST_P(BadHeader, IsRefusedWithItsReason) {
  const HeaderDamage &d = GetParam();
  TestVM w;
  std::string bytes = compileToStream(w, "print(1)");
  ASSERT_GT(bytes.size(), 10u);
  // The cast keeps both sides a char: where char is signed, the stored byte reads as -6, while a
  // plain 0xFA is 250.
  EXPECT_EQ((char)0xFA, bytes[0]);
  EXPECT_EQ((char)0xFA, bytes[1]);
  bytes[d.at] = d.value;
  TestVM r;
  SQInteger top = sq_gettop(r.v);
  EXPECT_FALSE(load(r.v, bytes));
  EXPECT_EQ(top, sq_gettop(r.v));
  std::string err = lastError(r.v);
  // Position 0 means that the message begins with this prefix, not merely that it contains it.
  EXPECT_EQ(0u, err.find("invalid bytecode: ")) << err;
  EXPECT_NE(std::string::npos, err.find(d.error)) << err;
}

INSTANTIATE_TEST_SUITE_P(Squirrel, BadHeader, ::testing::ValuesIn(headerDamage),
                         [](const ::testing::TestParamInfo<HeaderDamage> &i) { return std::string(i.param.name); });

// Puts a class, a generator, a try block, foreach, switch, default and variable arguments, and
// integer, float and string literals into one stream, so that cuts and changed bytes land in many
// kinds of data and instructions.
const char *damageScript =
    "class V { x = 0; constructor(a) { x = a } function _tostring() { return \"V\" + x } }\n"
    "function gen(n) { for (local i = 0; i < n; i++) { try { if (i == 2) throw i; yield [i, {k = i}] } catch (e) { yield e } } }\n"
    "local s = \"\"; foreach (v in gen(4)) s += typeof v; switch (s.len()) { case 1: s += 1.5; break; default: s += \"d\" }\n"
    "function f(a, b = 3) { return a * b } function g(...) { return vargv.len() } print(s + f(2) + V(7) + (0.25 + f(1, 2)) + g(1, 2))";

// Every shorter prefix of a real stream fails with a clear error, frees what it built and
// leaves the stack as it was.
TEST(SquirrelSerialize, TruncationAtEveryOffsetFailsCleanly) {
  TestVM w;
  std::string bytes = compileToStream(w, damageScript);
  ASSERT_GT(bytes.size(), 200u);
  TestVM r;
  SQInteger top = sq_gettop(r.v);
  ASSERT_FALSE(load(r.v, bytes.substr(0, bytes.size() - 1)));  // the intern table settles
  sq_reseterror(r.v);
  // Runs from the empty stream up to one byte short of the full size.
  for (size_t len = 0; len < bytes.size(); len++) {
    long long before = g_sq_live_bytes;
    ASSERT_FALSE(load(r.v, bytes.substr(0, len))) << len;
    ASSERT_EQ(top, sq_gettop(r.v));
    ASSERT_EQ(0u, lastError(r.v).find("invalid bytecode: ")) << len;
    // The error message takes memory of its own, so it has to be dropped before the live bytes are
    // compared; otherwise each refusal would look like a leak.
    sq_reseterror(r.v);
    ASSERT_EQ(before, g_sq_live_bytes) << len;
  }
  // The machine that refused all those prefixes must still load and run the full stream.
  EXPECT_TRUE(runStream(r, bytes)) << lastError(r.v);
}

// Random byte changes either fail to load or load code that runs (to an error, or to the end,
// or to the step budget) without harming the machine.
TEST(SquirrelSerialize, RandomByteChangesFailOrRunSafely) {
  TestVM w;
  std::string good = compileToStream(w, damageScript);
  ASSERT_FALSE(good.empty());
  // The fixed seed gives the same series of changes on each run, so a failing round can be
  // repeated.
  uint32_t rng = 12345;
  // The arithmetic wraps at 32 bits. The low bits of such a generator repeat after a short period,
  // which is why the uses below shift them away.
  auto next = [&rng] { return rng = rng * 1664525u + 1013904223u; };
  int loaded = 0;
  for (int round = 0; round < 3000; round++) {
    std::string bytes = good;
    // The top four bits give 0 to 15 and the remainder 0 to 2, so a stream gets one to three
    // changes: 14 leaves 2, which makes 3.
    int changes = 1 + (int)(next() >> 28) % 3;
    for (int i = 0; i < changes; i++) bytes[(next() >> 8) % bytes.size()] = (char)(next() >> 24);
    TestVM r;
    // A changed jump can turn into an endless loop; the step budget ends the run. It has to be set
    // before the call.
    r.v->_steps = 5000;
    if (load(r.v, bytes)) {
      loaded++;
      sq_pushroottable(r.v);
      sq_call(r.v, 1, SQFalse, SQFalse);
    }
    // Collection goes through the objects left behind, after a refused load too, so a damaged
    // reference gets a chance to show.
    sq_collectgarbage(r.v);
  }
  // If no stream had loaded, the call above would never have run and the test would say nothing
  // about running changed code.
  EXPECT_GT(loaded, 0);
}

// ---- hand-made functions ----

SQInstruction I(SQOpcode op, int a = 0, int b = 0, int c = 0, int32_t x = 0) {
  // a, b and c are cut to one byte each, so they hold 0 to 255. x is signed, and in jumps it
  // counts from the instruction after the jump: a JMP at index 3 with x = -2 lands on index 2.
  return SQInstruction{(uint8_t)op, (uint8_t)a, (uint8_t)b, (uint8_t)c, x};
}

SQFunctionProto *newProto(HSQUIRRELVM v, const std::vector<SQInstruction> &code, SQObjectPtr &hold) {
  SQFunctionProto *f = sq_new<SQFunctionProto>();
  // f is a plain pointer; hold owns the function from the next line on, and the caller must keep
  // it alive until something else refers to the function.
  hold = SQObjectPtr(OT_FUNCPROTO, f);
  f->_name = SQObjectPtr(OT_STRING, sq_string(v->_ss, "handmade"));
  // The table of hand-made functions counts on these values: registers 0 to 5 exist, literal 0 is
  // "ab" and literal 1 is 5. Register 9 and literal 7 are therefore out of range, and literal 1 is
  // no valid name for a global.
  f->_stacksize = 6;
  f->_literals.push_back(SQObjectPtr(OT_STRING, sq_string(v->_ss, "ab")));
  f->_literals.push_back(SQObjectPtr((SQInteger)5));
  for (const SQInstruction &in : code) f->_code.push_back(in);
  return f;
}

// A nested function capturing register 1 of its parent.
void addCapturingChild(HSQUIRRELVM v, SQFunctionProto *f, SQInteger src) {
  SQObjectPtr hold;
  SQFunctionProto *g = newProto(v, {I(OP_GETOUTER, 1, 0, 0, 0), I(OP_RETURN, 1, 0, 1)}, hold);
  SQOuterInfo o;
  o.name = SQObjectPtr(OT_STRING, sq_string(v->_ss, "up"));
  // src is a register of the parent, as fromOuter is false. The rows pass 1 to capture the
  // register that holds the array, 4 for one that a call would overwrite, and 50 for one that a
  // stack of six does not have.
  o.src = src;
  o.fromOuter = false;
  g->_outers.push_back(o);
  f->_functions.push_back(hold);
}

struct Handmade {
  const char *name;
  std::vector<SQInstruction> code;
  const char *error;  // nullptr: loads and runs
  // When set, this changes the function after newProto has built it and before it is written, for
  // damage that instructions alone cannot express.
  void (*tweak)(HSQUIRRELVM, SQFunctionProto *);
};

// Several refused rows are close copies of a valid one with one step changed, and what counts is
// the state on each path to an instruction. In append_on_one_path_only, JZ at index 0 with x = 1
// jumps to index 2, so APPEND can be reached without NEWARRAY. In traps_differ_where_paths_meet,
// the jump from index 1 reaches index 3 with the trap still open, while the path through POPTRAP
// at index 2 arrives with none. Error texts name the operand or rule at fault, so a row refused
// for another reason still fails its test.
const Handmade handmade[] = {
  {"valid_minimal", {I(OP_LOADINT, 1, 0, 0, 7), I(OP_RETURN, 1, 0, 1)}, nullptr, nullptr},
  {"valid_foreach_over_string",
   {I(OP_LOADK, 1, 0, 0, 0), I(OP_PREPFOREACH, 1), I(OP_FOREACH, 1, 0, 0, 1), I(OP_JMP, 0, 0, 0, -2), I(OP_RETURN, 4, 0, 1)},
   nullptr, nullptr},
  {"valid_array_literal", {I(OP_NEWARRAY, 1, 0, 0, 1), I(OP_LOADINT, 2, 0, 0, 3), I(OP_APPEND, 1, 2), I(OP_RETURN, 1, 0, 1)},
   nullptr, nullptr},
  {"valid_try", {I(OP_PUSHTRAP, 1, 0, 0, 2), I(OP_THROW, 0), I(OP_RETURN, 0), I(OP_RETURN, 1, 0, 1)}, nullptr, nullptr},
  {"append_without_newarray", {I(OP_LOADINT, 1, 0, 0, 5), I(OP_APPEND, 1, 2), I(OP_RETURN, 0)}, "APPEND", nullptr},
  {"append_after_overwrite",
   {I(OP_NEWARRAY, 1), I(OP_LOADINT, 1, 0, 0, 3), I(OP_APPEND, 1, 2), I(OP_RETURN, 0)}, "APPEND", nullptr},
  {"append_after_call_over_it",
   {I(OP_NEWARRAY, 2), I(OP_CALL, 0, 0, 1), I(OP_APPEND, 2, 3), I(OP_RETURN, 0)}, "APPEND", nullptr},
  {"append_after_code_that_may_write_a_captured_register",
   {I(OP_NEWARRAY, 1), I(OP_CLOSURE, 2, 0, 0, 0), I(OP_GET, 3, 0, 0), I(OP_APPEND, 1, 3), I(OP_RETURN, 0)}, "APPEND",
   [](HSQUIRRELVM v, SQFunctionProto *f) { addCapturingChild(v, f, 1); }},
  {"append_on_one_path_only",
   {I(OP_JZ, 0, 0, 0, 1), I(OP_NEWARRAY, 1), I(OP_APPEND, 1, 2), I(OP_RETURN, 0)}, "APPEND", nullptr},
  {"valid_append_in_handler",
   {I(OP_NEWARRAY, 1), I(OP_PUSHTRAP, 3, 0, 0, 3), I(OP_BNOT, 4, 0), I(OP_POPTRAP, 0, 0, 0, 1), I(OP_RETURN, 0),
    I(OP_APPEND, 1, 3), I(OP_RETURN, 1, 0, 1)},
   nullptr, nullptr},
  {"append_in_handler_when_the_error_handler_may_write_it",
   {I(OP_NEWARRAY, 1), I(OP_CLOSURE, 2, 0, 0, 0), I(OP_PUSHTRAP, 3, 0, 0, 3), I(OP_BNOT, 4, 0), I(OP_POPTRAP, 0, 0, 0, 1),
    I(OP_RETURN, 0), I(OP_APPEND, 1, 3), I(OP_RETURN, 1, 0, 1)},
   "APPEND", [](HSQUIRRELVM v, SQFunctionProto *f) { addCapturingChild(v, f, 1); }},
  {"call_over_an_open_outer",
   {I(OP_CLOSURE, 3, 0, 0, 0), I(OP_CALL, 1, 1, 1), I(OP_RETURN, 0)}, "open outer",
   [](HSQUIRRELVM v, SQFunctionProto *f) { addCapturingChild(v, f, 4); }},
  {"foreach_without_prepforeach", {I(OP_FOREACH, 1, 0, 0, 0), I(OP_RETURN, 0)}, "FOREACH", nullptr},
  {"foreach_iterator_overwritten",
   {I(OP_LOADK, 1, 0, 0, 0), I(OP_PREPFOREACH, 1), I(OP_LOADINT, 2, 0, 0, -100), I(OP_FOREACH, 1, 0, 0, 1),
    I(OP_JMP, 0, 0, 0, -2), I(OP_RETURN, 0)},
   "FOREACH", nullptr},
  {"foreach_container_swapped_in_loop",
   {I(OP_LOADK, 1, 0, 0, 0), I(OP_PREPFOREACH, 1), I(OP_FOREACH, 1, 0, 0, 2), I(OP_MOVE, 1, 4), I(OP_JMP, 0, 0, 0, -3),
    I(OP_RETURN, 0)},
   "FOREACH", nullptr},
  {"foreach_container_stepped_by_forlt",
   {I(OP_LOADK, 1, 0, 0, 0), I(OP_PREPFOREACH, 1), I(OP_FOREACH, 1, 0, 0, 2), I(OP_FORLT, 1, 1, 3, -2),
    I(OP_JMP, 0, 0, 0, -3), I(OP_RETURN, 0)},
   "FOREACH", nullptr},
  {"poptrap_without_trap", {I(OP_POPTRAP, 0, 0, 0, 1), I(OP_RETURN, 0)}, "POPTRAP", nullptr},
  {"traps_differ_where_paths_meet",
   {I(OP_PUSHTRAP, 1, 0, 0, 3), I(OP_JZ, 0, 0, 0, 1), I(OP_POPTRAP, 0, 0, 0, 1), I(OP_RETURN, 0), I(OP_RETURN, 0)},
   "traps differ", nullptr},
  {"jump_outside_the_code", {I(OP_JMP, 0, 0, 0, 5), I(OP_RETURN, 0)}, "operand x", nullptr},
  {"jump_before_the_code", {I(OP_JMP, 0, 0, 0, -2), I(OP_RETURN, 0)}, "operand x", nullptr},
  {"conditional_jump_before_the_code", {I(OP_LOADBOOL, 1, 0, 0, 1), I(OP_JNZ, 1, 0, 0, -3), I(OP_RETURN, 0)}, "operand x", nullptr},
  {"foreach_exit_backwards", {I(OP_LOADK, 1, 0, 0, 0), I(OP_PREPFOREACH, 1), I(OP_FOREACH, 1, 0, 0, -2), I(OP_RETURN, 0)}, "operand x", nullptr},
  {"valid_loop_back_on_condition",
   {I(OP_LOADINT, 1, 0, 0, 3), I(OP_INCL, 1, 0, 0, -1), I(OP_JNZ, 1, 0, 0, -2), I(OP_RETURN, 1, 0, 1)}, nullptr, nullptr},
  {"trap_handler_backwards", {I(OP_NOP), I(OP_PUSHTRAP, 1, 0, 0, -2), I(OP_THROW, 0)}, "operand x", nullptr},
  {"register_beyond_stack", {I(OP_LOADINT, 9, 0, 0, 1), I(OP_RETURN, 0)}, "operand a", nullptr},
  {"call_arguments_beyond_stack", {I(OP_CALL, 1, 2, 5), I(OP_RETURN, 0)}, "operand c", nullptr},
  {"call_without_this", {I(OP_CALL, 1, 2, 0), I(OP_RETURN, 0)}, "operand c", nullptr},
  {"prepcall_pair_beyond_stack", {I(OP_PREPCALL, 5, 0, 0), I(OP_RETURN, 0)}, "operand a", nullptr},
  {"foreach_registers_beyond_stack", {I(OP_PREPFOREACH, 3), I(OP_FOREACH, 3, 0, 0, 0), I(OP_RETURN, 0)}, "operand a", nullptr},
  {"loadnull_beyond_stack", {I(OP_LOADNULL, 2, 0, 0, 10), I(OP_RETURN, 0)}, "operand x", nullptr},
  {"newslot_attribute_beyond_stack", {I(OP_NEWSLOT, 0, 1, 2, 20 << 1), I(OP_RETURN, 0)}, "operand x", nullptr},
  {"newclass_base_beyond_stack", {I(OP_NEWCLASS, 1, 9, SQ_NOREG), I(OP_RETURN, 0)}, "operand b", nullptr},
  {"literal_index", {I(OP_LOADK, 1, 0, 0, 7), I(OP_RETURN, 0)}, "operand x", nullptr},
  {"global_name_not_a_string", {I(OP_GETG, 1, 0, 0, 1), I(OP_RETURN, 0)}, "operand x", nullptr},
  {"literal_compare_index", {I(OP_EQK, 1, 0, 9), I(OP_RETURN, 0)}, "operand c", nullptr},
  {"compare_jump_literal_index", {I(OP_JEQ, 1, 9, 2, 0), I(OP_RETURN, 0)}, "operand b", nullptr},
  {"compare_jump_flags", {I(OP_JEQ, 1, 0, 4, 0), I(OP_RETURN, 0)}, "operand c", nullptr},
  {"return_flag", {I(OP_RETURN, 0, 0, 2)}, "operand c", nullptr},
  {"outer_index", {I(OP_GETOUTER, 1, 0, 0, 0), I(OP_RETURN, 0)}, "operand x", nullptr},
  {"nested_function_index", {I(OP_CLOSURE, 1, 0, 0, 3), I(OP_RETURN, 0)}, "operand x", nullptr},
  {"array_presize_larger_than_code", {I(OP_NEWARRAY, 1, 0, 0, 1000000), I(OP_RETURN, 0)}, "operand x", nullptr},
  {"unknown_opcode", {I((SQOpcode)OP_COUNT), I(OP_RETURN, 0)}, "unknown opcode", nullptr},
  {"runs_off_the_end", {I(OP_LOADINT, 1, 0, 0, 1)}, "off its end", nullptr},
  {"no_code", {}, "no instructions", nullptr},
  {"nested_outer_beyond_parent_stack", {I(OP_CLOSURE, 1, 0, 0, 0), I(OP_RETURN, 0)}, "refers to nothing",
   [](HSQUIRRELVM v, SQFunctionProto *f) { addCapturingChild(v, f, 50); }},
  {"parameters_beyond_stack", {I(OP_RETURN, 0)}, "parameters", [](HSQUIRRELVM, SQFunctionProto *f) { f->_nparams = 7; }},
  {"stack_too_large", {I(OP_RETURN, 0)}, "stack size", [](HSQUIRRELVM, SQFunctionProto *f) { f->_stacksize = 300; }},
  {"local_register_beyond_stack", {I(OP_RETURN, 0)}, "local variable",
   [](HSQUIRRELVM v, SQFunctionProto *f) {
     SQLocalVarInfo l;
     l.name = SQObjectPtr(OT_STRING, sq_string(v->_ss, "l"));
     // A stack size of 6 ends at register 5, so 200 names no register. The range from 0 to 1
     // covers the function's single instruction.
     l.reg = 200;
     l.startOp = 0;
     l.endOp = 1;
     f->_locals.push_back(l);
   }},
};

class Handmades : public ::testing::TestWithParam<Handmade> {};

// The writer stores whatever it is given; the reader's checks decide.
TEST_P(Handmades, LoadIsCheckedInstructionByInstruction) {
  const Handmade &h = GetParam();
  TestVM t;
  std::string bytes;
  {
    // hold and c live only in this block, so the hand-made function is released before the live
    // bytes are counted below. Within the block, hold keeps it alive until the closure refers to
    // it.
    SQObjectPtr hold;
    SQFunctionProto *f = newProto(t.v, h.code, hold);
    if (h.tweak) h.tweak(t.v, f);
    SQObjectPtr c(OT_CLOSURE, SQClosure::create(t.v->_ss, f));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_closure_write(t.v, _closure(c), appendBytes, &bytes)));
  }
  if (h.error) {  // the intern table settles at its size for these strings
    EXPECT_FALSE(load(t.v, bytes));
    sq_reseterror(t.v);
  }
  long long before = g_sq_live_bytes;
  bool ok = load(t.v, bytes);
  if (!h.error) {
    ASSERT_TRUE(ok) << lastError(t.v);
    sq_pushroottable(t.v);
    // The budget stops a valid row that fails to end. valid_loop_back_on_condition, for one, jumps
    // from index 2 back to index 1 as long as its condition holds.
    t.v->_steps = 1000;
    EXPECT_TRUE(SQ_SUCCEEDED(sq_call(t.v, 1, SQFalse, SQFalse))) << lastError(t.v);
    // An accepted closure is still on the stack and uses memory, so the comparison of live bytes
    // below applies only to refused streams.
    return;
  }
  EXPECT_FALSE(ok);
  std::string err = lastError(t.v);
  sq_reseterror(t.v);
  EXPECT_EQ(before, g_sq_live_bytes);
  EXPECT_EQ(0u, err.find("invalid bytecode: ")) << err;
  EXPECT_NE(std::string::npos, err.find(h.error)) << err;
}

// The writer refuses free variables, so the stream is spliced: an outer in the top function.
TEST(SquirrelSerialize, TopFunctionWithFreeVariablesIsRefused) {
  TestVM t;
  std::string bytes;
  SQObjectPtr hold;
  SQFunctionProto *f = newProto(t.v, {I(OP_GETOUTER, 1, 0, 0, 0), I(OP_RETURN, 1, 0, 1)}, hold);
  SQObjectPtr c(OT_CLOSURE, SQClosure::create(t.v->_ss, f));
  ASSERT_TRUE(SQ_SUCCEEDED(sq_closure_write(t.v, _closure(c), appendBytes, &bytes)));
  // header, tag, null source, name "handmade", params, stack, flags, 2 literals: "ab" and 5
  const size_t outers = 10 + 4 + 1 + 13 + 4 + 4 + 1 + 4 + 7 + 5;
  // The four zero bytes are the count of outers, which confirms that the offset worked out by hand
  // still points at the right place.
  ASSERT_EQ(std::string(4, '\0'), bytes.substr(outers, 4));
  const char outer[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 'x'};  // count 1, from register 0, "x"
  // Fifteen bytes take the place of four, so the rest of the stream moves 11 bytes along. The size
  // is passed because the zero bytes in outer would end a C string early.
  bytes.replace(outers, 4, outer, sizeof(outer));
  EXPECT_FALSE(load(t.v, bytes));
  EXPECT_NE(std::string::npos, lastError(t.v).find("free variables")) << lastError(t.v);
}

INSTANTIATE_TEST_SUITE_P(Squirrel, Handmades, ::testing::ValuesIn(handmade),
                         [](const ::testing::TestParamInfo<Handmade> &i) { return std::string(i.param.name); });

}  // namespace
