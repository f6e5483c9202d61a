// sqbind.cpp -- handles, classes and instances, value readers, machine set-up and the error reports.
#include "libs/inc/squirrel/sqbind.h"
#include "libs/inc/squirrel/gameClasses.h"
#include <dlmalloc.h>
#include <sqext.h>
#include <stdio.h>
#include <stdlib.h>

// Defining each specialization in one place gives the class a single tag address, so a tag stored
// by create_class matches the one class_tag yields in other source files.
template <> int sqbind::ClassTag<SqVec4f>::uniqueTag = 0;
template <> int sqbind::ClassTag<SqColorRamp>::uniqueTag = 0;
template <> int sqbind::ClassTag<SqFloatRamp>::uniqueTag = 0;
template <> int sqbind::ClassTag<HmapMask>::uniqueTag = 0;
#define GAME_CLASS_DEFINE_TAG(C) template <> int sqbind::ClassTag<C>::uniqueTag = 0;
// Expands the macro over the class list of gameClasses.h, so those classes get their tags here
// without being named again.
GAME_CLASSES(GAME_CLASS_DEFINE_TAG)
#undef GAME_CLASS_DEFINE_TAG

namespace sqbind
{

// Error texts copied out of a machine live here until eight newer ones replace them: a catcher
// formats its message at once, and an error may be rethrown while another is being built.
static char error_texts[8][1024];
// Next buffer to overwrite, counting 0 to 7 and back to 0; all machines share the ring.
static int error_next = 0;

// message starts as a literal, so an error value that is not a string still leaves a valid
// pointer. A string is copied because it belongs to the machine and may die once the guard pops
// it.
SquirrelError::SquirrelError(HSQUIRRELVM vm) : message("unknown error")
{
  StackGuard guard(vm);
  sq_getlasterror(vm);
  const SQChar *s = nullptr;
  if (sq_gettype(vm, -1) == OT_STRING && SQ_SUCCEEDED(sq_getstring(vm, -1, &s)) && s)
  {
    char *text = error_texts[error_next];
    error_next = (error_next + 1) % 8;
    // Cuts longer texts to 1023 characters plus the terminator.
    snprintf(text, sizeof(error_texts[0]), "%s", s);
    message = text;
  }
}

void throw_type_error() { throw SquirrelError("sq_get*() failed (type error)"); }

// SqObject

void SqObject::set(HSQUIRRELVM v, const HSQOBJECT &raw)
{
  // raw may be this handle's own obj, which release() clears, so the value is copied first. The
  // new reference is added before the old one is dropped; otherwise setting the same value again
  // could destroy it in between.
  HSQOBJECT copy = raw;
  sq_addref(v, &copy);
  release();
  obj = copy;
  vm = v;
}

void SqObject::setWeak(HSQUIRRELVM v, const SqObject &src)
{
  // A weak reference is shared as it stands, so the result is never a weak reference to a weak
  // reference.
  if (src.obj._type == OT_WEAKREF)
  {
    set(v, src.obj);
    return;
  }
  StackGuard guard(v);
  src.push(v);
  sq_weakref(v, -1);
  HSQOBJECT weak;
  // This adds no reference: only the stack slot keeps the new weak reference alive until set()
  // takes its own, so the guard must not end earlier.
  sq_getstackobj(v, -1, &weak);
  set(v, weak);
}

bool SqObject::take(HSQUIRRELVM v, SQInteger idx)
{
  HSQOBJECT o;
  if (SQ_FAILED(sq_getstackobj(v, idx, &o)))
  {
    release();
    return false;
  }
  set(v, o);
  return true;
}

void SqObject::release()
{
  // Released through the machine that took the reference. The reset that follows makes a second
  // release, such as the destructor's, do nothing.
  if (vm)
    sq_release(vm, &obj);
  reset();
}

// Leaves exactly one value on the stack: the referent is pushed above the weak reference, which is
// then removed from under it. If the referent has been collected, that value is null.
void SqObject::pushDeref(HSQUIRRELVM v) const
{
  push(v);
  if (obj._type == OT_WEAKREF && SQ_SUCCEEDED(sq_getweakrefval(v, -1)))
    sq_remove(v, -2);
}

// A value that has no size, null for instance, gives -1.
int SqObject::size(HSQUIRRELVM v) const
{
  StackGuard guard(v);
  pushDeref(v);
  return sq_getsize(v, -1);
}

// Classes and instances

SqObject create_class(HSQUIRRELVM vm, const char *name, const char *base, SQUserPointer tag)
{
  // The name is pushed twice because sq_get consumes the upper copy, while the lower one waits as
  // the key for the final sq_newslot. At that point the stack is root table, name, class, which is
  // why the table is at -3.
  StackGuard guard(vm);
  sq_pushroottable(vm);
  sq_pushstring(vm, name, -1);
  sq_pushstring(vm, name, -1);
  // Only a class is reused: a script value that happens to have the name must not make the
  // type tag fail; it is replaced below.
  bool found = SQ_SUCCEEDED(sq_get(vm, -3));
  bool reuse = found && sq_gettype(vm, -1) == OT_CLASS;
  if (found && !reuse)
    sq_pop(vm, 1);
  // A reused class keeps the base it already has; base is looked up only for a new one.
  if (!reuse)
  {
    if (base)
    {
      sq_pushstring(vm, base, -1);
      if (SQ_FAILED(sq_get(vm, -3)) || sq_gettype(vm, -1) != OT_CLASS)
        fatal("no base class '%s' bound for '%s'", base, name);
    }
    // With a base, sq_newclass takes it from the top of the stack and leaves the new class there,
    // so the depth is the same on both paths.
    if (SQ_FAILED(sq_newclass(vm, base ? SQTrue : SQFalse)))
      fatal("can't create class '%s'", name);
  }
  // Taken before sq_newslot pops the class; the handle serves the second registration and the
  // return value.
  SqObject cls(vm, -1);
  if (SQ_FAILED(sq_settypetag(vm, -1, tag)))
    fatal("can't set type tag for class '%s'", name);
  if (SQ_FAILED(sq_newslot(vm, -3, SQFalse)))
    fatal("can't register class '%s' in root table", name);
  sq_pop(vm, 1);
  sq_pushregistrytable(vm);
  // The registry entry is keyed by the tag's address. registered_class reads only this one, so a
  // script that reassigns the class name in the root table does not change what native code
  // instantiates.
  sq_pushuserpointer(vm, tag);
  cls.push(vm);
  if (SQ_FAILED(sq_newslot(vm, -3, SQFalse)))
    fatal("can't register class '%s' in registry table", name);
  return cls;
}

SqObject registered_class(HSQUIRRELVM vm, SQUserPointer tag, const char *className)
{
  StackGuard guard(vm);
  sq_pushregistrytable(vm);
  sq_pushuserpointer(vm, tag);
  if (SQ_FAILED(sq_get(vm, -2)) || sq_gettype(vm, -1) != OT_CLASS)
  {
    debug("failed to create %s", className);
    throw SquirrelError("can't get script class");
  }
  return SqObject(vm, -1);
}

// On failure the stack is restored and object still belongs to the caller, which is why pushOwned
// frees it when this throws.
bool push_instance(HSQUIRRELVM vm, const SqObject &cls, void *object, const char *className, SQRELEASEHOOK hook)
{
  if (!object)
  {
    sq_pushnull(vm);
    return true;
  }
  // A saved top instead of a StackGuard, since on success the new instance has to stay on the
  // stack.
  SQInteger top = sq_gettop(vm);
  cls.push(vm);
  // Creates the instance without running the script constructor, so no constructor attaches an
  // object of its own before this one.
  if (SQ_FAILED(sq_createinstance(vm, -1)))
  {
    sq_settop(vm, top);
    debug("failed to create %s", className);
    throw SquirrelError("can't create script instance");
  }
  sq_remove(vm, -2);
  if (SQ_FAILED(sq_setinstanceup(vm, -1, object)))
  {
    sq_settop(vm, top);
    debug("failed to create %s", className);
    throw SquirrelError("can't set instance user pointer");
  }
  // Set last: an instance dropped by the failure paths above has no hook, so it cannot free an
  // object the caller still owns and will free itself.
  if (hook)
    sq_setreleasehook(vm, -1, hook);
  return true;
}

bool push_instance(HSQUIRRELVM vm, void *object, SQUserPointer tag, const char *className, SQRELEASEHOOK hook)
{
  // Checked before the lookup, so a null object gives null even when no class is registered under
  // tag.
  if (!object)
  {
    sq_pushnull(vm);
    return true;
  }
  return push_instance(vm, registered_class(vm, tag, className), object, className, hook);
}

bool init_instance(void *object, HSQUIRRELVM vm, SQRELEASEHOOK hook)
{
  // Slot 1 is `this` of the running constructor. The null tag means no class check here; initInst
  // and ctorEntry check the class themselves.
  SQUserPointer up = nullptr;
  // Only a new instance takes an object: a live one would lose (and leak) its own.
  if (SQ_FAILED(sq_getinstanceup(vm, 1, &up, nullptr)) || up || SQ_FAILED(sq_setinstanceup(vm, 1, object)))
  {
    debug("failed to init scripted object %p", object);
    if (hook && object)
      hook(object, 0);
    throw SquirrelError("can't set scripted instance user pointer");
  }
  if (hook)
    sq_setreleasehook(vm, 1, hook);
  return true;
}

// p must come from dlmalloc, as the box in pushInst does; the size argument is ignored.
SQInteger releaseHook(SQUserPointer p, SQInteger)
{
  if (p)
    dlfree(p);
  return 0;
}

void pushInst(HSQUIRRELVM vm, vec4f v) { pushInst(vm, registered_class<Vec4fBox>(vm), v); }

void pushInst(HSQUIRRELVM vm, const SqObject &vec4f_class, vec4f v)
{
  Vec4fBox *box = (Vec4fBox *)dlmalloc(sizeof(Vec4fBox));
  if (!box)
  {
    // Even without memory one value is pushed, as Result<vec4f> reports a count of 1 to the
    // machine.
    sq_pushnull(vm);
    return;
  }
  box->put(v);
  // Resolves to the template overload for Vec4fBox, which frees the box if the instance cannot be
  // made.
  pushInst(vm, vec4f_class, box);
}

vec4f stack_to_vec4f(HSQUIRRELVM vm, SQInteger idx)
{
  // Makes a relative index absolute, because the array loop pushes keys that would shift it. With
  // five values on the stack, -1 becomes -1 + 5 + 1 = 5.
  if (idx < 0)
    idx += sq_gettop(vm) + 1;
  SQObjectType type = sq_gettype(vm, idx);
  // Matches integers and floats but not booleans, so 2 gives (2, 2, 2, 2) while true ends in
  // getVec4f and throws.
  if (type & SQOBJECT_NUMERIC)
    return splat(Arg<float>::read(vm, idx));
  if (type != OT_ARRAY)
    return getVec4f(vm, idx);
  alignas(16) float xyzw[4];
  for (int i = 0; i < 4; i++)
  {
    // One guard per pass pops the element before the next key is pushed. An array with fewer than
    // four elements throws at the first missing one; elements past the fourth are ignored.
    StackGuard guard(vm);
    sq_pushinteger(vm, i);
    if (SQ_FAILED(sq_get(vm, idx)))
      throw SquirrelError(vm);
    xyzw[i] = Arg<float>::read(vm, -1);
  }
  return load4(xyzw);
}

vec4f obj_to_vec4f(HSQUIRRELVM vm, const SqObject &value)
{
  StackGuard guard(vm);
  value.push(vm);
  return stack_to_vec4f(vm, -1);
}

// Registration

void push_native(HSQUIRRELVM vm, const char *name, SQFUNCTION entry, void *stored)
{
  // Leaves the name and the closure on the stack, ready for the caller's sq_newslot with the table
  // at -3. The stored pointer becomes the closure's one free variable, which funcEntry and
  // ctorEntry find on top of the stack when called.
  sq_pushstring(vm, name, -1);
  sq_pushuserpointer(vm, stored);
  sq_newclosure(vm, entry, 1);
}

void bindConst(HSQUIRRELVM vm, const char *name, int value)
{
  sq_pushconsttable(vm);
  sq_pushstring(vm, name, -1);
  sq_pushinteger(vm, value);
  sq_newslot(vm, -3, SQFalse);
  sq_pop(vm, 1);
}

// Readers

void push_slot(HSQUIRRELVM vm, const SqObject &container, const char *name, const char *logFormat)
{
  // Leaves two values behind on success and the container on failure, so callers hold a StackGuard
  // around this. logFormat must take exactly one string, the name.
  container.pushDeref(vm);
  sq_pushstring(vm, name, -1);
  if (SQ_FAILED(sq_get(vm, -2)))
  {
    debug(logFormat, name);
    throw SquirrelError(vm);
  }
}

void push_item(HSQUIRRELVM vm, const SqObject &array, int index)
{
  array.pushDeref(vm);
  sq_pushinteger(vm, index);
  // A negative index or one past the end fails here and throws; unlike push_slot, nothing is
  // logged.
  if (SQ_FAILED(sq_get(vm, -2)))
    throw SquirrelError(vm);
}

bool hasSlot(HSQUIRRELVM vm, const SqObject &object, const char *name)
{
  StackGuard guard(vm);
  object.pushDeref(vm);
  sq_pushstring(vm, name, -1);
  // A slot that holds null counts as present, since only the lookup itself is tested.
  return SQ_SUCCEEDED(sq_get(vm, -2));
}

SqObject root_table(HSQUIRRELVM vm)
{
  sq_pushroottable(vm);
  SqObject t(vm, -1);
  sq_pop(vm, 1);
  return t;
}

SqObject registry_table(HSQUIRRELVM vm)
{
  sq_pushregistrytable(vm);
  SqObject t(vm, -1);
  sq_pop(vm, 1);
  return t;
}

SqObject newArray(HSQUIRRELVM vm, int n)
{
  sq_newarray(vm, n);
  SqObject a(vm, -1);
  // The handle already owns a reference; without it this pop would destroy the new array.
  sq_pop(vm, 1);
  return a;
}

void setArrayItem(HSQUIRRELVM vm, const SqObject &array, int index, float value)
{
  StackGuard guard(vm);
  array.pushDeref(vm);
  sq_pushinteger(vm, index);
  sq_pushfloat(vm, value);
  sq_set(vm, -3);
}

// Expects the target table on top of the stack and pops it, which balances the push in both
// callers. An existing slot of that name is overwritten.
static void set_table_pointer(HSQUIRRELVM vm, const char *name, void *p)
{
  sq_pushstring(vm, name, -1);
  sq_pushuserpointer(vm, p);
  sq_newslot(vm, -3, SQFalse);
  sq_pop(vm, 1);
}

void setGlobalPointer(HSQUIRRELVM vm, const char *name, void *p)
{
  sq_pushroottable(vm);
  set_table_pointer(vm, name, p);
}

void setRegPointer(HSQUIRRELVM vm, const char *name, void *p)
{
  sq_pushregistrytable(vm);
  set_table_pointer(vm, name, p);
}

// Machines

HSQUIRRELVM open_vm(int initialStackSize)
{
  HSQUIRRELVM vm = sq_open(initialStackSize);
  if (!vm)
    return nullptr;
  sq_setprintfunc(vm, print_func, print_func);
  set_error_handlers(vm);
  return vm;
}

// Handles that own references through this machine, SqObject and SqFunc alike, must be released
// before this call: their release() goes through the stored machine pointer.
void close_vm(HSQUIRRELVM vm)
{
  if (!vm)
    return;
  // Frees unreachable reference cycles, running their release hooks, while the machine is still
  // whole.
  sq_collectgarbage(vm);
  sq_close(vm);
}

void set_error_handlers(HSQUIRRELVM vm)
{
  sq_setcompilererrorhandler(vm, compiler_error_handler);
  // The closure goes through the stack: sq_seterrorhandler pops it and installs it.
  sq_newclosure(vm, runtime_error_handler, 0);
  sq_seterrorhandler(vm);
}

bool compile_file(HSQUIRRELVM vm, const char *path)
{
  // Binary mode keeps the byte count equal to the size from ftell; newline translation could make
  // the read shorter and fail the check below.
  FILE *f = fopen(path, "rb");
  if (!f)
    return false;
  // Stays -1 when the seek fails, so both kinds of failure take the same exit.
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0)
    size = ftell(f);
  if (size < 0 || fseek(f, 0, SEEK_SET) != 0)
  {
    fclose(f);
    return false;
  }
  // An empty file asks for one byte, because malloc(0) may return null and would look like a lack
  // of memory. It then reads 0 of 0 bytes and compiles as an empty script.
  char *buf = (char *)malloc(size > 0 ? (size_t)size : 1);
  if (!buf)
  {
    fclose(f);
    return false;
  }
  bool ok = fread(buf, 1, (size_t)size, f) == (size_t)size;
  fclose(f);
  ok = ok && compile_buffer(vm, buf, (int)size, path);
  free(buf);
  return ok;
}

