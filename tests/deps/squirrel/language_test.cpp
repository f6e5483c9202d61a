// language_test.cpp -- language behaviours as a table: each script prints, the output must match.
#include <gtest/gtest.h>
#include "tests/deps/squirrel/sqtest.h"
#include "deps/squirrel/src/sqvm.h"

// Feeds script text from constant tables to a TestVM and checks what the run leaves in it: out for
// scripts that succeed, runtimeError for those that fail while running, compileError for those the
// compiler rejects. Each table drives a value-parameterized suite, so a row becomes a test of its
// own and a new behaviour needs only a new row. A test body calls run once and reads the TestVM's
// fields after it. Case also serves the endless-loop suite, whose body lowers the step budget
// before run and reads only the script.
struct Case {
  const char *name, *script, *expected;
};

// Prints run together without a separator, so foreach_string's codes 97 and 98 must give 9798.
// Many rows pin down one edge: in counted_loop_shapes the third loop shrinks its own bound, so i =
// 0 leaves n at 3, i = 1 leaves it at 2, and 2 < 2 ends it after "0 1". In
// break_closes_captured_loop_locals the eight locals declared after the breaks would spoil "fedws"
// if a closure still read a reused stack slot. In generator_loop_locals_per_iteration the closure
// raises j from 0 to 1 before the generator resumes, so seen[0] is 1.
static const Case cases[] = {
  {"arith_precedence", "print(1 + 2 * 3 - 8 / 4)", "5"},
  {"integer_wraps", "print(2147483647 + 1)", "-2147483648"},
  {"hex_above_int_max_is_negative", "print(0xFFFFFFFF + \" \" + 0x80000000)", "-1 -2147483648"},
  {"integer_division", "print((7 / 2) + \" \" + (-7 / 2) + \" \" + (-7 % 3))", "3 -3 -1"},
  {"float_is_32_bit", "print(16777217.0 == 16777216.0)", "true"},
  {"float_format", "print(1.0 / 4 + \" \" + 3.0)", "0.25 3"},
  {"shifts", "print((1 << 4) + \" \" + (-16 >> 2) + \" \" + (-16 >>> 28))", "16 -4 15"},
  {"string_concat", "print(\"a\" + 1 + 2.5 + null + true)", "a12.5nulltrue"},
  {"char_literal", "print('a' + 1)", "98"},
  {"verbatim_string", "print(@\"a\\n\"\"b\")", "a\\n\"b"},
  {"escapes", "print(\"\\x41\\t|\")", "A\t|"},
  {"locals_and_loops", "local s = 0; for (local i = 0; i < 10; i++) s += i; print(s)", "45"},
  {"while_break_continue",
   "local n = 0, s = 0; while (true) { n++; if (n % 2) continue; if (n > 8) break; s += n } print(s)", "20"},
  {"do_while", "local i = 5; do { i-- } while (i > 0); print(i)", "0"},
  {"do_while_continue_tests_condition",
   "local i = 0, n = 0; do { i++; if (i % 2) continue; n++ } while (i < 6); print(i + \" \" + n)", "6 3"},
  {"for_continue_runs_increment",
   "local s = 0; for (local i = 0; i < 5; i++) { if (i == 2) continue; s += i } print(s)", "8"},
  {"counted_loop_shapes",
   "local s = \"\"; for (local i = 0; i < 3; i++) s += i; for (local f = 0.5; f < 2; f++) s += \" \" + f; "
   "local n = 4; for (local i = 0; i < n; i++) { n--; s += \" \" + i } for (local i = 5; i < 5; i++) s += \"never\"; "
   "for (local i = 0; i < 9; i++) { if (i == 1) i = 6; s += \" \" + i } print(s)",
   "012 0.5 1.5 0 1 0 6 7 8"},
  {"counted_loop_at_integer_limit", "local n = 0; for (local i = 2147483645; i < 2147483647; i++) n++; print(n)", "2"},
  {"for_without_condition", "local i = 0; for (;; i++) if (i == 3) break; print(i)", "3"},
  {"loop_condition_never_true", "local n = 0; while (n > 0) n++; for (local i = 9; i < 5; i++) n++; print(n)", "0"},
  {"loop_condition_short_circuit", "local i = 0; while (i < 10 && i != 5) i++; for (; i == 5 || i < 7; i++); print(i)", "7"},
  {"loop_captures_in_condition",
   "local fs = []; local i = 0; while (fs.len() < 3 && (fs.append(function() { return i }) || true)) i++; print(fs[0]() + \" \" + i)", "3 3"},
  {"ternary_return_branches",
   "function f(a, b) { return a ? b : f(1, b + 1) } function g(x) { local k = x; return x > 1 ? k : \"s\" + k } "
   "print(f(0, 1) + \" \" + f(2, 5) + \" \" + g(3) + g(0) + (function() { return true ? 1 : 2 })())",
   "2 5 3s01"},
  {"foreach_array", "foreach (i, v in [5, 6]) print(i + \":\" + v + \" \")", "0:5 1:6 "},
  {"foreach_string", "foreach (c in \"ab\") print(c)", "9798"},
  {"switch_fallthrough",
   "foreach (x in [1, 2, 3]) switch (x) { case 1: print(\"a\"); case 2: print(\"b\"); break; default: print(\"c\") }",
   "abbc"},
  {"ternary_and_logic", "print((1 < 2 ? \"y\" : \"n\") + (null || 3) + (0 && 1))", "y30"},
  {"table_slots", "local t = {a = 1, [\"b\"] = 2}; t.c <- 3; t.a += 10; print(t.a + t.b + t.c)", "16"},
  {"table_len_and_delete", "local t = {a = 1, b = 2}; delete t.a; print(t.len() + \" \" + (\"a\" in t))", "1 false"},
  {"array_functions",
   "local a = [3, 1, 2]; a.sort(); a.append(9); a.insert(0, 7); print(a.len() + \" \" + a[0] + a[1] + a[4] + \" \" + a.top())",
   "5 719 9"},
  {"array_sort_with_compare", "local a = [1, 3, 2]; a.sort(@(x, y) y <=> x); print(a[0])", "3"},
  {"array_map_filter_reduce",
   "local a = [1, 2, 3, 4]; print(a.map(function(x) { return x * x }).reduce(function(p, c) { return p + c }) + \" \" + "
   "a.filter(function(i, v) { return v % 2 == 0 }).len())",
   "30 2"},
  {"array_slice_reverse", "local a = [1, 2, 3, 4].slice(1, -1); a.reverse(); print(a[0] + \"\" + a[1])", "32"},
  {"string_functions",
   "print(\"Hello\".toupper() + \"Hello\".slice(1, 3) + \"hello\".find(\"ll\") + \"12\".tointeger() + \"1.5\".tofloat())",
   "HELLOel2121.5"},
  {"number_conversions", "print((1.9).tointeger() + \" \" + (65).tochar() + \" \" + (3).tofloat() + \" \" + (3).tostring())", "1 A 3 3"},
  {"float_to_integer_out_of_range",
   "local nan = 0.0 / 0.0; print((1e30).tointeger() + \" \" + (-1e30).tointeger() + \" \" + nan.tointeger() + \" \" + "
   "(-2147483648.0).tointeger() + \" \" + [1, 2][0.5])",
   "-2147483648 -2147483648 -2147483648 -2147483648 1"},
  {"closures_capture_by_reference",
   "local function mk() { local c = 0; return function() { c++; return c } } local f = mk(); f(); f(); print(f())",
   "3"},
  {"break_closes_captured_loop_locals",
   "local fs = []; for (local i = 0; i < 1; i++) { local x = \"f\"; fs.append(function() { return x }); break }\n"
   "foreach (v in [1]) { local x = \"e\"; fs.append(function() { return x }); break }\n"
   "do { local x = \"d\"; fs.append(function() { return x }); break } while (true)\n"
   "while (true) { local x = \"w\"; fs.append(function() { return x }); break }\n"
   "switch (1) { case 1: local x = \"s\"; fs.append(function() { return x }); break }\n"
   "local a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, g = 7, h = 8; print(fs[0]() + fs[1]() + fs[2]() + fs[3]() + fs[4]())",
   "fedws"},
  {"loop_locals_are_fresh_per_iteration",
   "local fs = []; for (local i = 0; i < 3; i++) { local j = i; fs.append(function() { return j }) } "
   "print(fs[0]() + \"\" + fs[1]() + fs[2]())",
   "012"},
  {"returned_local_stays_captured",
   "local h; function f() { local x = 5; h = function() { return x }; return x } print(f() + \" \" + h())", "5 5"},
  {"nested_outer", "local a = 1; function f() { return function() { return a + 1 } } print(f()())", "2"},
  {"default_parameters", "function f(a, b = 10) { return a + b } print(f(1) + \" \" + f(1, 2))", "11 3"},
  {"varargs", "function f(a, ...) { return a + vargv.len() } print(f(1, 2, 3))", "3"},
  {"recursion", "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) } print(fib(15))", "610"},
  {"classes_and_inheritance",
   "class A { x = 1; constructor(v) { x = v } function f() { return \"A\" + x } } "
   "class B extends A { function f() { return \"B\" + base.f() } } local b = B(5); "
   "print(b.f() + (b instanceof A) + (typeof b))",
   "BA5trueinstance"},
  {"class_static_and_attributes",
   "class C </ tag = 1 /> { </ m = 2 /> static s = 7; function g() { return s } } "
   "print(C.s + \"\" + C().g() + C.getattributes(null).tag + C.getattributes(\"s\").m)",
   "7712"},
  {"metamethods",
   "class V { x = 0; constructor(a) { x = a } function _add(o) { return V(x + o.x) } "
   "function _tostring() { return \"V\" + x } function _cmp(o) { return x <=> o.x } } "
   "print((V(1) + V(2)).tostring() + \" \" + (V(1) < V(2)))",
   "V3 true"},
  {"table_delegate_get", "local t = {}.setdelegate({ _get = function(k) { return k + \"!\" } }); print(t.hi)", "hi!"},
  {"get_throwing_null_means_missing",
   "class G { function _get(k) { if (k == \"magic\") return 1; throw null } function f() { print(magic + \"ok\") } } "
   "G().f(); local t = {}.setdelegate({ _get = function(k) { throw null } }); try { t.q } catch (e) { print(e) }",
   "1okthe index 'q' does not exist"},
  {"delegate_lookup", "local p = { f = function() { return 5 } }; local t = {}; t.setdelegate(p); print(t.f())", "5"},
  {"instance_nexti",
   "class It { function _nexti(i) { if (i == null) return 0; if (i < 2) return i + 1; return null } "
   "function _get(k) { return k * 10 } } foreach (k, v in It()) print(v + \" \")",
   "0 10 20 "},
  {"generators", "function g() { yield 1; yield 2 } foreach (v in g()) print(v); local x = g(); print(resume x)", "121"},
  {"generator_catches_inside_after_yield",
   "function g() { for (local i = 0; i < 3; i++) { try { if (i == 1) throw \"e\"; yield i } catch (e) { yield \"c\" + e } } } "
   "local x = g(); print(resume x); print(resume x); print(resume x); foreach (v in g()) print(v)",
   "0ce20ce2"},
  {"generator_local_shared_with_closure_after_resume",
   "function gen() { local n = 0; local inc = function() { n++ }; yield inc; while (true) yield n } "
   "local g = gen(); local inc = resume g; inc(); inc(); print(resume g); inc(); print(resume g)",
   "23"},
  {"closure_sees_generator_writes",
   "function gen() { local n = 10; yield function() { return n }; n = 20; yield 0; n = 30; yield 0 } "
   "local g = gen(); local get = resume g; print(get()); resume g; print(get()); resume g; print(get())",
   "102030"},
  {"generator_resumed_at_another_depth",
   "function gen() { local n = 0; yield function() { return ++n }; yield n; yield n } "
   "local g = gen(); local inc = resume g; function deep(k) { return k ? deep(k - 1) : resume g } "
   "inc(); print(deep(5)); inc(); print(resume g)",
   "12"},
  {"generator_resumed_in_another_thread",
   "function gen() { local n = 0; yield function() { return ++n }; yield n; yield n } "
   "local g = gen(); local inc = resume g; inc(); local t = newthread(function(g) { return resume g }); "
   "print(t.call(g)); inc(); print(resume g)",
   "12"},
  {"generator_loop_locals_per_iteration",
   "local seen = [], fs = []; "
   "function gen() { for (local i = 0; i < 3; i++) { local j = i * 10; yield function() { return j++ }; seen.append(j) } } "
   "foreach (f in gen()) { f(); fs.append(f) } print(seen[0] + \" \" + seen[2] + \" \" + fs[0]() + fs[2]())",
   "1 21 121"},
  {"generator_returns_closure_keeps_final_value",
   "function gen() { local n = 1; yield function() { return n++ }; n = 5 } "
   "local g = gen(); local f = resume g; f(); resume g; print(g.getstatus() + f() + f())",
   "dead56"},
  {"generator_fails_closure_keeps_final_value",
   "function gen() { local n = 1; yield function() { return n }; n = 7; throw \"x\" } "
   "local g = gen(); local f = resume g; try { resume g } catch (e) {} print(g.getstatus() + f())",
   "dead7"},
  {"generator_freed_while_suspended",
   "function gen() { local n = 0; yield function() { return ++n }; yield n } "
   "function make() { local g = gen(); local f = resume g; f(); return f } local f = make(); print(f() + \"\" + f())",
   "23"},
  {"generator_cycle_through_captured_local_is_collected",
   "function gen() { local self = null; yield function(g) { self = g }; yield 2 } "
   "local g = gen(); (resume g)(g); local w = g.weakref(); g = null; collectgarbage(); print(w.ref())",
   "null"},
  {"generator_status", "function g() { yield 1 } local x = g(); resume x; print(x.getstatus())", "suspended"},
  {"threads",
   "local t = newthread(function(a) { local r = suspend(a + 1); return r * 2 }); "
   "print(t.call(5) + \" \" + t.getstatus() + \" \"); print(t.wakeup(10) + \" \" + t.getstatus())",
   "6 suspended 20 idle"},
  {"thread_registers_survive_suspension",
   "class C { function _get(k) { return 10 } } "
   "local t = newthread(function() { local o = C(); suspend(0); local a = 1, b = 2, c = 3; local u = o.x; return a + b + c + u }); "
   "t.call(); print(t.wakeup())",
   "16"},
  {"try_catch", "try { throw \"x\" } catch (e) { print(\"caught \" + e) }", "caught x"},
  {"try_catch_runtime_error", "try { local a = null; a.b } catch (e) { print(e) }", "the index 'b' does not exist"},
  {"try_catch_across_calls",
   "function f() { throw 7 } try { f() } catch (e) { print(e) } print(\"after\")", "7after"},
  {"break_out_of_try", "foreach (i in [1, 2]) { try { break } catch (e) {} } print(\"ok\")", "ok"},
  {"enum_and_const", "enum E { A, B = 5, C } const K = \"k\"; print(E.A + \"\" + E.C + K)", "01k"},
  {"clone", "local a = {x = 1}; local b = clone a; b.x = 2; print(a.x + \"\" + b.x)", "12"},
  {"weakref", "local t = {}; local w = t.weakref(); print((w.ref() == t) + typeof w)", "trueweakref"},
  {"typeof_and_type", "print(typeof 1 + typeof 1.0 + typeof \"\" + typeof null + type([]))", "integerfloatstringnullarray"},
  {"in_operator", "print((1 in [5, 6]) + \"\" + (\"x\" in {x = 1}) + (5 in [1]))", "truetruefalse"},
  {"compilestring", "print(compilestring(\"return 40 + 2\")())", "42"},
  {"call_and_acall", "function f(a, b) { return this.k + a + b } print(f.call({k = 1}, 2, 3) + \"\" + f.acall([{k = 2}, 2, 3]))", "67"},
  {"bindenv", "local o = {k = 3}; function f() { return k } local g = f.bindenv(o); print(g())", "3"},
  {"root_access", "x <- 5; function f() { return ::x } print(f())", "5"},
  {"assignment_is_expression", "local a, b; a = b = 4; print(a + b)", "8"},
  {"increments", "local i = 5; print((i++) + \" \" + i + \" \" + (++i) + \" \" + (i--) + \" \" + i)", "5 6 7 7 6"},
  {"field_increments", "local t = {a = 1}; t.a++; ++t.a; print(t.a)", "3"},
  {"discarded_postfix_increments",
   "local a = [1, 5]; local i = 1; a[i]++; a[0]--; local n = 0; local f = function() { n++ }; f(); f(); "
   "g <- 1; g++; local t = {a = 1}; local u = t.a++; print(a[0] + \" \" + a[1] + \" \" + n + \" \" + g + \" \" + u + t.a)",
   "0 6 2 2 12"},
  {"line_macro", "\n\nprint(__LINE__)", "3"},
  {"getstackinfos", "function f() { local q = 1; return getstackinfos(1).func } print(f())", "f"},
  {"array_builtin", "print(array(3, 7).len() + \"\" + array(2, 7)[1])", "37"},
};

