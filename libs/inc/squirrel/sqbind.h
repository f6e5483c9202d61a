// sqbind.h -- the binding layer between engine code and script machines: value handles, calls
// into scripts, binding of native functions, methods, constructors and classes, value readers.
//
// Two kinds of error travel differently. The entries' own checks (nothing stored, a wrong
// `this`) are script errors (sq_throwerror): scripts may catch them and the machine reports them.
// Type errors of the readers and errors of native functions are SquirrelError exceptions: they
// unwind through the machine to the engine function that started the script call. Every engine
// entry into a machine leaves its stack top as it found it, on success and on failure, so a
// script that fails every update cannot grow the stack.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include <squirrel.h>
#include <string.h>
#include <tuple>
#include <type_traits>
#include <utility>
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/math3d.h"
#include "libs/inc/misc/ramp.h"

// vec4f (__m128) as a template argument drops its may_alias attribute, which is harmless here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

struct HmapMask;
struct SqVec4f;
struct SqColorRamp;
struct SqFloatRamp;

namespace sqbind
{

// A script error on its way to the engine caller. The text is a literal of the binding layer
// or a copy of the machine's last error, so it stays valid after the machine's stack is restored.
struct SquirrelError
{
  const char *message;
  explicit SquirrelError(const char *text) : message(text) {}
  // The machine's last error when it is a string, else "unknown error".
  explicit SquirrelError(HSQUIRRELVM vm);
};

// Only the address is used: the type tag of one bound class, the same in every machine.
template <class T>
struct ClassTag
{
  static int uniqueTag;
};
// The game-logic library's classes declare theirs in gameClasses.h.
template <> GAME_API int ClassTag<SqVec4f>::uniqueTag;
template <> GAME_API int ClassTag<SqColorRamp>::uniqueTag;
template <> GAME_API int ClassTag<SqFloatRamp>::uniqueTag;
template <> GAME_API int ClassTag<HmapMask>::uniqueTag;

template <class T>
inline SQUserPointer class_tag() { return &ClassTag<T>::uniqueTag; }

// Restores the machine's stack top when the scope ends, by return or by exception.
class StackGuard
{
public:
  explicit StackGuard(HSQUIRRELVM v) : vm(v), top(sq_gettop(v)) {}
  ~StackGuard() { sq_settop(vm, top); }
  StackGuard(const StackGuard &) = delete;
  StackGuard &operator=(const StackGuard &) = delete;

private:
  HSQUIRRELVM vm;
  SQInteger top;
};

// A strong handle to one script value. With vm set it owns exactly one reference, taken
// through vm; without it owns nothing.
class SqObject
{
public:
  HSQOBJECT obj;
  HSQUIRRELVM vm;

  SqObject() : vm(nullptr) { clearRaw(); }
  // The value at a stack index, referenced; empty when the slot cannot be read.
  SqObject(HSQUIRRELVM v, SQInteger idx) : vm(nullptr)
  {
    clearRaw();
    take(v, idx);
  }
  SqObject(const SqObject &o) : obj(o.obj), vm(o.vm)
  {
    if (vm)
      sq_addref(vm, &obj);
  }
  ~SqObject() { release(); }
  SqObject &operator=(const SqObject &o)
  {
    HSQOBJECT raw = o.obj;
    HSQUIRRELVM v = o.vm;
    if (v)
      sq_addref(v, &raw); // before the release: o may be the only other owner
    release();
    obj = raw;
    vm = v;
    return *this;
  }

  // Takes a raw handle with a reference added through v.
  void set(HSQUIRRELVM v, const HSQOBJECT &raw);
  // Holds a weak reference to src's value (src itself when it is one), owned through v.
  void setWeak(HSQUIRRELVM v, const SqObject &src);
  // The value at a stack index, referenced; false (and empty) when the slot cannot be read.
  bool take(HSQUIRRELVM v, SQInteger idx);
  // Drops the reference through the handle's own machine.
  void release();
  // Forgets the value without releasing it.
  void reset()
  {
    clearRaw();
    vm = nullptr;
  }

