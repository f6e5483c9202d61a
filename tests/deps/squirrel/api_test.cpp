// api_test.cpp -- the C interface and the embedding behaviours the game relies on.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string.h>
#include "tests/deps/squirrel/sqtest.h"

namespace {

// Stores a native function in the root table and leaves the stack as it found it. The slot index
// -3 reaches the root table below the name and the closure, sq_newslot takes those two off, and
// the last pop removes the table.
void bind(HSQUIRRELVM v, const char *name, SQFUNCTION f) {
  sq_pushroottable(v);
  sq_pushstring(v, name, -1);
  sq_newclosure(v, f, 0);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
}

// A C++ type of its own, so a test that catches it knows the exception came from throwHost or
// throwingHandler and not from a script error turned into something else.
struct HostError : std::runtime_error {
  HostError() : std::runtime_error("host") {}
};

SQInteger throwHost(HSQUIRRELVM) { throw HostError(); }

// Calls the script function named by its argument through sq_call, nested inside this native.
SQInteger callBack(HSQUIRRELVM v) {
  const SQChar *name;
  sq_getstring(v, 2, &name);
  // This root table is only there for the lookup. The one pushed after sq_get is the callee's
  // 'this', which is the single parameter that sq_call counts.
  sq_pushroottable(v);
  sq_pushstring(v, name, -1);
  sq_get(v, -2);
  sq_pushroottable(v);
  // SQ_ERROR passes a script failure on to the script that called this native. A HostError does
  // not come back through this test at all: it unwinds straight past it.
  if (SQ_FAILED(sq_call(v, 1, SQTrue, SQTrue))) return SQ_ERROR;
  return 1;
}

int g_handlerCalls = 0;
// Only counts, so a test can prove that the machine did not treat a host exception as a script
// error.
SQInteger countingHandler(HSQUIRRELVM) {
  g_handlerCalls++;
  return 0;
}

}  // namespace

// The exception starts in a native, crosses inner, the nested sq_call in callBack and the try
// block in outer, and must arrive in C++ unchanged. The script's catch must not see it, so nothing
// is printed and the error handler is not called.
TEST(SquirrelApi, HostExceptionUnwindsThroughScriptAndNestedCalls) {
  TestVM t;
  bind(t.v, "throwHost", throwHost);
  bind(t.v, "callBack", callBack);
  g_handlerCalls = 0;
  sq_newclosure(t.v, countingHandler, 0);
  sq_seterrorhandler(t.v);
  ASSERT_TRUE(t.run(
      "function inner() { local x = 1; throwHost(); return x }\n"
      "function outer() { try { return callBack(\"inner\") } catch (e) { print(\"script saw it\") } }\n"));
  sq_pushinteger(t.v, 77);  // a value of the host below the call
  SQInteger top = sq_gettop(t.v);
  bool caught = false;
  // Repeating the round shows that the machine an exception has passed through can still run the
  // same nested call and throw again.
  for (int round = 0; round < 3; round++) {
    caught = false;
    try {
      sq_pushroottable(t.v);
      sq_pushstring(t.v, "outer", -1);
      sq_get(t.v, -2);
      sq_pushroottable(t.v);
      sq_call(t.v, 1, SQTrue, SQTrue);
    } catch (const HostError &) {
      caught = true;
    }
    EXPECT_TRUE(caught);
    sq_settop(t.v, top);  // the catcher restores its own pushes
  }
  EXPECT_EQ("", t.out);
  EXPECT_EQ(0, g_handlerCalls);
  // The 77 pushed before the calls must still be on top, which shows that unwinding did not touch
  // values below the call.
  SQInteger i = 0;
  sq_getinteger(t.v, -1, &i);
  EXPECT_EQ(77, i);
  // frames and native depth are back: deep nested native calls still work afterwards
  EXPECT_TRUE(t.run("function r(n) { return n == 0 ? 0 : 1 + callBack(\"z\") } function z() { return 0 } print(r(1))"));
  // r(1) adds 1 to the 0 that z returns through callBack.
  EXPECT_EQ("1", t.out);
  SQStackInfos si;
  EXPECT_TRUE(SQ_FAILED(sq_stackinfos(t.v, 0, &si)));  // no frame left behind
  // many rounds: a leaked native-call level per exception would hit the limit
  for (int k = 0; k < 200; k++) {
    try {
      sq_pushroottable(t.v);
      sq_pushstring(t.v, "outer", -1);
      sq_get(t.v, -2);
      sq_pushroottable(t.v);
      sq_call(t.v, 1, SQTrue, SQTrue);
    } catch (const HostError &) {
    }
    sq_settop(t.v, top);
  }
  t.out.clear();
  EXPECT_TRUE(t.run("print(callBack(\"z\"))"));
  EXPECT_EQ("0", t.out);
}

namespace {
// The events of one run as text: event letter, line, function name and a space, as in "c1main ".
std::string g_lines;
// The event's frame is the top of the call stack.
void lineHook(HSQUIRRELVM v, SQInteger type, const SQChar *src, SQInteger line, const SQChar *func) {
  g_lines += std::string(1, (char)type) + std::to_string(line) + func + " ";
  // Mismatches are written into the same string, so the comparison in the test fails and its
  // message shows which event was wrong.
  if (strcmp(src, "test.nut") != 0) g_lines += std::string("wrong source ") + src;
  SQStackInfos si;
  if (SQ_FAILED(sq_stackinfos(v, 0, &si)) || strcmp(si.funcname, func) != 0 || si.line != line) g_lines += "wrong frame ";
}

// One script and the exact event text it must produce. With debuginfo the code also reports an 'l'
// event for lines; without it only calls and returns appear.
struct HookCase {
  const char *name, *script;
  bool debuginfo;
  const char *events;  // event, line, function
};

const HookCase hookCases[] = {
  {"lines_need_debug_info", "local a = 1\nlocal b = 2", false, "c1main r2main "},
  {"call_and_return", "function f() {\n  return 1\n}\nf()", false, "c3main c2f r2f r4main "},
  {"lines_calls_and_returns", "function f() {\n  return 1\n}\nf()", true,
   "c3main l3main l4main c2f l2f r2f r4main "},  // line 3 ends the function statement
  {"tail_call_returns_the_replaced_frame", "function g() { return 2 }\nfunction f() {\n return g() }\nf()", false,
   "c1main c3f r3f c1g r1g r4main "},
  {"generator_resume_and_yield", "function gen() { yield 1;\n yield 2 }\nlocal g = gen();\nresume g;\nresume g;",
   false, "c2main c1gen r1gen c1gen r2gen r5main "},
  {"error_unwinds_without_return", "function bad() { throw \"x\" }\ntry { bad() } catch (e) {}", false,
   "c1main c1bad r2main "},
  {"natives_give_no_events", "local a = [1].len()\nprint(\"\")", false, "c1main r2main "},
};
}  // namespace

