// sqReport_test.cpp -- what a machine prints: script output, compile errors, the runtime report
// with call stack and locals, and sq_debug_object.
#include "tests/libs/squirrel/scriptTest.h"
#include "tests/libs/squirrel/tempFiles.h"

using sqbind::SqObject;

namespace
{
// The capture spans only the call to run_file, so the returned text is what that one run printed.
// The result goes out through ok because the return value carries the text.
std::string run_file_captured(HSQUIRRELVM vm, const std::string &path, bool *ok)
{
  testing::internal::CaptureStdout();
  *ok = sqbind::run_file(vm, path.c_str());
  return testing::internal::GetCapturedStdout();
}
}

TEST_F(ScriptTest, PrintWritesTheTextAsItIs)
{
  // The percent signs must come out untouched: print has to treat its argument as data and not as
  // a format string. The double backslash leaves the newline escape to the script compiler, and no
  // newline is added between or after the three calls.
  EXPECT_EQ(runCaptured("print(\"50% of %s\"); print(\"\\n\"); print(\"x\");"), "50% of %s\nx");
}

TEST_F(ScriptTest, CompileErrorGivesFileLineAndColumn)
{
  TempFolder dir;
  std::string path = dir.write("broken.nut", "local a = 1;\nlocal b = 2;\nlocal+ c = 3;\n");  // the column after the bad token
  // Starts at the opposite of the expected result, so the check below can pass only if the run
  // reports failure.
  bool ok = true;
  std::string out = run_file_captured(vm, path, &ok);
  EXPECT_FALSE(ok);
  std::string prefix = "bin/" + path + "(3,7): error: ";
  EXPECT_EQ(out.substr(0, prefix.size()), prefix) << out;
  EXPECT_EQ(out.back(), '\n');
  // The first newline is also the last character, so the whole message is a single line that log
  // readers can split on.
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
}

TEST_F(ScriptTest, RuntimeErrorReportsCallStackAndLocals)
{
  TempFolder dir;
  std::string path = dir.write("nested.nut",
                               "function inner(n) {\n"
                               "  local f = 0.1, b = false, s = \"text\";\n"
                               "  throw \"deep \" + n;\n"
                               "}\n"
                               "function outer() { local k = null; inner(7); }\n"
                               "outer();\n");
  bool ok = true;
  std::string out = run_file_captured(vm, path, &ok);
  EXPECT_FALSE(ok);
  std::string bin = "bin/" + path;
  // Both lists go from the innermost call outwards. The first stack line also carries the error
  // text, and the body of the file appears as main. Under LOCALS each call starts with its own
  // "this", then parameters, then locals in order of declaration. The value 0.1 is held in single
  // precision, so printing more digits shows 0.10000000149012.
  std::string expected = "\nCALLSTACK\n" + bin + "(3): ERROR: deep 7 (in inner())\n" + bin +
                         "(5): function outer() (CALLSTACK)\n" + bin +
                         "(6): function main() (CALLSTACK)\n"
                         "\nLOCALS\n"
                         "[this] TABLE\n[n] 7\n[f] 0.10000000149012\n[b] false\n[s] \"text\"\n"
                         "[this] TABLE\n[k] NULL\n"
                         "[this] TABLE\n[vargv] ARRAY\n";
  EXPECT_EQ(out, expected);
  // The machine stays usable.
  EXPECT_EQ(run("return 1;"), "ok");
}

TEST_F(ScriptTest, ThrownTableReportsUnknown)
{
  // The thrown value is a table and not a string, so there is no message to print and the report
  // falls back to "unknown".
  std::string out = runCaptured("function f() { throw { code = 1 }; } f();");
  EXPECT_NE(out.find("): ERROR: unknown (in f())\n"), std::string::npos) << out;
}