bool compile_buffer(HSQUIRRELVM vm, const char *text, int length, const char *sourceName)
{
  // The last argument makes the machine call compiler_error_handler on a syntax error; sourceName
  // is the file name shown there and in call stacks.
  return SQ_SUCCEEDED(sq_compilebuffer(vm, text, length, sourceName, SQTrue));
}

// False covers a file that cannot be read, a syntax error and a runtime error; the first of these
// is not reported here. A SquirrelError thrown by a native function passes through, with the guard
// still restoring the stack.
bool run_file(HSQUIRRELVM vm, const char *path)
{
  StackGuard guard(vm);
  if (!compile_file(vm, path))
    return false;
  sq_pushroottable(vm);
  // One argument, the root table as `this`; the script's return value is dropped, and errors go to
  // runtime_error_handler.
  return SQ_SUCCEEDED(sq_call(vm, 1, SQFalse, SQTrue));
}

void print_func(HSQUIRRELVM, const SQChar *fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  vdebug(fmt, args);
  va_end(args);
  fflush(stdout);
}

void compiler_error_handler(HSQUIRRELVM vm, const SQChar *message, const SQChar *source, SQInteger line,
                            SQInteger column)
{
  SQPRINTFUNCTION pf = sq_getprintfunc(vm);
  if (pf)
    pf(vm, "bin/%s(%d,%d): error: %s\n", source ? source : "unknown", (int)line, (int)column,
       message ? message : "unknown");
}