TEST(SquirrelApi, NativeDebugHookEvents) {
  for (const HookCase &c : hookCases) {
    TestVM t;
    // Has to come before t.run, because the line events depend on what the compiler put into the
    // code.
    sq_enabledebuginfo(t.v, c.debuginfo);
    g_lines.clear();
    sq_setnativedebughook(t.v, lineHook);
    t.run(c.script);
    EXPECT_EQ(c.events, g_lines) << c.name;
    g_lines.clear();
    // The second run of the same script checks that clearing the hook stops the events completely.
    sq_setnativedebughook(t.v, nullptr);
    t.run(c.script);
    EXPECT_EQ("", g_lines) << c.name;
  }
}

// The script hook gets (event, source, line, function name); calls it makes report nothing,
// and an error inside it leaves the program's last error alone.
TEST(SquirrelApi, ScriptDebugHookIsNotReentered) {
  TestVM t;
  // The hook logs through ::fmt, itself a script function, so any event raised for the hook's own
  // calls would show up as extra entries in the log. It appends before it throws on 'r', so return
  // events are recorded even though the hook then fails.
  ASSERT_TRUE(t.run(
      "log <- []\n"
      "function fmt(e, s, l, f) { return e.tochar() + l + f + (s == \"test.nut\" ? \"\" : s) }\n"
      "function hook(e, s, l, f) { ::log.append(::fmt(e, s, l, f)); if (e == 'r') throw \"hook error\" }\n"
      "function f() { return 1 }"));
  sq_pushroottable(t.v);
  sq_pushstring(t.v, "hook", -1);
  sq_get(t.v, -2);
  // sq_setdebughook takes the closure off the stack, which leaves only the root table for the pop.
  sq_setdebughook(t.v);
  sq_pop(t.v, 1);
  ASSERT_TRUE(t.run("f()\ntry { throw \"mine\" } catch (e) { print(e) }"));
  // A null in place of a closure removes the hook, so the script that prints the log adds nothing
  // to it.
  sq_pushnull(t.v);
  sq_setdebughook(t.v);
  ASSERT_TRUE(t.run("f()\nforeach (s in log) print(s + \" \")"));
  EXPECT_EQ("minec1main c4f r4f r2main ", t.out);
  EXPECT_EQ("", t.runtimeError);
  // a native hook replaces the script hook
  t.out.clear();
  ASSERT_TRUE(t.run("log.clear(); setdebughook(hook)"));
  sq_setnativedebughook(t.v, lineHook);
  // Clearing the native hook does not bring the script hook back, so the call to f in the next
  // script is not logged.
  sq_setnativedebughook(t.v, nullptr);
  ASSERT_TRUE(t.run("f()\nprint(log.len())"));
  EXPECT_EQ("1", t.out);  // only the return of the main that set it
  // a hook that removes itself gets no further events
  t.out.clear();
  // The first event this hook gets is the return of the script that installed it. It logs that
  // one, removes itself, and the next script finds a log of length 1.
  ASSERT_TRUE(t.run("log.clear(); setdebughook(function(e, s, l, f) { ::log.append(f); ::setdebughook(null) })"));
  ASSERT_TRUE(t.run("f()\nprint(log.len())"));
  EXPECT_EQ("1", t.out);
}

namespace {
SQInteger throwingHandler(HSQUIRRELVM) { throw HostError(); }
}  // namespace

// The host exception leaves from inside metamethods, generators and the error handler itself.
TEST(SquirrelApi, HostExceptionFromNestedMachinery) {
  TestVM t;
  bind(t.v, "throwHost", throwHost);
  const char *scripts[] = {
      "local t = {}.setdelegate({ _get = function(k) { return ::throwHost() } }); try { t.x } catch (e) {}",
      "function g() { yield throwHost() } try { foreach (v in g()) {} } catch (e) {}",
      "try { [3, 1, 2].sort(function(a, b) { return throwHost() }) } catch (e) {}",
      "class C { constructor() { throwHost() } } try { C() } catch (e) {}",
      "th <- newthread(function() { ::throwHost() }); try { th.call() } catch (e) {}",
  };
  for (const char *text : scripts) {
    bool caught = false;
    try {
      t.run(text);
    } catch (const HostError &) {
      caught = true;
    }
    EXPECT_TRUE(caught) << text;
    // All scripts share one machine, so each has to leave an empty stack and no frames before the
    // next one runs.
    EXPECT_EQ(0, sq_gettop(t.v)) << text;
    SQStackInfos si;
    EXPECT_TRUE(SQ_FAILED(sq_stackinfos(t.v, 0, &si))) << text;
  }
  sq_newclosure(t.v, throwingHandler, 0);
  sq_seterrorhandler(t.v);
  bool caught = false;
  try {
    // The script error is uncaught, so the machine calls the handler, and it is the handler that
    // throws the host exception.
    t.run("throw \"script error\"");
  } catch (const HostError &) {
    caught = true;
  }
  EXPECT_TRUE(caught);
  sq_settop(t.v, 0);
  // A null handler removes throwingHandler; otherwise a later script error would throw HostError
  // again.
  sq_pushnull(t.v);
  sq_seterrorhandler(t.v);
  t.out.clear();
  // Fifty nested calls check that frames can still be built and taken down after an exception left
  // the handler.
  EXPECT_TRUE(t.run("function d(n) { return n ? d(n - 1) : 7 } print(d(50))"));
  EXPECT_EQ("7", t.out);
  t.out.clear();
  // th is the thread of the fifth script. Its body was cut off by the exception, so it must report
  // "idle" and not look as if it were still running. The new thread returns 1 + 1.
  EXPECT_TRUE(t.run("print(th.getstatus()); th = newthread(function(a) { return a + 1 }); print(th.call(1))"));
  EXPECT_EQ("idle2", t.out);
}

namespace {
std::string g_failFunc, g_localNames;
SQInteger g_failLine = 0;
// Records what an error handler can learn about the failure. Level 0 is the handler's own frame,
// so level 1 is the function in which the error was raised.
SQInteger inspectingHandler(HSQUIRRELVM v) {
  SQStackInfos si;
  if (SQ_SUCCEEDED(sq_stackinfos(v, 1, &si))) {
    g_failFunc = si.funcname;
    g_failLine = si.line;
  }
  g_localNames.clear();
  for (SQUnsignedInteger i = 0;; i++) {
    // sq_getlocal pushes the value and returns its name. At the end of the list it returns null
    // and pushes nothing, so the loop leaves without a pop.
    const SQChar *name = sq_getlocal(v, 1, i);
    if (!name) break;
    g_localNames += name;
    // Values of other types are listed by name only, which is why 'this' appears without a value.
    if (sq_gettype(v, -1) == OT_INTEGER) {
      SQInteger n;
      sq_getinteger(v, -1, &n);
      g_localNames += "=" + std::to_string(n);
    }
    g_localNames += " ";
    sq_pop(v, 1);
  }
  return 0;
}
}  // namespace