// The fixture adds no state. It exists to name the suite and to fix the parameter type, which must
// match the element type of the array given to ValuesIn.
class LanguageCase : public ::testing::TestWithParam<Case> {};

// Runs once for each row of cases. The checks are EXPECT and not ASSERT, so one failing row
// reports everything it got wrong in a single run.
TEST_P(LanguageCase, PrintsExpected) {
  const Case &c = GetParam();
  // Built inside the body, so every row gets its own TestVM. Rows reuse global names freely, such
  // as f and g, and root_access and discarded_postfix_increments add root slots with <-.
  TestVM t;
  bool ok = t.run(c.script);
  // The first character of expected picks the kind of check. A script that should succeed
  // therefore has to print something, since a row with no expected text is judged as a compile
  // failure and its output is never looked at.
  if (c.expected[0] == 0) {  // the script must not compile
    EXPECT_FALSE(ok);
    EXPECT_FALSE(t.compileError.empty());
    return;
  }
  // run's result doesn't say whether compiling or running failed, so both texts are streamed.
  // GoogleTest shows them only when the check fails.
  EXPECT_TRUE(ok) << t.compileError << t.runtimeError;
  // Compared even after a failed run, which shows how far the script got before it stopped. The
  // match is exact, so the trailing space in foreach_array's "0:5 1:6 " counts.
  EXPECT_EQ(c.expected, t.out);
}