SQInteger runtime_error_handler(HSQUIRRELVM vm)
{
  if (!sq_getprintfunc(vm) || sq_gettop(vm) < 1)
    return 0;
  const SQChar *error = nullptr;
  // Slot 1 is `this` and slot 2 the thrown value. A script that throws something other than a
  // string, say 5, is reported as "unknown".
  if (sq_gettype(vm, 2) != OT_STRING || SQ_FAILED(sq_getstring(vm, 2, &error)) || !error)
    error = "unknown";
  print_callstack(vm, error);
  return 0;
}

// Upper-case name of a value's type as the reports show it; never null.
static const char *type_text(SQObjectType t)
{
  switch (t)
  {
  case OT_NULL: return "NULL";
  case OT_INTEGER: return "INTEGER";
  case OT_FLOAT: return "FLOAT";
  case OT_BOOL: return "BOOL";
  case OT_STRING: return "STRING";
  case OT_TABLE: return "TABLE";
  case OT_ARRAY: return "ARRAY";
  case OT_USERDATA: return "USERDATA";
  case OT_CLOSURE: return "CLOSURE";
  case OT_NATIVECLOSURE: return "NATIVECLOSURE";
  case OT_GENERATOR: return "GENERATOR";
  case OT_USERPOINTER: return "USERPOINTER";
  case OT_THREAD: return "THREAD";
  case OT_FUNCPROTO: return "FUNCPROTO";
  case OT_CLASS: return "CLASS";
  case OT_INSTANCE: return "INSTANCE";
  case OT_WEAKREF: return "WEAKREF";
  case OT_OUTER: return "OUTER";
  }
  return "UNKNOWN";
}