TEST(SquirrelApi, ErrorHandlerSeesTheFailingFrame) {
  TestVM t;
  sq_newclosure(t.v, inspectingHandler, 0);
  sq_seterrorhandler(t.v);
  EXPECT_FALSE(t.run("function g(a) {\n  local b = a + 1;\n  return b.nope;\n}\nfunction f() { return g(41) }\nf()"));
  EXPECT_EQ("g", g_failFunc);
  EXPECT_EQ(3, g_failLine);
  EXPECT_EQ("this a=41 b=42 ", g_localNames);
}

TEST(SquirrelApi, ErrorInNativeReportsCallingScriptFrame) {
  TestVM t;
  sq_newclosure(t.v, inspectingHandler, 0);
  sq_seterrorhandler(t.v);
  EXPECT_FALSE(t.run("function h() {\n  local q = 5;\n  [].resize(-1);\n}\nh()"));
  EXPECT_EQ("h", g_failFunc);
  EXPECT_EQ(3, g_failLine);
}

namespace {
std::string g_reports;
// Logs each report as "error@failing function".
SQInteger loggingHandler(HSQUIRRELVM v) {
  const SQChar *msg = "?";
  // Index 1 holds 'this' and index 2 the error value.
  sq_getstring(v, 2, &msg);
  SQStackInfos si;
  g_reports += std::string(msg) + "@" + (SQ_SUCCEEDED(sq_stackinfos(v, 1, &si)) ? si.funcname : "?") + " ";
  return 0;
}

// The last two fields are the reports expected from loggingHandler with the notify setting off and
// on.
struct NotifyCase {
  const char *name, *script, *uncaughtOnly, *all;
};

// In caught_then_uncaught, f throws twice and only the second error escapes, so the default
// setting gives one "d@f " and notify all gives two. In rethrown the catch block throws a new
// string, "c!", which counts as a second error.
const NotifyCase notifyCases[] = {
  {"caught_throw", "try { throw \"a\" } catch (e) {}", "", "a@main "},
  {"caught_in_callee", "function f() { throw \"b\" }\ntry { f() } catch (e) {}", "", "b@f "},
  {"caught_native_error", "function f() { [].resize(-1) }\ntry { f() } catch (e) {}", "",
   "sizes must be positive@f "},
  {"rethrown", "try { try { throw \"c\" } catch (e) { throw e + \"!\" } } catch (e) {}", "", "c@main c!@main "},
  {"caught_then_uncaught", "function f() { throw \"d\" }\ntry { f() } catch (e) {}\nf()", "d@f ", "d@f d@f "},
  {"caught_through_a_native_call", "function f() { throw \"e\" }\ntry { callBack(\"f\") } catch (e) {}", "", "e@f "},
  // _get runs without the handler (its 'throw null' means a missing slot): reported once, at the lookup
  {"caught_from_get_metamethod",
   "class C { function _get(k) { throw \"g\" } }\ntry { C().x } catch (e) {}", "", "g@main "},
};
}  // namespace

TEST(SquirrelApi, NotifyAllExceptionsReportsCaughtErrors) {
  for (const NotifyCase &c : notifyCases) {
    for (int all = 0; all < 2; all++) {
      // A new machine for each setting keeps the handler and the notify flag of one run from
      // affecting the next.
      TestVM t;
      bind(t.v, "callBack", callBack);
      sq_newclosure(t.v, loggingHandler, 0);
      sq_seterrorhandler(t.v);
      sq_notifyallexceptions(t.v, all);
      g_reports.clear();
      t.run(c.script);
      EXPECT_EQ(all ? c.all : c.uncaughtOnly, g_reports) << c.name << (all ? " notify all" : "");
    }
  }
}

namespace {
SQInteger pushMany(HSQUIRRELVM v) {
  // Far more values than one call needs, so the stack has to be enlarged while this native is
  // running. The value returned is the last one pushed, 99999.
  for (int i = 0; i < 100000; i++) sq_pushinteger(v, i);
  return 1;
}
}  // namespace

TEST(SquirrelApi, PushesGrowTheStack) {
  TestVM t;
  bind(t.v, "pushMany", pushMany);
  EXPECT_TRUE(t.run("local s = 0; for (local i = 0; i < 3; i++) s += pushMany(); print(s)"));
  // Three calls that each return 99999 add up to 299997. The script's own locals s and i must
  // survive each enlargement.
  EXPECT_EQ("299997", t.out);
  // The same growth with no call active, driven by the host alone.
  for (int i = 0; i < 50000; i++) sq_pushinteger(t.v, i);
  EXPECT_EQ(50000, sq_gettop(t.v));
  SQInteger n;
  sq_getinteger(t.v, -1, &n);
  EXPECT_EQ(49999, n);
  sq_settop(t.v, 0);
}

TEST(SquirrelApi, DeepRecursionIsAScriptError) {
  TestVM t;
  // The "+ 1" after the call keeps it from being a tail call. A tail call would replace the frame
  // each time and the depth limit would not be reached.
  EXPECT_FALSE(t.run("function r(n) { return r(n + 1) + 1 } r(0)"));
  EXPECT_EQ("stack overflow", t.runtimeError);
  t.out.clear();
  EXPECT_TRUE(t.run("print(\"still alive\")"));
  EXPECT_EQ("still alive", t.out);
}

TEST(SquirrelApi, DeepNativeRecursionIsAScriptError) {
  TestVM t;
  bind(t.v, "callBack", callBack);
  // Each level goes from script to native and back through sq_call, which also uses up the C++
  // stack. This nesting is stopped with its own message, different from that of plain script
  // recursion.
  EXPECT_FALSE(t.run("function d() { return callBack(\"d\") } d()"));
  EXPECT_EQ("Native stack overflow", t.runtimeError);
}

TEST(SquirrelApi, DeeplyNestedSourceIsACompileError) {
  TestVM t;
  // Five thousand open brackets would take a recursive parser equally deep, so the compiler must
  // give up with an error. Parentheses, blocks and arrays are tried separately because they nest
  // through different syntax.
  std::string deep = "local a = " + std::string(5000, '(') + "1" + std::string(5000, ')');
  EXPECT_FALSE(t.run(deep.c_str()));
  EXPECT_NE(std::string::npos, t.compileError.find("nested too deeply"));
  std::string blocks = std::string(5000, '{') + std::string(5000, '}');
  EXPECT_FALSE(t.run(blocks.c_str()));
  std::string arrays = "local a = " + std::string(5000, '[') + std::string(5000, ']');
  EXPECT_FALSE(t.run(arrays.c_str()));
}