  bool isNull() const { return obj._type == OT_NULL; }
  bool isInt() const { return obj._type == OT_INTEGER; }
  bool isNumber() const { return (obj._type & SQOBJECT_NUMERIC) != 0; }
  bool isArray() const { return obj._type == OT_ARRAY; }
  SQObjectType type() const { return obj._type; }

  void push(HSQUIRRELVM v) const { sq_pushobject(v, obj); }
  // Pushes the value, a weak reference replaced by what it refers to.
  void pushDeref(HSQUIRRELVM v) const;
  int toInt() const { return obj._type == OT_FLOAT ? (int)obj._unVal.fFloat : obj._unVal.nInteger; }
  float toFloat() const { return obj._type == OT_FLOAT ? obj._unVal.fFloat : (float)obj._unVal.nInteger; }
  // Size of the (dereferenced) container; the stack is left as it was.
  int size(HSQUIRRELVM v) const;

  HSQOBJECT &raw() { return obj; }
  const HSQOBJECT &raw() const { return obj; }

private:
  void clearRaw()
  {
    obj._type = OT_NULL;
    obj._unVal.raw = 0;
  }
};

// The payload of a script "vec4f" instance: one 16-byte block of the second heap.
struct Vec4fBox
{
  alignas(16) float xyzw[4];
  vec4f get() const { return load4(xyzw); }
  void put(vec4f v) { store4(xyzw, v); }
};

// Which script class holds a native type: its tag type and class name.
template <class C>
struct BoundClass;
template <>
struct BoundClass<Vec4fBox>
{
  using Tag = SqVec4f;
  static constexpr const char *name = "vec4f";
};
template <>
struct BoundClass<ColorRamp>
{
  using Tag = SqColorRamp;
  static constexpr const char *name = "ColorRamp";
};
template <>
struct BoundClass<FloatRamp>
{
  using Tag = SqFloatRamp;
  static constexpr const char *name = "FloatRamp";
};
template <>
struct BoundClass<HmapMask>
{
  using Tag = HmapMask;
  static constexpr const char *name = "HmapMask";
};

// Classes and instances (exported for the game-logic library).

// Registers (or finds) the class name in the root table and under its tag in the registry.
// Reuses only a value that is a class; any other value of that name is replaced.
GAME_API SqObject create_class(HSQUIRRELVM vm, const char *name, const char *base, SQUserPointer tag);
// The class registered under tag; throws when there is none.
SqObject registered_class(HSQUIRRELVM vm, SQUserPointer tag, const char *className);
// Pushes a new instance of the class registered under tag, owning object; null pushes null.
GAME_API bool push_instance(HSQUIRRELVM vm, void *object, SQUserPointer tag, const char *className, SQRELEASEHOOK hook);
// The same with the class looked up beforehand, for pushing many instances of it.
bool push_instance(HSQUIRRELVM vm, const SqObject &cls, void *object, const char *className, SQRELEASEHOOK hook);
// Attaches object to the instance under construction (stack slot 1), which must not hold one
// yet. A refused object is given to hook, so it does not leak.
GAME_API bool init_instance(void *object, HSQUIRRELVM vm, SQRELEASEHOOK hook);
// Frees a block of the second heap; runs no destructor.
SQInteger releaseHook(SQUserPointer p, SQInteger size);

// Native object of an instance of C's class (or of a class derived from it); throws unless it is one.
template <class C>
C *getInst(HSQUIRRELVM vm, SQInteger idx)
{
  SQUserPointer p = nullptr;
  if (SQ_FAILED(sq_getinstanceup(vm, idx, &p, class_tag<typename BoundClass<C>::Tag>())) || !p)
    throw SquirrelError("getInst: invalid argument type");
  return static_cast<C *>(p);
}
inline vec4f getVec4f(HSQUIRRELVM vm, SQInteger idx) { return getInst<Vec4fBox>(vm, idx)->get(); }
// As getInst, but a null value gives a null pointer.
template <class C>
C *getInstNullable(HSQUIRRELVM vm, SQInteger idx)
{
  if (sq_gettype(vm, idx) == OT_NULL)
    return nullptr;
  return getInst<C>(vm, idx);
}
// Never throws.
template <class C>
C *getInstOrNull(HSQUIRRELVM vm, SQInteger idx)
{
  SQUserPointer p = nullptr;
  if (SQ_FAILED(sq_getinstanceup(vm, idx, &p, class_tag<typename BoundClass<C>::Tag>())))
    return nullptr;
  return static_cast<C *>(p);
}
// The script class bound to C.
template <class C>
SqObject registered_class(HSQUIRRELVM vm)
{
  return registered_class(vm, class_tag<typename BoundClass<C>::Tag>(), BoundClass<C>::name);
}
// Runs push, which makes an instance own p (a block of the second heap); p is freed when push
// throws, since nobody else holds it.
template <class C, class Push>
void pushOwned(C *p, Push push)
{
  try
  {
    push();
  }
  catch (const SquirrelError &)
  {
    releaseHook(p, 0);
    throw;
  }
}
// The new instance owns p; null pushes null.
template <class C>
void pushInst(HSQUIRRELVM vm, C *p)
{
  pushOwned(p, [&] { push_instance(vm, p, class_tag<typename BoundClass<C>::Tag>(), BoundClass<C>::name, releaseHook); });
}
// The same with C's class looked up beforehand (registered_class<C>).
template <class C>
void pushInst(HSQUIRRELVM vm, const SqObject &cls, C *p)
{
  pushOwned(p, [&] { push_instance(vm, cls, p, BoundClass<C>::name, releaseHook); });
}
// A copy of v in a new block; null when the block cannot be allocated.
void pushInst(HSQUIRRELVM vm, vec4f v);
// The same with the vec4f class looked up beforehand (registered_class<Vec4fBox>).
void pushInst(HSQUIRRELVM vm, const SqObject &vec4f_class, vec4f v);
// For constructor functions: attaches p to the instance under construction.
template <class C>
void initInst(C *p, HSQUIRRELVM vm)
{
  G_ASSERT(p);
  SQUserPointer up = nullptr;
  if (SQ_FAILED(sq_getinstanceup(vm, 1, &up, class_tag<typename BoundClass<C>::Tag>())))
  {
    releaseHook(p, 0);
    throw SquirrelError("can't set scripted instance user pointer");
  }
  init_instance(p, vm, releaseHook);
}

// Any vector-like value: a number in all four lanes, an array's elements 0..3, a "vec4f".
vec4f obj_to_vec4f(HSQUIRRELVM vm, const SqObject &value);
// The same of the value at stack slot idx.
vec4f stack_to_vec4f(HSQUIRRELVM vm, SQInteger idx);

// Readers of stack slots: one per native type the bindings take.
template <class T, class = void>
struct Arg;

[[noreturn]] void throw_type_error();

template <>
struct Arg<int>
{
  using Stored = int;
  static int read(HSQUIRRELVM vm, SQInteger idx)
  {
    SQInteger i;
    if (SQ_FAILED(sq_getinteger(vm, idx, &i)))
      throw_type_error();
    return i;
  }
};
template <>
struct Arg<float>
{
  using Stored = float;
  static float read(HSQUIRRELVM vm, SQInteger idx)
  {
    SQFloat f;
    if (SQ_FAILED(sq_getfloat(vm, idx, &f)))
      throw_type_error();
    return f;
  }
};
template <>
struct Arg<bool>
{
  using Stored = bool;
  static bool read(HSQUIRRELVM vm, SQInteger idx)
  {
    SQBool b = SQFalse;
    sq_tobool(vm, idx, &b);
    return b != 0;
  }
};
template <>
struct Arg<const char *>
{
  using Stored = const char *;
  static const char *read(HSQUIRRELVM vm, SQInteger idx)
  {
    const SQChar *s = nullptr;
    if (SQ_FAILED(sq_getstring(vm, idx, &s)))
      throw_type_error();
    return s;
  }
};
template <>
struct Arg<SqObject>
{
  using Stored = SqObject;
  static SqObject read(HSQUIRRELVM vm, SQInteger idx)
  {
    SqObject o;
    if (!o.take(vm, idx))
      throw_type_error();
    return o;
  }
};
template <>
struct Arg<void *>
{
  using Stored = void *;
  static void *read(HSQUIRRELVM vm, SQInteger idx)
  {
    SQUserPointer p = nullptr;
    if (SQ_FAILED(sq_getuserpointer(vm, idx, &p)))
      throw_type_error();
    return p;
  }
};
template <>
struct Arg<vec4f>
{
  using Stored = vec4f;
  static vec4f read(HSQUIRRELVM vm, SQInteger idx) { return getVec4f(vm, idx); }
};
// The calling machine: passed as it is, no stack slot read.
template <>
struct Arg<SQVM *>
{
  using Stored = SQVM *;
  static SQVM *read(HSQUIRRELVM vm, SQInteger) { return vm; }
};
// Pointers to bound classes; null allowed.
template <class C>
struct Arg<C *, std::void_t<typename BoundClass<C>::Tag>>
{
  using Stored = C *;
  static C *read(HSQUIRRELVM vm, SQInteger idx) { return getInstNullable<C>(vm, idx); }
};
template <class C>
struct Arg<const C *, std::void_t<typename BoundClass<C>::Tag>>
{
  using Stored = const C *;
  static const C *read(HSQUIRRELVM vm, SQInteger idx) { return getInstNullable<C>(vm, idx); }
};
// Parameters taken by value or by constant reference read the same.
template <class T>
struct Arg<const T &> : Arg<T>
{
};

template <class T>
T getArg(HSQUIRRELVM vm, SQInteger idx) { return Arg<T>::read(vm, idx); }

// Result pushers: the number of values pushed.
template <class T, class = void>
struct Result;
template <>
struct Result<int>
{
  static SQInteger push(HSQUIRRELVM vm, int v)
  {
    sq_pushinteger(vm, v);
    return 1;
  }
};
template <>
struct Result<float>
{
  static SQInteger push(HSQUIRRELVM vm, float v)
  {
    sq_pushfloat(vm, v);
    return 1;
  }
};
template <>
struct Result<bool>
{
  static SQInteger push(HSQUIRRELVM vm, bool v)
  {
    sq_pushbool(vm, v);
    return 1;
  }
};
template <>
struct Result<vec4f>
{
  static SQInteger push(HSQUIRRELVM vm, vec4f v)
  {
    pushInst(vm, v);
    return 1;
  }
};
template <>
struct Result<SqObject>
{
  static SQInteger push(HSQUIRRELVM vm, const SqObject &v)
  {
    v.push(vm);
    return 1;
  }
};
template <>
struct Result<void *>
{
  static SQInteger push(HSQUIRRELVM vm, void *p)
  {
    sq_pushuserpointer(vm, p);
    return 1;
  }
};
template <class C>
struct Result<C *, std::void_t<typename BoundClass<C>::Tag>>
{
  static SQInteger push(HSQUIRRELVM vm, C *p)
  {
    pushInst(vm, p);
    return 1;
  }
};

// Reads the value on top of the stack, then pops it and the value under it.
template <class T>
T popResult(HSQUIRRELVM vm)
{
  T v = Arg<T>::read(vm, -1);
  sq_pop(vm, 2);
  return v;
}

// Pushers of SqFunc call arguments.
inline void pushArg(HSQUIRRELVM vm, int v) { sq_pushinteger(vm, v); }
inline void pushArg(HSQUIRRELVM vm, float v) { sq_pushfloat(vm, v); }
inline void pushArg(HSQUIRRELVM vm, const char *v) { sq_pushstring(vm, v, -1); }
inline void pushArg(HSQUIRRELVM vm, const SqObject &v) { v.push(vm); }
inline void pushArg(HSQUIRRELVM vm, vec4f v) { pushInst(vm, v); }

// A script function with the object that is `this` on every call, held weakly.
template <class R>
struct SqFunc
{
  HSQUIRRELVM vm;
  SqObject env;
  SqObject func;

