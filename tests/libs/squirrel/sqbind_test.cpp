// sqbind_test.cpp -- handles, calls into scripts, the binding entries and readers, classes and instances.
#include "tests/libs/squirrel/scriptTest.h"
#include <dlmalloc.h>

using sqbind::SqFunc;
using sqbind::SqObject;
using sqbind::SquirrelError;

namespace
{
int echo_int(int i) { return i; }
float echo_float(float f) { return f; }
bool echo_bool(bool b) { return b; }
int str_len(const char *s) { return (int)strlen(s); }
float vec_x(vec4f v) { return getX(v); }
// A pointer parameter receives nullptr when the script passes null.
bool no_ramp(FloatRamp *r) { return r == nullptr; }
float ramp_at(const FloatRamp *r, float t) { return r ? r->get(t) : -1; }
bool null_obj(SqObject o) { return o.isNull(); }
FloatRamp *null_ramp() { return nullptr; }
// Each argument has its own weight, so a swapped or dropped one changes the sum: nine ones give
// 45. The machine parameter is filled in by the binding and takes no script argument.
float sum9(float a, float b, float c, float d, float e, float f, float g, float h, float i, HSQUIRRELVM vm)
{
  return vm ? a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i : -1;
}
// Throws the C++ error from inside a script call, to follow its way through the machine.
void throw_native() { throw SquirrelError("native failure"); }

// Adds small native functions to the script machine, each chosen for one type of argument or
// result that the binding has to convert.
class BindTest : public ScriptTest
{
protected:
  void SetUp() override
  {
    // The base opens the machine, so it must run before anything is bound.
    ScriptTest::SetUp();
    sqbind::bindFunction(vm, echo_int, "echo_int");
    sqbind::bindFunction(vm, echo_float, "echo_float");
    sqbind::bindFunction(vm, echo_bool, "echo_bool");
    sqbind::bindFunction(vm, str_len, "str_len");
    sqbind::bindFunction(vm, vec_x, "vec_x");
    sqbind::bindFunction(vm, no_ramp, "no_ramp");
    sqbind::bindFunction(vm, null_ramp, "null_ramp");
    sqbind::bindFunction(vm, ramp_at, "ramp_at");
    sqbind::bindFunction(vm, null_obj, "null_obj");
    sqbind::bindFunction(vm, sum9, "sum9");
    sqbind::bindFunction(vm, throw_native, "throw_native");
  }
};
}

TEST_F(BindTest, ArgumentReadersConvertOrRefuse)
{
  // A case has either a value or an error; a null error means the call must succeed. Floats are
  // cut towards zero for int, so -2.9 gives -2. A missing argument is refused for numbers but
  // arrives as a null object for SqObject. Null is accepted for a pointer but not for a vec4f by
  // value, and an instance of another class is an error and not nullptr. An extra argument is
  // ignored: sum9 with a tenth value of 100 is still 9.
  struct Case
  {
    const char *expr;
    float value;
    const char *error;
  } cases[] = {
      {"echo_int(2.9)", 2, nullptr},
      {"echo_int(-2.9)", -2, nullptr},
      {"echo_int(7)", 7, nullptr},
      {"echo_float(3)", 3, nullptr},
      {"echo_float(0.5)", 0.5f, nullptr},
      {"echo_float(\"1\")", 0, "sq_get*() failed (type error)"},
      {"echo_int(null)", 0, "sq_get*() failed (type error)"},
      {"echo_int()", 0, "sq_get*() failed (type error)"},
      {"str_len(\"abcd\")", 4, nullptr},
      {"str_len(4)", 0, "sq_get*() failed (type error)"},
      {"vec_x(vec4f(1, 2, 3, 4))", 1, nullptr},
      {"vec_x(null)", 0, "getInst: invalid argument type"},
      {"vec_x([1, 2, 3, 4])", 0, "getInst: invalid argument type"},
      {"no_ramp(null) ? 1 : 0", 1, nullptr},
      {"no_ramp(FloatRamp.constRamp(2)) ? 1 : 0", 0, nullptr},
      {"no_ramp(ColorRamp.constRamp(2))", 0, "getInst: invalid argument type"},
      {"null_ramp() == null ? 1 : 0", 1, nullptr},
      {"ramp_at(FloatRamp.linear(0, 4), 0.5)", 2, nullptr},
      {"ramp_at(null, 0.5)", -1, nullptr},
      {"null_obj() ? 1 : 0", 1, nullptr},
      {"null_obj(0) ? 1 : 0", 0, nullptr},
      {"sum9(1, 1, 1, 1, 1, 1, 1, 1, 1)", 45, nullptr},
      {"sum9(0, 0, 0, 0, 0, 0, 0, 0, 1, 100)", 9, nullptr},
      {"(function() { try { throw_native(); } catch (e) { return 5; } })()", 0, "native failure"},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.expr);
    try
    {
      float v = eval<float>(c.expr);
      // Reached only when the call did not throw, so a case that names an error fails here.
      EXPECT_EQ(c.error, nullptr);
      EXPECT_EQ(v, c.value);
    }
    catch (const SquirrelError &e)
    {
      ASSERT_NE(c.error, nullptr) << e.message;
      EXPECT_STREQ(e.message, c.error);
    }
  }
}

TEST_F(BindTest, BoolReadsTruthValues)
{
  // These four are the false values of the language. Empty strings, arrays and tables count as
  // true, unlike in some other script languages.
  const char *falses[] = {"null", "false", "0", "0.0"};
  const char *trues[] = {"true", "1", "-0.5", "\"\"", "[]", "{}"};
  for (const char *f : falses)
    EXPECT_FALSE(eval<bool>(std::string("echo_bool(") + f + ")")) << f;
  for (const char *t : trues)
    EXPECT_TRUE(eval<bool>(std::string("echo_bool(") + t + ")")) << t;
  // A missing bool argument reads as false, whereas a missing int is an error.
  EXPECT_FALSE(eval<bool>("echo_bool()"));
  EXPECT_TRUE(eval<bool>("\"any value\""));
}

// The entries' own checks are script errors: the script's try/catch sees them.
TEST_F(BindTest, EntryChecksAreScriptErrors)
{
  sq_pushroottable(vm);
  // funcEntry finds the C++ function in the closure's free variable. The first closure stores a
  // null pointer there and the second has no free variable at all; both must be caught before
  // anything is called.
  sq_pushstring(vm, "empty_func", -1);
  sq_pushuserpointer(vm, nullptr);
  sq_newclosure(vm, &sqbind::funcEntry<int>, 1);
  // Name and closure lie above the root table, so the table is at -3. The call pops both and
  // leaves the table for the next function.
  sq_newslot(vm, -3, SQFalse);
  sq_pushstring(vm, "bare_func", -1);
  sq_newclosure(vm, &sqbind::funcEntry<int>, 0);
  sq_newslot(vm, -3, SQFalse);
  sq_pop(vm, 1);
  // The call method replaces "this", which is how a method can be run on another class, a table or
  // null. The constructor is refused both on an instance that already has its object and on one of
  // another class.
  struct Case
  {
    const char *call;
    const char *error;
  } cases[] = {
      {"empty_func()", "no function stored for C++ call"},
      {"bare_func()", "no function stored for C++ call"},
      {"FloatRamp.constRamp(1).get.call(ColorRamp.constRamp(1), 0.5)", "invalid 'this' in C++ method call"},
      {"FloatRamp.constRamp(1).get.call({}, 0.5)", "invalid 'this' in C++ method call"},
      {"FloatRamp.constRamp(1).get.call(null, 0.5)", "invalid 'this' in C++ method call"},
      {"vec4f(1).constructor(2)", "invalid 'this' in C++ ctor call"},
      {"vec4f.constructor.call(ColorRamp.constRamp(1), 1)", "invalid 'this' in C++ ctor call"},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.call);
    // The script returns the error it caught, so the text arrives as an ordinary result. If
    // nothing is thrown, "no error" makes the comparison fail.
    std::string text = std::string("try { ") + c.call + "; } catch (e) { return e; } return \"no error\";";
    sqbind::SqFunc<SqObject> f(vm, compile(text));
    SqObject r = f();
    ASSERT_EQ(r.type(), OT_STRING);
    sqbind::StackGuard guard(vm);
    r.push(vm);
    // The returned characters belong to the script string, which r keeps alive during the
    // comparison.
    EXPECT_STREQ(sqbind::getArg<const char *>(vm, -1), c.error);
  }
}

// A second constructor call neither leaks nor replaces the first block; a derived class's
// instance is accepted by methods and by the constructor through base.
TEST_F(BindTest, ConstructorOnlyOnNewInstances)
{
  // The result "ok" shows that the script's catch was enough here, unlike for errors thrown inside
  // bound functions.
  EXPECT_EQ(run("v <- vec4f(1); try { v.constructor(2); } catch (e) {}"), "ok");
  EXPECT_VEC4(evalVec("v"), 1, 1, 1, 1, 0);
  EXPECT_EQ(run("r <- ColorRamp.constRamp(0.25); try { vec4f.constructor.call(r, 9); } catch (e) {}"), "ok");
  EXPECT_VEC4(evalVec("r.get(0.5)"), 0.25f, 0.25f, 0.25f, 0.25f, 0);
  // The new instance has no C++ object until base.constructor attaches one, so a derived class
  // with its own constructor has to call it before using the inherited methods.
  EXPECT_EQ(run("class V extends vec4f { constructor() { base.constructor(5); } }"
                "class R extends FloatRamp { constructor() { base.constructor(function(t) { return t * 2; }); } }"),
            "ok");
  EXPECT_VEC4(evalVec("V()"), 5, 5, 5, 5, 0);
  EXPECT_EQ(eval<float>("R().get(0.5)"), 1.0f);
}

// A script function that fails every call must not grow the stack, whichever way it fails.
TEST_F(BindTest, EngineEntriesRestoreTheStack)
{
  // The three functions fail at different points: in the script, on reading the result, and in a
  // native function below the script.
  ASSERT_EQ(run("function fails(t) { throw \"no\"; }"
                "function wrong(t) { return \"text\"; }"
                "function native_fails(t) { return echo_float(\"x\"); }"
                "t <- { a = 1 };"),
            "ok");
  // Measured once before the loop and compared once after it. Even one value left behind per round
  // would add up to 50.
  SQInteger top = sq_gettop(vm);
  SqObject root = sqbind::root_table(vm);
  SqObject table = sqbind::getGlobal<SqObject>(vm, "t");
  testing::internal::CaptureStdout();
  for (int i = 0; i < 50; i++)
  {
    for (const char *name : {"fails", "wrong", "native_fails"})
    {
      SqFunc<float> f(vm, name);
      EXPECT_THROW(f(0.5f), SquirrelError);
    }
    EXPECT_THROW(sqbind::getSlot<float>(vm, table, "missing"), SquirrelError);
    EXPECT_THROW(sqbind::getSlot<SqObject>(vm, root, "missing"), SquirrelError);
    EXPECT_THROW(sqbind::getGlobal<SqObject>(vm, "missing"), SquirrelError);
    // The slot holds the integer 1. Reading it as vec4f needs an instance and does not spread the
    // number, as obj_to_vec4f would.
    EXPECT_THROW(sqbind::getSlot<vec4f>(vm, table, "a"), SquirrelError);
    EXPECT_THROW(sqbind::getReg<void *>(vm, "missing"), SquirrelError);
    EXPECT_THROW(sqbind::getArrayItem<float>(vm, sqbind::newArray(vm, 2), 5), SquirrelError);
    EXPECT_THROW(sqbind::obj_to_vec4f(vm, table), SquirrelError);
    // The address of top serves as a tag that no class was bound with.
    EXPECT_THROW(sqbind::push_instance(vm, &top, &top, "Nothing", nullptr), SquirrelError);
    // A file that cannot be opened is reported by the return value and not by an exception.
    EXPECT_FALSE(sqbind::run_file(vm, "no such file.nut"));
    EXPECT_EQ(sqbind::getSlot<float>(vm, table, "a"), 1.0f);
    EXPECT_TRUE(sqbind::hasSlot(vm, table, "a"));
    EXPECT_FALSE(sqbind::hasSlot(vm, table, "b"));
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(sq_gettop(vm), top);
}

TEST_F(BindTest, ErrorTextOutlivesTheMachineValue)
{
  // The text is joined at run time, so no literal in the function keeps the finished string alive.
  EXPECT_EQ(run("function f() { throw \"first \" + \"error\"; }"), "ok");
  testing::internal::CaptureStdout();
  SqFunc<void> f(vm, "f");
  EXPECT_THROW(f(), SquirrelError);
  testing::internal::GetCapturedStdout();
  SquirrelError e(vm);
  // Clearing the last error and collecting garbage removes the machine's own hold on the string.
  // The message must still be readable, so callers may keep the exception after the machine has
  // moved on.
  sq_reseterror(vm);
  sq_collectgarbage(vm);
  EXPECT_STREQ(e.message, "first error");
  // The integer is left on the stack to show that the message comes from the last error and not
  // from the topmost value.
  sq_pushinteger(vm, 5);
  sq_throwerror(vm, "x");
  EXPECT_STREQ(SquirrelError(vm).message, "x");
  ASSERT_EQ(run("function g() { throw {}; }"), "ok");
  testing::internal::CaptureStdout();
  EXPECT_THROW(SqFunc<void>(vm, "g")(), SquirrelError);
  testing::internal::GetCapturedStdout();
  // A thrown table has no text, so a fixed message is used.
  EXPECT_STREQ(SquirrelError(vm).message, "unknown error");
}

TEST_F(BindTest, SqFuncResultsAndEnvironment)
{
  ASSERT_EQ(run("function str() { return \"text\"; }"
                "function none() {}"
                "obj <- { k = 3, function get() { return k; } };"),
            "ok");
  // Only numbers are read strictly. As bool any result will do: nothing returned is false and a
  // string is true.
  EXPECT_THROW(SqFunc<float>(vm, "str")(), SquirrelError);
  EXPECT_FALSE(SqFunc<bool>(vm, "none")());
  EXPECT_TRUE(SqFunc<bool>(vm, "str")());
  // A missing function does not throw on lookup. The handle is null, and callers can test for that
  // before calling.
  SqFunc<int> missing(vm, "no_such_function");
  EXPECT_TRUE(missing.isNull());
  // Bound in a table, `this` is the table; once the table is gone the handle is null.
  SqFunc<int> get;
  get.bind(vm, sqbind::getGlobal<SqObject>(vm, "obj"), "get");
  EXPECT_FALSE(get.isNull());
  EXPECT_EQ(get(), 3);
  // The root slot was the last owner of the table. The bound handle does not keep its environment
  // alive, so owners of such handles have to check isNull before a call.
  ASSERT_EQ(run("delete obj;"), "ok");
  sq_collectgarbage(vm);
  EXPECT_TRUE(get.isNull());
}

TEST_F(BindTest, HandlesShareAndWeakenReferences)
{
  ASSERT_EQ(run("t <- {};"), "ok");
  // This handle holds its own reference. The copies b and c in the block below must give back only
  // theirs when they go, or the table would be lost here.
  SqObject a = sqbind::getGlobal<SqObject>(vm, "t");
  {
    SqObject b = a;
    SqObject c;
    c = b;
    EXPECT_EQ(c.type(), OT_TABLE);
  }
  SqObject w1, w2;
  w1.setWeak(vm, a);
  EXPECT_EQ(w1.type(), OT_WEAKREF);
  w2.setWeak(vm, w1);
  EXPECT_EQ(w2.type(), OT_WEAKREF);
  EXPECT_EQ(w2.raw()._unVal.raw, w1.raw()._unVal.raw); // the same weak reference, not one to it
  // Setting a handle from itself must keep the reference until the new one is taken.
  w2.setWeak(vm, w2);
  EXPECT_EQ(w2.type(), OT_WEAKREF);
  ASSERT_EQ(run("delete t;"), "ok");
  // With the slot deleted, this was the last strong reference. The weak handles do not keep the
  // table alive, so pushDeref now pushes null.
  a.release();
  sq_collectgarbage(vm);
  sqbind::StackGuard guard(vm);
  w1.pushDeref(vm);
  EXPECT_EQ(sq_gettype(vm, -1), OT_NULL);
}

TEST_F(BindTest, ObjToVec4f)
{
  EXPECT_VEC4(evalVec("2"), 2, 2, 2, 2, 0);
  EXPECT_VEC4(evalVec("[1, 2, 3.5, 4]"), 1, 2, 3.5f, 4, 0);
  EXPECT_VEC4(evalVec("vec4f(1, 2, 3, 4)"), 1, 2, 3, 4, 0);
  // An array with three items is refused; the missing lane is not filled in.
  EXPECT_THROW(evalVec("[1, 2, 3]"), SquirrelError);
  try
  {
    evalVec("\"text\"");
    // Reached only if no error was thrown. The try block is used in place of EXPECT_THROW because
    // the message is checked as well.
    ADD_FAILURE();
  }
  catch (const SquirrelError &e)
  {
    EXPECT_STREQ(e.message, "getInst: invalid argument type");
  }
}

TEST_F(BindTest, CreateClassReusesOnlyClasses)
{
  // The addresses of these variables are the type tags of the classes. They are static so that
  // each stays unique and valid as long as the machine that stores it.
  static int thing, table, derived;
  SqObject a = sqbind::create_class(vm, "Thing", nullptr, &thing);
  SqObject b = sqbind::create_class(vm, "Thing", nullptr, &thing);
  // The same name and tag give back the existing class and not a second one, so instances made
  // earlier stay valid.
  EXPECT_EQ(a.raw()._unVal.raw, b.raw()._unVal.raw);
  ASSERT_EQ(run("Table <- { x = 1 };"), "ok");
  // The name is already taken by a plain table. It is not reused: the class replaces it in the
  // root table.
  SqObject c = sqbind::create_class(vm, "Table", nullptr, &table);
  EXPECT_EQ(c.type(), OT_CLASS);
  EXPECT_EQ(sqbind::getGlobal<SqObject>(vm, "Table").type(), OT_CLASS);
  SqObject d = sqbind::create_class(vm, "Derived", "Thing", &derived);
  int x = 0;
  ASSERT_TRUE(sqbind::push_instance(vm, &x, &derived, "Derived", nullptr));
  SQUserPointer up = nullptr;
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(vm, -1, &up, &thing))); // the base's tag
  // The instance carries the address of x itself, not a copy, so it is popped before x goes out of
  // scope.
  EXPECT_EQ(up, &x);
  sq_pop(vm, 1);
}

TEST_F(BindTest, PushInstanceOfAnUnknownTag)
{
  SQInteger top = sq_gettop(vm);
  int x = 0;
  testing::internal::CaptureStdout();
  try
  {
    // No class was created with this tag. The name serves for the printed message, and the failure
    // leaves nothing on the stack.
    sqbind::push_instance(vm, &x, &x, "Unbound", nullptr);
    ADD_FAILURE();
  }
  catch (const SquirrelError &e)
  {
    EXPECT_STREQ(e.message, "can't get script class");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "failed to create Unbound\n");
  EXPECT_EQ(sq_gettop(vm), top);
  // For a null object the result is a script null and success, even with an unknown tag, so
  // returning nullptr from a bound function needs no class.
  EXPECT_TRUE(sqbind::push_instance(vm, nullptr, &x, "Unbound", nullptr));
  EXPECT_EQ(sq_gettype(vm, -1), OT_NULL);
  sq_pop(vm, 1);
}

TEST_F(BindTest, InstancesOfOtherClassesAreNotOurs)
{
  ASSERT_EQ(run("cr <- ColorRamp.constRamp(1); fr <- FloatRamp.constRamp(1);"), "ok");
  sqbind::StackGuard guard(vm);
  sqbind::getGlobal<SqObject>(vm, "cr").push(vm);
  // getInstOrNull answers a wrong class with nullptr, while getSlot for a pointer type throws.
  // Choose by whether a mismatch is an error for the caller.
  EXPECT_EQ(sqbind::getInstOrNull<FloatRamp>(vm, -1), nullptr);
  EXPECT_NE(sqbind::getInstOrNull<ColorRamp>(vm, -1), nullptr);
  SqObject root = sqbind::root_table(vm);
  EXPECT_NE(sqbind::getSlot<FloatRamp *>(vm, root, "fr"), nullptr);
  EXPECT_THROW(sqbind::getSlot<FloatRamp *>(vm, root, "cr"), SquirrelError);
}

TEST_F(BindTest, ConstantsAndTables)
{
  sqbind::bindConst(vm, "ANSWER", 42);
  EXPECT_EQ(eval<int>("ANSWER"), 42);
  sq_newtable(vm);
  // bindTableFunction adds to the table on top of the stack, so the new table has to stay there
  // until both functions are in.
  sqbind::bindTableFunction(vm, echo_int, "echo");
  sqbind::bindTableFunction(vm, str_len, "len");
  // The handle takes a reference before the pop, which would otherwise free the table.
  SqObject table(vm, -1);
  sq_pop(vm, 1);
  sq_pushroottable(vm);
  sq_pushstring(vm, "lib", -1);
  table.push(vm);
  sq_newslot(vm, -3, SQFalse);
  sq_pop(vm, 1);
  EXPECT_EQ(eval<int>("lib.echo(3) + lib.len(\"ab\")"), 5);
  SqObject arr = sqbind::newArray(vm, 3);
  sqbind::setArrayItem(vm, arr, 1, 2.5f);
  EXPECT_EQ(sqbind::getArrayItem<float>(vm, arr, 1), 2.5f);
  // Items of a new array are null until they are set.
  EXPECT_TRUE(sqbind::getArrayItem<SqObject>(vm, arr, 0).isNull());
  EXPECT_EQ(arr.size(vm), 3);
}

namespace
{
// Counts the runs of the hook below, whether the object was refused or released normally.
int refused = 0;
// The hook owns the integer and deletes it, so it must run exactly once for each object handed to
// init_instance.
SQInteger count_refused(SQUserPointer p, SQInteger)
{
  refused++;
  delete (int *)p;
  return 0;
}
// A library-style constructor: attaches a new object to `this` through init_instance.
void adopt(HSQUIRRELVM vm) { sqbind::init_instance(new int(5), vm, count_refused); }
}

// init_instance takes only a new instance; a refused object goes to its hook instead of leaking.
TEST_F(BindTest, InitInstanceRefusesLiveInstances)
{
  sqbind::bindFunction(vm, adopt, "adopt");
  testing::internal::CaptureStdout();
  // A vec4f instance already has its C++ object, and a table is no instance at all. Both are
  // refused with the same message, and the count of 2 below shows that each new object was
  // deleted.
  EXPECT_EQ(run("adopt.call(vec4f(1));"), "can't set scripted instance user pointer");
  EXPECT_EQ(run("adopt.call({});"), "can't set scripted instance user pointer");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(out.substr(0, 29), "failed to init scripted objec") << out;
  // An instance of a plain script class has no C++ object yet, so it is accepted and the hook does
  // not run.
  EXPECT_EQ(run("class Plain {} p <- Plain(); adopt.call(p);"), "ok");
  EXPECT_EQ(refused, 2);
  // This drops the last reference, and the machine counts references, so the hook runs at once
  // without a garbage collection.
  ASSERT_EQ(run("p = null;"), "ok");
  EXPECT_EQ(refused, 3); // the accepted object is released with its instance
}

// The world machine binds the game-logic library's classes again after each reload of the
// library, while instances of them live on.
TEST_F(BindTest, ClassesBindAgainWhileInstancesLive)
{
  // Both instances are made before the classes are bound again, and they must still pass the type
  // checks of the newly bound functions below.
  ASSERT_EQ(run("keep <- vec4f(1, 2, 3, 4); ramp <- FloatRamp.linear(0, 1);"), "ok");
  bind_vec4f(vm);
  bind_float_ramp(vm);
  EXPECT_VEC4(evalVec("keep * 2"), 2, 4, 6, 8, 0);
  EXPECT_EQ(eval<float>("ramp.get(0.5)"), 0.5f);
  EXPECT_VEC4(evalVec("vec4f(3)"), 3, 3, 3, 3, 0);
}

TEST_F(BindTest, SqFuncPushesEveryArgumentType)
{
  // The arguments are an int, a float, a string, an object and two vectors, and each adds a
  // different amount: 1 + 0.5 + 4 + 3 + 10 + 100 = 118.5. An argument that is lost or out of place
  // changes the sum or fails.
  ASSERT_EQ(run("function mix(i, f, s, o, v, w) { return i + f + s.len() + o.len() + v[0] + w[3]; }"
                "function none() { return 4; }"),
            "ok");
  SqObject arr = eval<SqObject>("[1, 2, 3]");
  SqFunc<float> mix(vm, "mix");
  EXPECT_EQ(mix(1, 0.5f, "four", arr, make4(10, 0, 0, 0), make4(0, 0, 0, 100)), 118.5f);
  EXPECT_EQ(SqFunc<int>(vm, "none")(), 4);
  SQInteger top = sq_gettop(vm);
  for (int i = 0; i < 20; i++)
    EXPECT_THROW(mix(1, 0.5f, "x", arr, make4(0, 0, 0, 0), 2.0f), SquirrelError); // w[3] of a float
  // All six arguments and "this" were pushed for every failed call, so the unchanged height shows
  // that each failure removes them again.
  EXPECT_EQ(sq_gettop(vm), top);
}