TEST(SquirrelApi, ReadsAboveTopAreNull) {
  TestVM t;
  sq_pushinteger(t.v, 1);
  // With one value on the stack, 5 lies above the top and -5 below the bottom. Both must read as
  // null, and the reads must not change the top.
  EXPECT_EQ(OT_NULL, sq_gettype(t.v, 5));
  EXPECT_EQ(OT_NULL, sq_gettype(t.v, -5));
  HSQOBJECT o;
  sq_getstackobj(t.v, 100, &o);
  EXPECT_EQ(OT_NULL, o._type);
  EXPECT_EQ(1, sq_gettop(t.v));
  sq_settop(t.v, 0);
}

TEST(SquirrelApi, CallPopsOnlyTheParameters) {
  TestVM t;
  ASSERT_TRUE(t.run("function add(a, b) { return a + b }"));
  sq_pushroottable(t.v);
  sq_pushstring(t.v, "add", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(t.v, -2)));
  // Taken with the root table and the closure on the stack, so it marks the level the stack
  // returns to once the parameters are gone.
  SQInteger top = sq_gettop(t.v);
  sq_pushroottable(t.v);
  sq_pushinteger(t.v, 2);
  sq_pushinteger(t.v, 3);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(t.v, 3, SQTrue, SQTrue)));
  // The three parameters are gone and the result is on top, with the closure still below it. That
  // lets a host call the same function again without another lookup.
  EXPECT_EQ(top + 1, sq_gettop(t.v));
  SQInteger r;
  sq_getinteger(t.v, -1, &r);
  EXPECT_EQ(5, r);
  EXPECT_EQ(OT_CLOSURE, sq_gettype(t.v, -2));
  sq_pushroottable(t.v);
  sq_pushinteger(t.v, 2);
  sq_pushinteger(t.v, 3);
  // The stack is root table, closure, 5, root table, 2, 3, so -4 is the old result. It must go
  // because sq_call looks for the closure directly below the parameters.
  sq_remove(t.v, -4);  // drop the previous result; the closure is below
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(t.v, 3, SQFalse, SQTrue)));
  // Without a return value nothing takes the place of the parameters.
  EXPECT_EQ(top, sq_gettop(t.v));
  sq_settop(t.v, 0);
}

TEST(SquirrelApi, LastErrorOfAFailedCall) {
  TestVM t;
  ASSERT_TRUE(t.run("function bad() { throw \"oops\" }"));
  sq_pushroottable(t.v);
  sq_pushstring(t.v, "bad", -1);
  sq_get(t.v, -2);
  sq_pushroottable(t.v);
  EXPECT_TRUE(SQ_FAILED(sq_call(t.v, 1, SQFalse, SQFalse)));
  EXPECT_EQ("", t.runtimeError);  // raiseerror false: no handler
  // The error value stays with the machine after the failed call, even though no handler was told
  // about it.
  sq_getlasterror(t.v);
  const SQChar *s;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(t.v, -1, &s)));
  EXPECT_STREQ("oops", s);
  sq_settop(t.v, 0);
}

namespace {
// Only the addresses of these variables matter: each serves as a distinct type tag.
int tagA, tagB, tagOther;
int g_released = 0;
SQInteger releaseHook(SQUserPointer, SQInteger) {
  g_released++;
  return 1;
}
}  // namespace

TEST(SquirrelApi, InstanceTypeTagMatchesClassOrBase) {
  TestVM t;
  sq_pushroottable(t.v);
  sq_pushstring(t.v, "A", -1);
  sq_newclass(t.v, SQFalse);
  // The tag goes on while the class is still on top, before sq_newslot takes the class and its
  // name off the stack.
  sq_settypetag(t.v, -1, &tagA);
  sq_newslot(t.v, -3, SQFalse);
  ASSERT_TRUE(t.run("class B extends A {}"));
  sq_pushstring(t.v, "B", -1);
  sq_get(t.v, -2);
  // B gets its own tag in addition to the one on its base class A, so the checks below can tell a
  // direct match from an inherited one.
  sq_settypetag(t.v, -1, &tagB);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(t.v, -1)));
  int payload = 5;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_setinstanceup(t.v, -1, &payload)));
  SQUserPointer p = nullptr;
  // tagB matches the instance's class and tagA its base, so both give the payload pointer.
  // tagOther is found in neither and fails, and a null tag skips the check.
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(t.v, -1, &p, &tagB)));
  EXPECT_EQ(&payload, p);
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(t.v, -1, &p, &tagA)));
  EXPECT_TRUE(SQ_FAILED(sq_getinstanceup(t.v, -1, &p, &tagOther)));
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(t.v, -1, &p, nullptr)));
  SQUserPointer tag;
  sq_gettypetag(t.v, -1, &tag);
  EXPECT_EQ(&tagB, tag);
  sq_settop(t.v, 0);
}

TEST(SquirrelApi, ReleaseHookRunsInCollectionAndAtClose) {
  g_released = 0;
  {
    TestVM t;
    ASSERT_TRUE(t.run("class K {} k1 <- K(); k2 <- K();"));
    sq_pushroottable(t.v);
    for (const char *name : {"k1", "k2"}) {
      sq_pushstring(t.v, name, -1);
      sq_get(t.v, -2);
      // The hook is set on each instance separately, and the count shows how many of the two have
      // been freed.
      sq_setreleasehook(t.v, -1, releaseHook);
      sq_pop(t.v, 1);
    }
    sq_pop(t.v, 1);
    // k1 joins a cycle and loses its root: only the collector can free it
    ASSERT_TRUE(t.run("local t = {o = k1}; t.self <- t; delete getroottable().k1"));
    // Table t refers to itself and holds k1, so its reference count cannot reach zero when the
    // script ends. The hook must not have run yet.
    EXPECT_EQ(0, g_released);
    EXPECT_GT(sq_collectgarbage(t.v), 0);
    EXPECT_EQ(1, g_released);
    // Closing here, before the scope ends, lets the test read the counter once the machine has
    // freed its remaining objects.
    t.close();  // k2 still in the root table
    EXPECT_EQ(2, g_released);
  }
}