  SqFunc() : vm(nullptr) {}
  SqFunc(HSQUIRRELVM v, const SqObject &function) : vm(nullptr) { bind(v, function); }
  SqFunc(HSQUIRRELVM v, const char *name) : vm(nullptr) { bind(v, name); }
  ~SqFunc() { reset(); }

  // The function object itself, with the root table as `this`.
  void bind(HSQUIRRELVM v, const SqObject &function)
  {
    SqObject f = function; // function may be one of our own members
    reset();
    vm = v;
    StackGuard guard(v);
    sq_pushroottable(v);
    env.setWeak(v, SqObject(v, -1));
    func.set(v, f.obj);
  }
  // The slot name of environment; a missing slot leaves the handle null.
  void bind(HSQUIRRELVM v, const SqObject &environment, const char *name)
  {
    SqObject e = environment;
    reset();
    vm = v;
    env.setWeak(v, e);
    StackGuard guard(v);
    e.pushDeref(v);
    sq_pushstring(v, name, -1);
    if (SQ_SUCCEEDED(sq_get(v, -2)))
      func.take(v, -1);
  }
  void bind(HSQUIRRELVM v, const char *name)
  {
    StackGuard guard(v);
    sq_pushroottable(v);
    SqObject root(v, -1);
    bind(v, root, name);
  }
  void setEnv(const SqObject &object) { env.setWeak(vm, object); }
  void reset()
  {
    env.release();
    func.release();
    vm = nullptr;
  }