// One LOCALS line for the value on top of the stack.
static void print_local(HSQUIRRELVM vm, SQPRINTFUNCTION pf, const char *name)
{
  // Only reads the value; the caller pops it. Containers, functions and instances show just their
  // type name, so nothing nested is walked.
  SQObjectType t = sq_gettype(vm, -1);
  switch (t)
  {
  case OT_NULL: pf(vm, "[%s] NULL\n", name); break;
  case OT_INTEGER:
  {
    SQInteger i = 0;
    sq_getinteger(vm, -1, &i);
    pf(vm, "[%s] %d\n", name, (int)i);
    break;
  }
  case OT_FLOAT:
  {
    SQFloat f = 0;
    sq_getfloat(vm, -1, &f);
    pf(vm, "[%s] %.14g\n", name, (double)f);
    break;
  }
  case OT_BOOL:
  {
    SQBool b = SQFalse;
    sq_getbool(vm, -1, &b);
    pf(vm, "[%s] %s\n", name, b ? "true" : "false");
    break;
  }
  case OT_STRING:
  {
    const SQChar *s = nullptr;
    sq_getstring(vm, -1, &s);
    pf(vm, "[%s] \"%s\"\n", name, s ? s : "");
    break;
  }
  default: pf(vm, "[%s] %s\n", name, type_text(t)); break;
  }
}