// Every kind of local gets a readable line: none is left without text.
TEST_F(ScriptTest, LocalsOfEveryType)
{
  // The throw comes last so that all eleven locals are in scope when the report is made. Calling
  // gen() only creates the generator, and u stays alive in its own local while w refers to it
  // weakly.
  std::string out = runCaptured("function gen() { yield 1; }\n"
                                "class C {}\n"
                                "function f() {\n"
                                "  local i = 3, t = true, u = {}, a = [], c = function() {}, n = print;\n"
                                "  local g = gen(), k = C, o = C(), w = u.weakref(), v = vec4f(1);\n"
                                "  throw \"x\";\n"
                                "}\n"
                                "f();");
  // Each pattern includes the name and the closing newline, so extra text after the type would
  // fail. A vec4f is an ordinary class instance to the machine, hence the same word for v as for
  // o.
  for (const char *line : {"[i] 3\n", "[t] true\n", "[u] TABLE\n", "[a] ARRAY\n", "[c] CLOSURE\n",
                           "[n] NATIVECLOSURE\n", "[g] GENERATOR\n", "[k] CLASS\n", "[o] INSTANCE\n",
                           "[w] WEAKREF\n", "[v] INSTANCE\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  EXPECT_EQ(out.find("(null)"), std::string::npos) << out;
}

TEST_F(ScriptTest, DebugObjectOfEveryType)
{
  const char *exprs[] = {"null", "3", "0.5", "true", "\"text\"", "{}", "[]", "function() {}", "print",
                         "vec4f(1)", "vec4f", "{}.weakref()"};
  for (const char *e : exprs)
  {
    SCOPED_TRACE(e);
    SqObject o = eval<SqObject>(e);
    testing::internal::CaptureStdout();
    // The handle o keeps the value referenced while its raw object is printed.
    sq_debug_object(&o.raw());
    std::string out = testing::internal::GetCapturedStdout();
    // More than one character means that something other than a bare newline was written.
    EXPECT_GT(out.size(), 1u);
    EXPECT_EQ(out.find("(null)"), std::string::npos) << out;
  }
  SqObject s = eval<SqObject>("\"text\"");
  testing::internal::CaptureStdout();
  sq_debug_object(&s.raw());
  // Here a string is printed without quotes, unlike in the list of locals, where it is quoted.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "text\n");
}

namespace
{
// Only the address of this function and of the hook below matters: the test looks for them in the
// printed text.
SQInteger debug_native(HSQUIRRELVM) { return 0; }
SQInteger debug_hook(SQUserPointer, SQInteger) { return 0; }
// Prints the value on top of the stack and pops it. sq_getstackobj takes no reference of its own,
// so the pop must come after the printing: the stack slot may be the last owner.
std::string debug_text(HSQUIRRELVM vm)
{
  HSQOBJECT o;
  sq_getstackobj(vm, -1, &o);
  testing::internal::CaptureStdout();
  sq_debug_object(&o);
  sq_pop(vm, 1);
  return testing::internal::GetCapturedStdout();
}
}

TEST_F(ScriptTest, DebugObjectShowsNativeFunctionAndInstanceHook)
{
  char text[128];
  sq_newclosure(vm, debug_native, 0);
  // The expected text is built with the same %p conversion, so the test does not depend on how a
  // platform writes pointers.
  snprintf(text, sizeof(text), "(native func %p)\n", (void *)debug_native);
  EXPECT_EQ(debug_text(vm), text);

  static int block;
  sq_newclass(vm, SQFalse);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(vm, -1)));
  // The new instance lies above its class. Removing the class leaves the instance alone on top,
  // where debug_text expects it, and its pop then releases it.
  sq_remove(vm, -2);
  sq_setinstanceup(vm, -1, &block);
  sq_setreleasehook(vm, -1, debug_hook);
  snprintf(text, sizeof(text), "(instance UP=%p hook=%p)\n", (void *)&block, (void *)debug_hook);
  EXPECT_EQ(debug_text(vm), text);
}