  // True when unbound, or when the environment has been collected.
  bool isNull() const
  {
    if (func.isNull() || env.isNull() || !vm)
      return true;
    StackGuard guard(vm);
    env.push(vm);
    if (SQ_FAILED(sq_getweakrefval(vm, -1)))
      return true;
    return sq_gettype(vm, -1) == OT_NULL;
  }

  template <class... A>
  R operator()(const A &...args) const
  {
    StackGuard guard(vm);
    func.push(vm);
    env.push(vm);
    if (SQ_FAILED(sq_getweakrefval(vm, -1)))
      throw SquirrelError("SqFunc: can't deref weakptr to object");
    sq_remove(vm, -2);
    (pushArg(vm, args), ...);
    if (SQ_FAILED(sq_call(vm, 1 + (SQInteger)sizeof...(A), SQTrue, SQTrue)))
      throw SquirrelError("SqFunc<> call failed");
    if constexpr (!std::is_void_v<R>)
      return Arg<R>::read(vm, -1);
  }
};

// Entries: the bodies of the native closures. Each reads what was stored in its free variable,
// reads the arguments from slots 2.., calls and pushes the result.

template <class R, class F, class... A, size_t... I>
SQInteger call_native(HSQUIRRELVM vm, F &&call, std::index_sequence<I...>)
{
  // A braced list reads in order; an argument that fails releases the ones read before it.
  std::tuple<typename Arg<A>::Stored...> args{Arg<A>::read(vm, SQInteger(I + 2))...};
  if constexpr (std::is_void_v<R>)
  {
    (void)vm;
    std::apply(call, args);
    return 0;
  }
  else
    return Result<std::decay_t<R>>::push(vm, std::apply(call, args));
}

template <class R, class... A>
SQInteger dispatchCall(HSQUIRRELVM vm, R (*f)(A...))
{
  return call_native<R, R (*&)(A...), A...>(vm, f, std::index_sequence_for<A...>());
}

template <class R, class... A>
SQInteger funcEntry(HSQUIRRELVM vm)
{
  SQUserPointer p = nullptr;
  if (SQ_FAILED(sq_getuserpointer(vm, -1, &p)) || !p)
    return sq_throwerror(vm, "no function stored for C++ call");
  sq_pop(vm, 1);
  return dispatchCall(vm, reinterpret_cast<R (*)(A...)>(p));
}

template <class Tag, class M, class C, class R, class... A>
SQInteger methodEntry(HSQUIRRELVM vm)
{
  SQUserPointer self = nullptr;
  if (SQ_FAILED(sq_getinstanceup(vm, 1, &self, class_tag<Tag>())) || !self)
    return sq_throwerror(vm, "invalid 'this' in C++ method call");
  SQUserPointer ud = nullptr, udTag = nullptr;
  if (SQ_FAILED(sq_getuserdata(vm, -1, &ud, &udTag)) || !ud || sq_getsize(vm, -1) != (SQInteger)sizeof(M))
    return sq_throwerror(vm, "no method stored for C++ call");
  M m;
  memcpy((void *)&m, ud, sizeof(M));
  sq_pop(vm, 1);
  C *obj = static_cast<C *>(self);
  auto call = [obj, m](auto &...a) -> R { return (obj->*m)(a...); };
  return call_native<R, decltype(call) &, A...>(vm, call, std::index_sequence_for<A...>());
}

// A constructor runs only on a new instance of its class: a second call on a live object
// would leak its block, and one on another class's instance would attach a foreign block.
template <class Tag, class... A>
SQInteger ctorEntry(HSQUIRRELVM vm)
{
  SQUserPointer p = nullptr;
  if (SQ_FAILED(sq_getuserpointer(vm, -1, &p)) || !p)
    return sq_throwerror(vm, "no function stored for C++ ctor call");
  sq_pop(vm, 1);
  SQUserPointer up = nullptr;
  if (SQ_FAILED(sq_getinstanceup(vm, 1, &up, class_tag<Tag>())) || up)
    return sq_throwerror(vm, "invalid 'this' in C++ ctor call");
  dispatchCall(vm, reinterpret_cast<void (*)(A...)>(p));
  SQUserPointer ptr = nullptr;
  sq_getinstanceup(vm, 1, &ptr, class_tag<Tag>());
  G_ASSERT(ptr);
  return 0;
}

// Registration. Each leaves the stack as it found it unless said otherwise.

void push_native(HSQUIRRELVM vm, const char *name, SQFUNCTION entry, void *stored);

// A new slot of the root table.
template <class R, class... A>
void bindFunction(HSQUIRRELVM vm, R (*f)(A...), const char *name)
{
  sq_pushroottable(vm);
  push_native(vm, name, &funcEntry<R, A...>, reinterpret_cast<void *>(f));
  sq_newslot(vm, -3, SQFalse);
  sq_pop(vm, 1);
}
// A new slot of the table on top of the stack, which stays there.
template <class R, class... A>
void bindTableFunction(HSQUIRRELVM vm, R (*f)(A...), const char *name)
{
  push_native(vm, name, &funcEntry<R, A...>, reinterpret_cast<void *>(f));
  sq_newslot(vm, -3, SQFalse);
}
// A function called as a member of the class.
template <class R, class... A>
void bindStatic(HSQUIRRELVM vm, const SqObject &cls, R (*f)(A...), const char *name)
{
  cls.pushDeref(vm);
  push_native(vm, name, &funcEntry<R, A...>, reinterpret_cast<void *>(f));
  sq_newslot(vm, -3, SQFalse);
  sq_pop(vm, 1);
}
template <class Tag, class... A>
void bindCtor(HSQUIRRELVM vm, const SqObject &cls, void (*f)(A...))
{
  cls.pushDeref(vm);
  push_native(vm, "constructor", &ctorEntry<Tag, A...>, reinterpret_cast<void *>(f));
  sq_newslot(vm, -3, SQFalse);
  sq_pop(vm, 1);
}
// The member-function pointer is kept at its full size in a userdata.
template <class Tag, class M, class C, class R, class... A>
void bind_method_pointer(HSQUIRRELVM vm, const SqObject &cls, M m, const char *name)
{
  cls.pushDeref(vm);
  sq_pushstring(vm, name, -1);
  void *ud = sq_newuserdata(vm, sizeof(M));
  G_ASSERT(ud);
  memcpy(ud, (const void *)&m, sizeof(M));
  sq_newclosure(vm, &methodEntry<Tag, M, C, R, A...>, 1);
  SQRESULT res = sq_newslot(vm, -3, SQFalse);
  G_ASSERT(SQ_SUCCEEDED(res));
  sq_pop(vm, 1);
}
template <class Tag, class C, class R, class... A>
void bindMethod(HSQUIRRELVM vm, const SqObject &cls, R (C::*m)(A...), const char *name)
{
  bind_method_pointer<Tag, R (C::*)(A...), C, R, A...>(vm, cls, m, name);
}
template <class Tag, class C, class R, class... A>
void bindMethod(HSQUIRRELVM vm, const SqObject &cls, R (C::*m)(A...) const, const char *name)
{
  bind_method_pointer<Tag, R (C::*)(A...) const, const C, R, A...>(vm, cls, m, name);
}
// An integer compile-time constant of the scripts compiled after it.
void bindConst(HSQUIRRELVM vm, const char *name, int value);

// One bound class; T is its tag type. The class stays registered after the binder is gone.
template <class T>
class ClassBinder
{
public:
  HSQUIRRELVM vm;
  const char *className;
  const char *baseName;
  SqObject cls;