void print_callstack(HSQUIRRELVM vm, const char *error)
{
  SQPRINTFUNCTION pf = sq_getprintfunc(vm);
  if (!pf)
    return;
  pf(vm, "\nCALLSTACK\n");
  SQStackInfos si;
  // Level 0 is the native function that is running, normally runtime_error_handler, so the report
  // starts at level 1, the frame that raised the error and the only one printed with its text.
  for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(vm, level, &si)); level++)
  {
    const char *src = si.source ? si.source : "unknown";
    const char *fn = si.funcname ? si.funcname : "unknown";
    if (level == 1)
      pf(vm, "bin/%s(%d): ERROR: %s (in %s())\n", src, (int)si.line, error, fn);
    else
      pf(vm, "bin/%s(%d): function %s() (CALLSTACK)\n", src, (int)si.line, fn);
  }
  pf(vm, "\nLOCALS\n");
  // At most 20 frames are searched. sq_getlocal gives null after a frame's last local, for a
  // native frame and for a level beyond the stack, so such levels print nothing.
  for (SQUnsignedInteger level = 0; level < 20; level++)
  {
    const SQChar *name;
    for (SQUnsignedInteger i = 0; (name = sq_getlocal(vm, level, i)) != nullptr; i++)
    {
      print_local(vm, pf, name);
      // sq_getlocal pushed the value along with returning its name; without this pop the stack
      // would grow with each local.
      sq_pop(vm, 1);
    }
  }
}

} // namespace sqbind

// The interface gives no way to read a native closure's function or an instance's user pointer
// and release hook from a bare handle, so those two show the object's own address.
void sq_debug_object(HSQOBJECT *o)
{
  if (!o)
  {
    debug("(null handle)");
    return;
  }
  // Works from the bare handle, with no machine at hand, so numbers are read straight from the
  // value union.
  switch (o->_type)
  {
  case OT_NATIVECLOSURE: debug("(native func %p)", (void *)sq_objnativefunction(o)); break;
  case OT_INSTANCE: debug("(instance UP=%p hook=%p)", sq_objinstanceup(o), (void *)sq_objinstancehook(o)); break;
  case OT_STRING:
  {
    const SQChar *s = sq_objtostring(o);
    debug("%s", s ? s : "");
    break;
  }
  case OT_INTEGER: debug("%d", (int)o->_unVal.nInteger); break;
  case OT_FLOAT: debug("%.14g", (double)o->_unVal.fFloat); break;
  case OT_BOOL: debug("%s", o->_unVal.nInteger ? "true" : "false"); break;
  default: debug("%s", sqbind::type_text(o->_type)); break;
  }
}

// The game-logic library shares these layouts with the program.
static_assert(sizeof(sqbind::SquirrelError) == sizeof(const char *), "SquirrelError is one pointer");
static_assert(sizeof(sqbind::SqObject) == sizeof(HSQOBJECT) + sizeof(HSQUIRRELVM), "SqObject is a raw handle and a machine");