TEST(SquirrelApi, CloseFreesAllMemory) {
  // Read before the machine exists and compared after the inner scope has destroyed it, so the
  // machine's own memory counts too.
  long long before = g_sq_live_bytes;
  {
    TestVM t;
    // The script leaves objects that reference counts alone cannot free: two instances that point
    // at each other, a table and an array that contain themselves, and a generator stopped at its
    // yield.
    ASSERT_TRUE(t.run(
        "class N { next = null; data = null } local a = N(); local b = N(); a.next = b; b.next = a;\n"
        "local t = {}; t.t <- t; local arr = [t, a]; arr.append(arr);\n"
        "function g() { yield 1 } local gen = g(); global_gen <- gen; resume gen;\n"
        "local f = function() { return f } ; x <- [f, \"s\" + 1, 2.5]"));
  }
  EXPECT_EQ(before, g_sq_live_bytes);
}

TEST(SquirrelApi, CompileErrorsFreeTheirPartialFunctions) {
  long long before = g_sq_live_bytes;
  {
    TestVM t;
    // Each text breaks off inside a nested construct: a default value, a table within an array, a
    // loop in a class method. The compiler then holds half-built functions that it must give back.
    for (const char *text : {"function f(a, b = ) {}", "function f() { local g = function(x = [1, {) {} }",
                             "class C { function m() { while (1) { for (;;) { break; } x = } } }"})
      EXPECT_FALSE(t.run(text));
  }
  EXPECT_EQ(before, g_sq_live_bytes);
}

TEST(SquirrelApi, WeakReferenceLosesDeadObject) {
  TestVM t;
  sq_newtable(t.v);
  sq_weakref(t.v, -1);
  HSQOBJECT w;
  sq_getstackobj(t.v, -1, &w);
  // The host reference is on the weak reference object, not on the table. Emptying the stack
  // therefore still kills the table but leaves w valid to push.
  sq_addref(t.v, &w);
  sq_settop(t.v, 0);  // the table dies here
  sq_pushobject(t.v, w);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getweakrefval(t.v, -1)));
  EXPECT_EQ(OT_NULL, sq_gettype(t.v, -1));
  sq_settop(t.v, 0);
  // A plain integer is not a weak reference, so the call must fail rather than return the value.
  sq_pushinteger(t.v, 3);
  EXPECT_TRUE(SQ_FAILED(sq_getweakrefval(t.v, -1)));
  sq_settop(t.v, 0);
  sq_release(t.v, &w);
}

TEST(SquirrelApi, AddRefKeepsObjectAcrossCollection) {
  TestVM t;
  ASSERT_TRUE(t.run("held <- {}; held.me <- held; held.v <- 9"));
  sq_pushroottable(t.v);
  sq_pushstring(t.v, "held", -1);
  sq_get(t.v, -2);
  HSQOBJECT o;
  sq_getstackobj(t.v, -1, &o);
  sq_addref(t.v, &o);
  sq_settop(t.v, 0);
  ASSERT_TRUE(t.run("delete getroottable().held"));
  // The table refers to itself and has lost its root slot, but the host reference makes it
  // reachable, so the collector finds nothing to free.
  EXPECT_EQ(0, sq_collectgarbage(t.v));
  sq_pushobject(t.v, o);
  sq_pushstring(t.v, "v", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(t.v, -2)));
  SQInteger n;
  sq_getinteger(t.v, -1, &n);
  EXPECT_EQ(9, n);
  sq_settop(t.v, 0);
  // True means the last host reference is gone, and the handle is reset to null so that it no
  // longer names the object. The table's link to itself is then all that is left, and the next
  // collection frees it.
  EXPECT_TRUE(sq_release(t.v, &o));
  EXPECT_EQ(OT_NULL, o._type);
  EXPECT_GT(sq_collectgarbage(t.v), 0);
}

TEST(SquirrelApi, ValuesAndSizes) {
  TestVM t;
  sq_pushstring(t.v, "abc", -1);
  EXPECT_EQ(3, sq_getsize(t.v, -1));
  HSQOBJECT s;
  sq_getstackobj(t.v, -1, &s);
  EXPECT_STREQ("abc", sq_objtostring(&s));
  sq_newarray(t.v, 4);
  EXPECT_EQ(4, sq_getsize(t.v, -1));
  sq_pushinteger(t.v, 1);
  sq_arrayappend(t.v, -2);
  EXPECT_EQ(5, sq_getsize(t.v, -1));
  sq_pushfloat(t.v, 2.75f);
  SQInteger i;
  SQFloat f;
  // Reading a float as an integer drops the fraction, so 2.75 gives 2, while the value on the
  // stack stays a float.
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(t.v, -1, &i)));
  EXPECT_EQ(2, i);
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getfloat(t.v, -1, &f)));
  EXPECT_EQ(2.75f, f);
  EXPECT_TRUE(sq_gettype(t.v, -1) & SQOBJECT_NUMERIC);
  EXPECT_EQ(0x04000000, SQOBJECT_NUMERIC);
  EXPECT_TRUE(SQ_FAILED(sq_getinteger(t.v, -3, &i)));  // a string
  SQBool b;
  sq_pushnull(t.v);
  sq_tobool(t.v, -1, &b);
  EXPECT_FALSE(b);
  sq_pushinteger(t.v, 0);
  sq_tobool(t.v, -1, &b);
  EXPECT_FALSE(b);
  // A float is tested as it is: 0.5 counts as true although it would be 0 as an integer.
  sq_pushfloat(t.v, 0.5f);
  sq_tobool(t.v, -1, &b);
  EXPECT_TRUE(b);
  sq_settop(t.v, 0);
}

// A native that throws the table it was given, and one that answers with its own callee.
static SQInteger throwObject(HSQUIRRELVM v) {
  // sq_throwobject takes the value on top of the stack, so the argument is copied there first.
  sq_push(v, 2);
  return sq_throwobject(v);
}
// sq_getcallee pushes the closure that is running, which becomes the return value.
static SQInteger callee(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getcallee(v)) ? 1 : SQ_ERROR; }