// The lambda puts the row's name in place of GoogleTest's running index, giving
// Squirrel/LanguageCase.PrintsExpected/arith_precedence, which a filter can select. Names must be
// unique within a table and consist of letters, digits and underscores, or GoogleTest rejects them
// at startup.
INSTANTIATE_TEST_SUITE_P(Squirrel, LanguageCase, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// message is the whole text the failing script must leave in runtimeError, not a part of it.
struct ErrorCase {
  const char *name, *script, *message;
};

// Messages are fixed to the wording, including which operand is shown by type and which by value:
// compare_mixed names the table by type but prints the integer 1, while arith_on_table gives both
// types. In counted_loop_bound_becomes_table the first test, 0 < 3, passes and the body then
// replaces n with a table, so the second test compares 1 with a table. That row holds the loop to
// checking its bound's type again on each pass, not just on entry. thrown_value shows that an
// uncaught string arrives unchanged.
static const ErrorCase errorCases[] = {
  {"missing_index", "local t = {}; t.nothere", "the index 'nothere' does not exist"},
  {"missing_global", "nothere()", "the index 'nothere' does not exist"},
  {"wrong_param_count", "function f(a) {} f(1, 2)", "wrong number of parameters"},
  {"call_null", "local a = null; a()", "attempt to call 'null'"},
  {"arith_on_table", "local a = {} - 1", "arith op - on between 'table' and 'integer'"},
  {"compare_mixed", "local a = {} < 1", "comparison between 'table' and '1'"},
  {"division_by_zero", "local a = 1 / 0", "division by zero"},
  {"thrown_value", "throw \"mine\"", "mine"},
  {"assert", "assert(1 == 2)", "assertion failed"},
  {"array_index", "local a = [1]; a[5]", "the index '5' does not exist"},
  {"class_locked", "class C {} local c = C(); C.x <- 1", "trying to modify a class that has already been instantiated"},
  {"counted_loop_bound_becomes_table", "local n = 3; for (local i = 0; i < n; i++) n = {}", "comparison between '1' and 'table'"},
  {"native_param_type", "local a = [].sort(1)", "parameter 1 has an invalid type 'integer' ; expected: 'function|function'"},
};

// A separate fixture is needed because its parameter type differs from LanguageCase's.
class ErrorCaseTest : public ::testing::TestWithParam<ErrorCase> {};

// Covers scripts that compile and then fail uncaught; a script that catches its own error belongs
// in cases, as try_catch_runtime_error does.
TEST_P(ErrorCaseTest, ReachesTheErrorHandler) {
  const ErrorCase &c = GetParam();
  TestVM t;
  EXPECT_FALSE(t.run(c.script));
  // A false result alone would also fit a script the compiler refused. Looking at the compile text
  // first keeps a typing slip in a row from passing for the runtime error it is meant to raise.
  EXPECT_EQ("", t.compileError);
  EXPECT_EQ(c.message, t.runtimeError);
}

INSTANTIATE_TEST_SUITE_P(Squirrel, ErrorCaseTest, ::testing::ValuesIn(errorCases),
                         [](const ::testing::TestParamInfo<ErrorCase> &i) { return std::string(i.param.name); });

// message holds the source name, the line and column in brackets, and then the compiler's text,
// all compared as one string.
struct CompileCase {
  const char *name, *script, *message;
};

// Lines and columns count from 1, and the column lies one past the last character read when the
// error is raised. missing_paren has 16 characters and reports 17. In statement_end the second
// local fills columns 13 to 17, so the report says 18, not 13. In line_and_column the = on the
// second line is at column 9 and the report says 10, which also shows that the column starts again
// after a line break. Changing the spacing in a script therefore changes its expected message.
static const CompileCase compileCases[] = {
  {"missing_paren", "local a = (1 + 2", "test.nut(1,17): expected ')'"},
  {"statement_end", "local a = 1 local b = 2", "test.nut(1,18): end of statement expected (; or lf)"},
  {"line_and_column", "local a = 1;\n  local = 2;", "test.nut(2,10): expected 'IDENTIFIER'"},
  {"unfinished_string", "local s = \"abc", "test.nut(1,15): unfinished string"},
  {"break_outside_loop", "break", "test.nut(1,6): 'break' has to be in a loop block"},
};

class CompileCaseTest : public ::testing::TestWithParam<CompileCase> {};

// These scripts are refused before any of their code runs, so only compileError is compared.
TEST_P(CompileCaseTest, ReportsLineAndColumn) {
  const CompileCase &c = GetParam();
  TestVM t;
  EXPECT_FALSE(t.run(c.script));
  // Comparing the full text ties the position to the message; a change to how the lexer counts
  // columns fails here even when the wording stays the same.
  EXPECT_EQ(c.message, t.compileError);
}

INSTANTIATE_TEST_SUITE_P(Squirrel, CompileCaseTest, ::testing::ValuesIn(compileCases),
                         [](const ::testing::TestParamInfo<CompileCase> &i) { return std::string(i.param.name); });

// Every loop form charges the step budget on each iteration, so an endless loop ends.
static const Case endlessLoops[] = {
  {"while_true", "while (true) {}", ""},
  {"while_register_condition", "local a = 1; while (a) {}", ""},
  {"while_compare", "local i = 0; while (i < 1) {}", ""},
  {"for_without_condition", "for (;;) {}", ""},
  {"for_with_condition", "for (local i = 0; i >= 0; i += 0) {}", ""},
  {"counted_for", "for (local i = 0; i < 1; i++) i--", ""},
  {"do_while", "local i = 1; do {} while (i > 0)", ""},
  {"while_continue", "local i = 0; while (i < 1) { continue }", ""},
};

// Takes Case as its parameter, like LanguageCase, but needs its own fixture: under that name its
// rows would be run by PrintsExpected as well.
class EndlessLoop : public ::testing::TestWithParam<Case> {};

// Each row's condition stays true for good, so only the budget can end it. In counted_for the body
// takes i from 0 to -1 and the increment brings it back to 0, so 0 < 1 holds on every pass. In
// while_continue the jump skips the rest of the body, so the charge has to lie on the path that
// continue takes too. If a loop form lost its charge, its row would hang instead of failing.
TEST_P(EndlessLoop, EndsAtTheStepLimit) {
  TestVM t;
  // Has to be set before run, because the script starts and ends inside that call. The value only
  // needs to be small enough to finish quickly; fuzz_open sets the same field to 20000.
  t.v->_steps = 10000;
  EXPECT_FALSE(t.run(GetParam().script));
  // The text matters as much as the false result: a row that stopped on some other error, such as
  // a bad comparison, would otherwise pass without ever reaching the limit.
  EXPECT_EQ("step limit reached", t.runtimeError);
}

// The Squirrel prefix can be shared with the other suites because GoogleTest joins it to the
// fixture name. Row names such as do_while may likewise repeat those in cases.
INSTANTIATE_TEST_SUITE_P(Squirrel, EndlessLoop, ::testing::ValuesIn(endlessLoops),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });
