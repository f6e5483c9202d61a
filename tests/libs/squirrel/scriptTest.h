// scriptTest.h -- a fresh script machine per test with the common library, and helpers that run
// script text the way engine code does: one catch of sqbind::SquirrelError around the call.
#pragma once
#include <gtest/gtest.h>
#include <sqstdmath.h>
#include <string>
#include "libs/inc/squirrel/sqScriptLib.h"
#include "libs/inc/squirrel/sqbind.h"

class ScriptTest : public ::testing::Test
{
protected:
  HSQUIRRELVM vm = nullptr;

  void SetUp() override
  {
    vm = sqbind::open_vm(1024);
    ASSERT_TRUE(vm);
    sq_pushroottable(vm);
    sqstd_register_mathlib(vm);
    sq_pop(vm, 1);
    bind_script_lib(vm);
    bind_color_ramp(vm);
    bind_float_ramp(vm);
  }
  void TearDown() override { sqbind::close_vm(vm); }

  // The text compiled as the body of a function; an empty handle when it does not compile.
  sqbind::SqObject compile(const std::string &text)
  {
    sqbind::StackGuard guard(vm);
    if (!sqbind::compile_buffer(vm, text.c_str(), (int)text.size(), "test"))
      return sqbind::SqObject();
    return sqbind::SqObject(vm, -1);
  }
  // "ok", the message of the SquirrelError that reached the caller, or "compile error".
  std::string run(const std::string &text)
  {
    sqbind::SqObject fn = compile(text);
    if (fn.isNull())
      return "compile error";
    try
    {
      sqbind::SqFunc<void> f(vm, fn);
      f();
      return "ok";
    }
    catch (const sqbind::SquirrelError &e)
    {
      return e.message;
    }
  }
  // The value of a script expression; throws what the call throws.
  template <class R>
  R eval(const std::string &expr)
  {
    sqbind::SqFunc<R> f(vm, compile("return " + expr + ";"));
    return f();
  }
  vec4f evalVec(const std::string &expr)
  {
    sqbind::SqObject o = eval<sqbind::SqObject>(expr);
    return sqbind::obj_to_vec4f(vm, o);
  }
  // As run, with everything the machine printed meanwhile.
  std::string runCaptured(const std::string &text, std::string *result = nullptr)
  {
    testing::internal::CaptureStdout();
    std::string r = run(text);
    if (result)
      *result = r;
    return testing::internal::GetCapturedStdout();
  }
};

#define EXPECT_VEC4(v, x, y, z, w, eps)                                                                  \
  do                                                                                                     \
  {                                                                                                      \
    vec4f v_ = (v);                                                                                      \
    EXPECT_NEAR(getX(v_), x, eps);                                                                       \
    EXPECT_NEAR(getY(v_), y, eps);                                                                       \
    EXPECT_NEAR(getZ(v_), z, eps);                                                                       \
    EXPECT_NEAR(getW(v_), w, eps);                                                                       \
  } while (0)