TEST(SquirrelApi, TypeNamesStringsClosuresAndErrorObjects) {
  TestVM t;
  EXPECT_EQ(SQUIRREL_VERSION_NUMBER, sq_getversion());
  bind(t.v, "throwObject", throwObject);
  bind(t.v, "callee", callee);
  ASSERT_TRUE(t.run(
      "class Named { function _typeof() { return \"Named\" } }\n"
      "class Broken { function _typeof() { throw \"no type\" } }\n"
      "named <- Named(); broken <- Broken();\n"
      "function plain() {}\n"
      "anonymous <- function() {}\n"
      "try { throwObject({code = 7}) } catch (e) { print(e.code) }\n"
      "print(callee() == callee)\n"));
  // The 7 shows that a thrown table reaches the catch block with its fields. The "true" shows that
  // the closure a native gets for itself is the same object the script knows by name.
  EXPECT_EQ("7true", t.out);
  struct { const char *global, *expect; } types[] = {{"named", "Named"}, {"plain", "function"}, {"anonymous", "function"}};
  for (auto &c : types) {
    sq_pushroottable(t.v);
    sq_pushstring(t.v, c.global, -1);
    sq_get(t.v, -2);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_typeof(t.v, -1))) << c.global;
    const SQChar *name;
    sq_getstring(t.v, -1, &name);
    EXPECT_STREQ(c.expect, name);
    sq_settop(t.v, 0);
  }
  sq_pushroottable(t.v);
  sq_pushstring(t.v, "broken", -1);
  sq_get(t.v, -2);
  EXPECT_TRUE(SQ_FAILED(sq_typeof(t.v, -1)));
  // A _typeof that throws makes sq_typeof fail and push nothing, so only the root table and the
  // instance remain.
  EXPECT_EQ(2, sq_gettop(t.v));
  sq_settop(t.v, 0);

  // A closure without a name is not an error: the call succeeds and pushes null. throwObject falls
  // in this group because bind stores it in a slot but does not name the closure itself.
  struct { const char *global; SQObjectType type; const char *name; } names[] = {
      {"plain", OT_STRING, "plain"}, {"anonymous", OT_NULL, nullptr}, {"throwObject", OT_NULL, nullptr}};
  for (auto &c : names) {
    sq_pushroottable(t.v);
    sq_pushstring(t.v, c.global, -1);
    sq_get(t.v, -2);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getclosurename(t.v, -1))) << c.global;
    EXPECT_EQ(c.type, sq_gettype(t.v, -1)) << c.global;
    const SQChar *name;
    if (c.name) {
      ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(t.v, -1, &name)));
      EXPECT_STREQ(c.name, name);
    }
    sq_settop(t.v, 0);
  }
  sq_pushinteger(t.v, 1);
  EXPECT_TRUE(SQ_FAILED(sq_getclosurename(t.v, -1)));
  sq_settop(t.v, 0);

  // With -1 the length would be measured up to the first zero byte. The explicit 3 keeps the zero
  // in the middle as part of the string.
  sq_pushstring(t.v, "a\0b", 3);
  const SQChar *str;
  SQInteger len = 0;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getstringandsize(t.v, -1, &str, &len)));
  EXPECT_EQ(3, len);
  EXPECT_EQ(0, memcmp(str, "a\0b", 3));
  sq_pushinteger(t.v, 5);
  EXPECT_TRUE(SQ_FAILED(sq_getstringandsize(t.v, -1, &str, &len)));
  sq_settop(t.v, 0);
}

TEST(SquirrelApi, RefCountCountsHostReferences) {
  TestVM t;
  sq_newtableex(t.v, 100);
  HSQOBJECT o;
  sq_getstackobj(t.v, -1, &o);
  // The table is on the stack, yet the count is 0, because only references taken with sq_addref
  // are counted.
  EXPECT_EQ(0u, sq_getrefcount(t.v, &o));
  sq_addref(t.v, &o);
  sq_addref(t.v, &o);
  EXPECT_EQ(2u, sq_getrefcount(t.v, &o));
  // Release answers true only when the last host reference goes: from 2 to 1 is false, from 1 to 0
  // is true.
  EXPECT_FALSE(sq_release(t.v, &o));
  EXPECT_EQ(1u, sq_getrefcount(t.v, &o));
  EXPECT_TRUE(sq_release(t.v, &o));
  sq_settop(t.v, 0);
}

TEST(SquirrelApi, TablesThroughTheInterface) {
  TestVM t;
  sq_newtable(t.v);
  for (int k = 0; k < 100; k++) {
    sq_pushinteger(t.v, k);
    sq_pushinteger(t.v, k * 2);
    sq_newslot(t.v, -3, SQFalse);
  }
  EXPECT_EQ(100, sq_getsize(t.v, -1));
  // Key 7 held 14 and now holds 1. The sum of all values was 9900, so the loop below must find
  // 9887.
  sq_pushinteger(t.v, 7);
  sq_pushinteger(t.v, 1);
  EXPECT_TRUE(SQ_SUCCEEDED(sq_set(t.v, -3)));
  sq_pushinteger(t.v, 500);
  sq_pushinteger(t.v, 1);
  EXPECT_TRUE(SQ_FAILED(sq_set(t.v, -3)));  // set never creates
  // Cuts the stack back to the table alone, whatever the failed call left above it.
  sq_settop(t.v, 1);
  SQInteger sum = 0;
  // A null starts the iteration. Each sq_next updates this iterator and pushes a key and a value
  // above it, so popping two leaves the iterator in place for the next step.
  sq_pushnull(t.v);
  while (SQ_SUCCEEDED(sq_next(t.v, -2))) {
    SQInteger val;
    sq_getinteger(t.v, -1, &val);
    sum += val;
    sq_pop(t.v, 2);
  }
  sq_pop(t.v, 1);
  EXPECT_EQ(9900 - 14 + 1, sum);
  sq_pushinteger(t.v, 3);
  // SQTrue asks for the removed value, which takes the place of the key: slot 3 held 6.
  EXPECT_TRUE(SQ_SUCCEEDED(sq_deleteslot(t.v, -2, SQTrue)));
  SQInteger old;
  sq_getinteger(t.v, -1, &old);
  EXPECT_EQ(6, old);
  sq_pop(t.v, 1);
  EXPECT_EQ(99, sq_getsize(t.v, -1));
  sq_pushstring(t.v, "missing", -1);
  EXPECT_TRUE(SQ_FAILED(sq_get(t.v, -2)));
  // A failed lookup still takes its key off the stack, so only the table is left.
  EXPECT_EQ(1, sq_gettop(t.v));
  sq_settop(t.v, 0);
}

namespace {
SQInteger sumFree(HSQUIRRELVM v) {
  // Free variables are placed after the arguments, so the two of them are the top two values
  // however many arguments came in.
  SQInteger a, b, top = sq_gettop(v);
  sq_getinteger(v, top - 1, &a);
  sq_getinteger(v, top, &b);
  sq_pushinteger(v, a + b);
  return 1;
}
}  // namespace

TEST(SquirrelApi, NativeClosureFreeVariablesAndParamCheck) {
  TestVM t;
  sq_pushroottable(t.v);
  sq_pushstring(t.v, "sumFree", -1);
  sq_pushinteger(t.v, 40);
  sq_pushinteger(t.v, 2);
  // Takes 40 and 2 off the stack as free variables, which leaves the root table, the name and the
  // closure, just what sq_newslot needs.
  sq_newclosure(t.v, sumFree, 2);
  // Exactly one parameter of any type is allowed, and that one is 'this'. The call sumFree(1)
  // passes two and is refused before the native runs.
  sq_setparamscheck(t.v, 1, ".");
  sq_setnativeclosurename(t.v, -1, "sumFree");
  sq_newslot(t.v, -3, SQFalse);
  sq_pop(t.v, 1);
  EXPECT_TRUE(t.run("print(sumFree())"));
  EXPECT_EQ("42", t.out);
  EXPECT_FALSE(t.run("sumFree(1)"));
  EXPECT_EQ("wrong number of parameters", t.runtimeError);
}

TEST(SquirrelApi, RegistryAndConstTables) {
  TestVM t;
  sq_pushregistrytable(t.v);
  sq_pushstring(t.v, "k", -1);
  sq_pushinteger(t.v, 1);
  sq_newslot(t.v, -3, SQFalse);
  sq_pop(t.v, 1);
  sq_pushconsttable(t.v);
  // The compiler looks constants up in this table, so LIMIT has to be there before the script that
  // uses it is compiled.
  sq_pushstring(t.v, "LIMIT", -1);
  sq_pushinteger(t.v, 12);
  sq_newslot(t.v, -3, SQFalse);
  sq_pop(t.v, 1);
  EXPECT_TRUE(t.run("print(LIMIT + 1)"));
  EXPECT_EQ("13", t.out);
  // Pushing the registry again must give the same table, with the slot set before the script ran.
  sq_pushregistrytable(t.v);
  sq_pushstring(t.v, "k", -1);
  EXPECT_TRUE(SQ_SUCCEEDED(sq_get(t.v, -2)));
  sq_settop(t.v, 0);
}

TEST(SquirrelApi, ScriptClassFromNativeCalls) {
  TestVM t;
  ASSERT_TRUE(t.run("class P { v = 0; constructor(x) { v = x } function get() { return v } }"));
  sq_pushroottable(t.v);
  sq_pushstring(t.v, "P", -1);
  sq_get(t.v, -2);
  sq_pushroottable(t.v);  // dummy 'this' replaced by the new instance
  sq_pushinteger(t.v, 8);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(t.v, 2, SQTrue, SQTrue)));
  EXPECT_EQ(OT_INSTANCE, sq_gettype(t.v, -1));
  // The method is looked up on the instance. The result is a bare closure with no object attached,
  // so the instance is copied on top of it to serve as 'this'.
  sq_pushstring(t.v, "get", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(t.v, -2)));
  sq_push(t.v, -2);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(t.v, 1, SQTrue, SQTrue)));
  SQInteger n;
  sq_getinteger(t.v, -1, &n);
  EXPECT_EQ(8, n);
  sq_settop(t.v, 0);
}

namespace {
// A new thread of t.v running the root function `name`, called with the root table and args.
HSQUIRRELVM startThread(TestVM &t, const char *name, SQBool retval, SQInteger arg, SQRESULT *result) {
  // The new thread stays on the stack of t.v, which keeps it alive until the test empties that
  // stack.
  HSQUIRRELVM th = sq_newthread(t.v, 64);
  sq_pushroottable(th);
  sq_pushstring(th, name, -1);
  sq_get(th, -2);
  // Drops the table used for the lookup, so that the closure is the only thing below the
  // parameters.
  sq_remove(th, -2);
  sq_pushroottable(th);
  sq_pushinteger(th, arg);
  *result = sq_call(th, 2, retval, SQTrue);
  return th;
}

SQInteger topInteger(HSQUIRRELVM v) {
  SQInteger n = -1;
  sq_getinteger(v, -1, &n);
  return n;
}
}  // namespace

// sq_call leaves the suspend value as its result; sq_wakeupvm hands a value to suspend() when
// resumedret, and pushes the next suspend value or the result when retval.
TEST(SquirrelApi, ThreadSuspendAndWakeupResults) {
  TestVM t;
  ASSERT_TRUE(t.run("function body(a) { local r = suspend(a + 1); local s = suspend(r * 2); return s == null ? -7 : s }"));
  SQRESULT r;
  // Both threads run the same body with 5 and suspend with 6. They differ only in whether the call
  // asked for a result, so their stacks differ by one value.
  HSQUIRRELVM with = startThread(t, "body", SQTrue, 5, &r);
  EXPECT_TRUE(SQ_SUCCEEDED(r));
  HSQUIRRELVM without = startThread(t, "body", SQFalse, 5, &r);
  EXPECT_TRUE(SQ_SUCCEEDED(r));
  EXPECT_EQ(SQ_VMSTATE_SUSPENDED, sq_getvmstate(with));
  EXPECT_EQ(SQ_VMSTATE_SUSPENDED, sq_getvmstate(without));
  EXPECT_EQ(6, topInteger(with));
  EXPECT_EQ(sq_gettop(without) + 1, sq_gettop(with));
  sq_pop(with, 1);

  // One wake-up of the thread that asks for results: what it is given, and the state and value
  // expected afterwards.
  struct Step {
    bool resumedret;
    SQInteger wake;
    bool retval;
    SQInteger state, pushed;  // pushed: -1 none
  };
  // Waking with 10 makes the body suspend with 10 * 2 = 20. Waking with nothing makes the second
  // suspend() return null, so the body ends with -7.
  const Step steps[] = {
    {true, 10, true, SQ_VMSTATE_SUSPENDED, 20},  // suspend() returned 10
    {false, 0, true, SQ_VMSTATE_IDLE, -7},       // suspend() returned null; the body's result
  };
  for (const Step &s : steps) {
    if (s.resumedret) sq_pushinteger(with, s.wake);
    // The value handed over is taken off by the wake-up, so it is left out of the level to compare
    // with.
    SQInteger top = sq_gettop(with) - (s.resumedret ? 1 : 0);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(with, s.resumedret, s.retval, SQTrue, SQFalse)));
    EXPECT_EQ(s.state, sq_getvmstate(with));
    EXPECT_EQ(s.pushed, topInteger(with));
    // The level is compared only while the thread is suspended. When it finishes, the closure
    // below the call goes as well, as the check for 0 on the other thread shows.
    if (s.state == SQ_VMSTATE_SUSPENDED) {
      EXPECT_EQ(top + 1, sq_gettop(with));
    }
    sq_pop(with, 1);
  }
  // without retval nothing is pushed, also when the thread finishes
  sq_pushinteger(without, 3);
  SQInteger top = sq_gettop(without) - 1;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(without, SQTrue, SQFalse, SQTrue, SQFalse)));
  EXPECT_EQ(top, sq_gettop(without));
  ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(without, SQFalse, SQFalse, SQTrue, SQFalse)));
  EXPECT_EQ(SQ_VMSTATE_IDLE, sq_getvmstate(without));
  EXPECT_EQ(0, sq_gettop(without));
  EXPECT_TRUE(SQ_FAILED(sq_wakeupvm(without, SQFalse, SQTrue, SQTrue, SQFalse)));  // not suspended
  sq_settop(t.v, 0);
}

// throwerror raises the error set with sq_throwerror where the thread stands.
TEST(SquirrelApi, ThreadWakeupThrows) {
  TestVM t;
  // The return values tell the outcomes apart: 1 for the expected error, 2 for a different one, 3
  // if suspend() came back normally.
  ASSERT_TRUE(t.run(
      "function caught(a) { try { suspend(a) } catch (e) { return e == \"boom\" ? 1 : 2 } return 3 }\n"
      "function uncaught(a) { suspend(a); return 3 }"));
  sq_newclosure(t.v, loggingHandler, 0);  // threads take the handler of their machine
  sq_seterrorhandler(t.v);
  g_reports.clear();
  SQRESULT r;
  HSQUIRRELVM th = startThread(t, "caught", SQFalse, 0, &r);
  // Sets the error on the thread, not on t.v, since the wake-up raises the one held by the machine
  // it resumes.
  sq_throwerror(th, "boom");
  ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(th, SQFalse, SQTrue, SQTrue, SQTrue)));
  EXPECT_EQ(1, topInteger(th));
  EXPECT_EQ(SQ_VMSTATE_IDLE, sq_getvmstate(th));
  // The script caught the error, so the handler has nothing to report.
  EXPECT_EQ("", g_reports);

  th = startThread(t, "uncaught", SQFalse, 0, &r);
  sq_throwerror(th, "boom");
  // With no try block the error ends the thread and the wake-up fails. The handler is told once,
  // with the function that was suspended as the failing frame.
  EXPECT_TRUE(SQ_FAILED(sq_wakeupvm(th, SQFalse, SQTrue, SQTrue, SQTrue)));
  EXPECT_EQ(SQ_VMSTATE_IDLE, sq_getvmstate(th));
  EXPECT_EQ("boom@uncaught ", g_reports);
  sq_getlasterror(th);
  const SQChar *s = "";
  sq_getstring(th, -1, &s);
  EXPECT_STREQ("boom", s);
  sq_settop(t.v, 0);
}

// Only a native that a thread's script calls can suspend; elsewhere the call fails and
// leaves no pending suspension behind.
TEST(SquirrelApi, SuspendOutsideAThreadScriptFails) {
  TestVM t;
  const char *setups[] = {
    "",                                         // the host calls suspend on the main machine
    "th <- newthread(suspend); th.call(1)",     // a thread whose body is the native itself
    "th <- newthread(function() { local t = {}.setdelegate({ _get = suspend }); return t.x + [].len() }); th.call()",
  };
  for (const char *setup : setups) {
    t.runtimeError.clear();
    // The empty setup stands for the call made by the host itself, which cannot be written as a
    // script.
    if (setup[0]) {
      EXPECT_FALSE(t.run(setup)) << setup;
    } else {
      sq_pushroottable(t.v);
      sq_pushstring(t.v, "suspend", -1);
      sq_get(t.v, -2);
      sq_pushroottable(t.v);
      EXPECT_TRUE(SQ_FAILED(sq_call(t.v, 1, SQTrue, SQTrue)));
      sq_settop(t.v, 0);
    }
    EXPECT_EQ("cannot suspend through native calls", t.runtimeError) << setup;
    EXPECT_EQ(SQ_VMSTATE_IDLE, sq_getvmstate(t.v));
    t.out.clear();
    // A suspension left pending would stop this script after its first native call, so both
    // letters have to appear.
    EXPECT_TRUE(t.run("print(\"x\"); print(\"y\")")) << setup;
    EXPECT_EQ("xy", t.out) << setup;
  }
}

// A script that sq_call runs on the machine sq_open made suspends as a thread's would.
TEST(SquirrelApi, SuspendOnTheMainMachine) {
  TestVM t;
  ASSERT_TRUE(t.run("function body(a) { local r = suspend(a + 1); return r * 3 }"));
  sq_pushroottable(t.v);
  sq_pushstring(t.v, "body", -1);
  sq_get(t.v, -2);
  sq_pushroottable(t.v);
  sq_pushinteger(t.v, 4);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(t.v, 2, SQTrue, SQTrue)));
  EXPECT_EQ(SQ_VMSTATE_SUSPENDED, sq_getvmstate(t.v));
  // The value given to suspend(), 4 + 1, stands where the call's result would be. It is popped
  // before the wake-up value goes on.
  EXPECT_EQ(5, topInteger(t.v));
  sq_pop(t.v, 1);
  sq_pushinteger(t.v, 7);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(t.v, SQTrue, SQTrue, SQTrue, SQFalse)));
  EXPECT_EQ(SQ_VMSTATE_IDLE, sq_getvmstate(t.v));
  // suspend() returns the 7 passed in, and the body multiplies it by 3.
  EXPECT_EQ(21, topInteger(t.v));
  sq_settop(t.v, 0);
  t.out.clear();
  EXPECT_TRUE(t.run("print(\"after\")"));
  EXPECT_EQ("after", t.out);
}

TEST(SquirrelApi, InstanceofTakesTheInstanceAtTheTop) {
  TestVM t;
  ASSERT_TRUE(t.run("class A {} class B {} a <- A()"));
  const char *classes[] = {"A", "B"};
  for (const char *name : classes) {
    sq_pushroottable(t.v);
    sq_pushstring(t.v, name, -1);
    sq_get(t.v, -2);
    // The instance goes on last because sq_instanceof expects it on top with the class below.
    // Index -3 reaches past the name and the class to the root table.
    sq_pushstring(t.v, "a", -1);
    sq_get(t.v, -3);
    EXPECT_EQ(name[0] == 'A', sq_instanceof(t.v) == SQTrue) << name;
    EXPECT_EQ(3, sq_gettop(t.v));  // pops nothing
    sq_settop(t.v, 0);
  }
}

namespace {
SQInteger firstFree(HSQUIRRELVM v) {
  sq_push(v, 2);  // no arguments but 'this': free variable 1 follows at 2
  return 1;
}
}  // namespace

TEST(SquirrelApi, NewClosureTakesTheLastPushedAsFreeVariableOne) {
  TestVM t;
  sq_pushroottable(t.v);
  // This string is the slot name. The two after it are taken by sq_newclosure as free variables,
  // and the one nearest the top becomes the first.
  sq_pushstring(t.v, "firstFree", -1);
  sq_pushstring(t.v, "pushed first", -1);
  sq_pushstring(t.v, "pushed last", -1);
  sq_newclosure(t.v, firstFree, 2);
  sq_newslot(t.v, -3, SQFalse);
  sq_pop(t.v, 1);
  EXPECT_TRUE(t.run("print(firstFree())"));
  EXPECT_EQ("pushed last", t.out);
}