  ClassBinder(HSQUIRRELVM v, const char *name, const char *base = nullptr)
      : vm(v), className(name), baseName(base), cls(create_class(v, name, base, class_tag<T>()))
  {
  }
  template <class M>
  ClassBinder &method(M m, const char *name)
  {
    bindMethod<T>(vm, cls, m, name);
    return *this;
  }
  template <class... A>
  ClassBinder &ctor(void (*f)(A...))
  {
    bindCtor<T>(vm, cls, f);
    return *this;
  }
  template <class F>
  ClassBinder &staticFunc(F f, const char *name)
  {
    bindStatic(vm, cls, f, name);
    return *this;
  }
};

// Readers of named and indexed values. Missing keys log (where named) and throw the machine's
// last error; values of the wrong type throw the readers' errors. The stack is left as found.

// Pushes the container (dereferenced) and the value of key under it; throws when missing.
void push_slot(HSQUIRRELVM vm, const SqObject &container, const char *name, const char *logFormat);
void push_item(HSQUIRRELVM vm, const SqObject &array, int index);

template <class T>
T getSlot(HSQUIRRELVM vm, const SqObject &object, const char *name)
{
  StackGuard guard(vm);
  push_slot(vm, object, name, "getSlot '%s' failed");
  return Arg<T>::read(vm, -1);
}
bool hasSlot(HSQUIRRELVM vm, const SqObject &object, const char *name);
SqObject root_table(HSQUIRRELVM vm);
SqObject registry_table(HSQUIRRELVM vm);
template <class T>
T getGlobal(HSQUIRRELVM vm, const char *name)
{
  StackGuard guard(vm);
  push_slot(vm, root_table(vm), name, "getGlobal '%s' failed");
  return Arg<T>::read(vm, -1);
}
template <class T = void *>
T getReg(HSQUIRRELVM vm, const char *name)
{
  StackGuard guard(vm);
  push_slot(vm, registry_table(vm), name, "getReg '%s' failed");
  return Arg<T>::read(vm, -1);
}
template <class T>
T getArrayItem(HSQUIRRELVM vm, const SqObject &array, int index)
{
  StackGuard guard(vm);
  push_item(vm, array, index);
  return Arg<T>::read(vm, -1);
}
// An array of n nulls; nothing stays on the stack.
SqObject newArray(HSQUIRRELVM vm, int n);
// Sets one element; an index out of range is ignored.
void setArrayItem(HSQUIRRELVM vm, const SqObject &array, int index, float value);
// A new slot of the root or the registry table that holds a user pointer.
void setGlobalPointer(HSQUIRRELVM vm, const char *name, void *p);
void setRegPointer(HSQUIRRELVM vm, const char *name, void *p);

// Machines: opening, closing, compiling and running files, reporting errors.

// A machine with the program's print function and its two error reporters; null on failure.
HSQUIRRELVM open_vm(int initialStackSize);
void close_vm(HSQUIRRELVM vm);
void set_error_handlers(HSQUIRRELVM vm);
// On success the compiled main function is on top of the stack.
bool compile_file(HSQUIRRELVM vm, const char *path);
bool compile_buffer(HSQUIRRELVM vm, const char *text, int length, const char *sourceName);
// Compiles and runs the file once with the root table as `this`; the stack is left as found.
bool run_file(HSQUIRRELVM vm, const char *path);
void print_func(HSQUIRRELVM vm, const SQChar *fmt, ...);
void compiler_error_handler(HSQUIRRELVM vm, const SQChar *message, const SQChar *source, SQInteger line,
                            SQInteger column);
SQInteger runtime_error_handler(HSQUIRRELVM vm);
void print_callstack(HSQUIRRELVM vm, const char *error);

} // namespace sqbind

// One line about a value in the debug log.
extern "C" GAME_API void sq_debug_object(HSQOBJECT *o);

#pragma GCC diagnostic pop
