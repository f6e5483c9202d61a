// sqbaselib.cpp -- the base library (root functions) and the default delegates of every type.
// Every function here is a native closure working through the public interface, so it sees
// exactly what a host's function sees: stack index 1 is 'this', the arguments follow.
#include <stdio.h>
#include <stdlib.h>
#include "sqvm.h"

// Step budget for big allocations; false with the error set when it is spent.
static bool charge(HSQUIRRELVM v, SQInteger amount) {
  // The exception stops here and becomes a false return, so a caller can end with -1, the error
  // result of a native function.
  try {
    sq_vm_charge(v, amount);
  } catch (SQScriptError &) {
    return false;
  }
  return true;
}

// Shared by the tostring entries of the delegates. The 1 tells the VM that the value on top of the
// stack is the result; a native function returns 0 for no result and -1 for an error.
static SQInteger pushTostring(HSQUIRRELVM v, SQInteger idx) {
  sq_tostring(v, idx);
  return 1;
}

// ---- root functions ----

static SQInteger base_print(HSQUIRRELVM v) {
  const SQChar *s;
  sq_tostring(v, 2);
  sq_getstring(v, -1, &s);
  // The text goes through "%s" so that percent signs in it are printed instead of being read as
  // format directives. The string made by sq_tostring stays on the stack during the call, which
  // keeps s valid.
  if (v->_ss->_printfunc) v->_ss->_printfunc(v, "%s", s);
  return 0;
}

static SQInteger base_error(HSQUIRRELVM v) {
  const SQChar *s;
  sq_tostring(v, 2);
  sq_getstring(v, -1, &s);
  if (v->_ss->_errorfunc) v->_ss->_errorfunc(v, "%s", s);
  return 0;
}

static SQInteger base_assert(HSQUIRRELVM v) {
  if (sq_isfalse(v->stackAt(2))) {
    // A custom message is used only when it is a string; a third argument of another type falls
    // through to the standard assertion message.
    if (sq_gettop(v) >= 3 && sq_gettype(v, 3) == OT_STRING) {
      const SQChar *m;
      sq_getstring(v, 3, &m);
      return sq_throwerror(v, m);
    }
    return sq_throwerror(v, SQE_ASSERTION);
  }
  return 0;
}

static SQInteger base_array(HSQUIRRELVM v) {
  SQInteger n;
  if (SQ_FAILED(sq_getinteger(v, 2, &n)) || n < 0) return sq_throwerror(v, SQE_ARRAY_SIZE);
  if (n > SQ_MAX_STACK * 4) return sq_throwerror(v, SQE_SIZE_TOO_BIG);
  // One step is charged for each full 256 elements, before anything is allocated: array(1000)
  // costs 3 steps, and sizes below 256 cost none.
  if (!charge(v, n >> 8)) return -1;
  // The array starts empty and is grown only once the fill value is known, so the new slots are
  // written once. Without a second script argument the fill stays null.
  SQArray *a = SQArray::create(v->_ss, 0);
  SQObjectPtr ao(OT_ARRAY, a);
  SQObjectPtr fill;
  if (sq_gettop(v) >= 3) fill = v->stackAt(3);
  a->_values.resize((SQUnsignedInteger)n, fill);
  v->push(ao);
  return 1;
}

static SQInteger base_type(HSQUIRRELVM v) {
  sq_pushstring(v, sq_typename(sq_gettype(v, 2)), -1);
  return 1;
}

static SQInteger base_getroottable(HSQUIRRELVM v) {
  sq_pushroottable(v);
  return 1;
}
static SQInteger base_setroottable(HSQUIRRELVM v) {
  // The old table is held by a counted reference, because replacing the root may drop the last
  // other one before it is pushed as the result.
  SQObjectPtr old = v->_roottable;
  sq_push(v, 2);
  sq_setroottable(v);
  v->push(old);
  return 1;
}
static SQInteger base_getconsttable(HSQUIRRELVM v) {
  sq_pushconsttable(v);
  return 1;
}
static SQInteger base_setconsttable(HSQUIRRELVM v) {
  SQObjectPtr old = v->_ss->_consts;
  sq_push(v, 2);
  sq_setconsttable(v);
  v->push(old);
  return 1;
}
static SQInteger base_seterrorhandler(HSQUIRRELVM v) {
  sq_push(v, 2);
  sq_seterrorhandler(v);
  return 0;
}
static SQInteger base_setdebughook(HSQUIRRELVM v) {
  sq_push(v, 2);
  sq_setdebughook(v);
  return 0;
}
static SQInteger base_enabledebuginfo(HSQUIRRELVM v) {
  SQBool b;
  sq_tobool(v, 2, &b);
  sq_enabledebuginfo(v, b);
  return 0;
}

static SQInteger base_compilestring(HSQUIRRELVM v) {
  const SQChar *src, *name = "unnamedbuffer";
  sq_getstring(v, 2, &src);
  if (sq_gettop(v) >= 3) sq_getstring(v, 3, &name);
  // The length comes from the string object and not from a search for the terminator, so source
  // text with a zero byte in it is passed on whole.
  SQInteger len = sq_getsize(v, 2);
  // Compiling leaves the new closure on the stack, and that closure is the result. The script is
  // not run here, so the caller has to call it.
  if (SQ_FAILED(sq_compilebuffer(v, src, len, name, SQFalse))) return -1;
  return 1;
}

static SQInteger base_collectgarbage(HSQUIRRELVM v) {
  sq_pushinteger(v, sq_collectgarbage(v));
  return 1;
}
static SQInteger base_resurrectunreachable(HSQUIRRELVM v) {
  sq_resurrectunreachable(v);
  return 1;
}

static SQInteger base_getstackinfos(HSQUIRRELVM v) {
  SQInteger level;
  sq_getinteger(v, 2, &level);
  SQStackInfos si;
  // A level with no call behind it is not an error: the script gets null, so it can walk up the
  // levels until null ends the loop.
  if (SQ_FAILED(sq_stackinfos(v, level, &si))) {
    sq_pushnull(v);
    return 1;
  }
  SQTable *t = SQTable::create(v->_ss, 4);
  SQObjectPtr to(OT_TABLE, t);
  auto set = [&](const char *k, const SQObject &val) { t->newSlot(SQObjectPtr(OT_STRING, sq_string(v->_ss, k)), val); };
  set("func", SQObjectPtr(OT_STRING, sq_string(v->_ss, si.funcname)));
  set("src", SQObjectPtr(OT_STRING, sq_string(v->_ss, si.source)));
  set("line", SQObjectPtr(si.line));
  SQTable *locals = SQTable::create(v->_ss, 0);
  SQObjectPtr lo(OT_TABLE, locals);
  // sq_getlocal pushes the value of local i and returns its name, or returns null once there are
  // no more. Each value is stored from the top of the stack and popped, so the stack is level
  // again before the next round.
  for (SQUnsignedInteger i = 0;; i++) {
    const SQChar *name = sq_getlocal(v, (SQUnsignedInteger)level, i);
    if (!name) break;
    locals->newSlot(SQObjectPtr(OT_STRING, sq_string(v->_ss, name)), v->top());
    v->pop();
  }
  set("locals", lo);
  v->push(to);
  return 1;
}

static SQInteger base_newthread(HSQUIRRELVM v) {
  SQObjectPtr fn = v->stackAt(2);
  // sq_newthread leaves the thread on the stack of v, which makes it the result. The function goes
  // into the first slot of the new thread's own stack, where thread_call looks for it.
  HSQUIRRELVM t = sq_newthread(v, 64);
  t->push(fn);
  return 1;
}

static SQInteger base_suspend(HSQUIRRELVM v) {
  if (sq_gettop(v) < 2) sq_pushnull(v);
  // This is not a count of results but the special code that tells the VM to suspend, so it must
  // be returned unchanged. The value on top of the stack, null when no argument was given, goes to
  // whoever started or woke the thread.
  return sq_suspendvm(v);
}

static SQInteger base_callee(HSQUIRRELVM v) {
  // The last call record belongs to this native function, so its caller is the one before: with 4
  // records, record 2 is read. A called function sits in the slot just below its base, under
  // 'this', hence base - 1.
  if (v->_calls.size() >= 2) {
    SQCallInfo &ci = v->_calls[v->_calls.size() - 2];
    v->push(v->_stack[ci.base - 1]);
    return 1;
  }
  return sq_throwerror(v, SQE_NO_CALLEE);
}

// ---- numbers ----

static SQInteger number_tofloat(HSQUIRRELVM v) {
  SQFloat f;
  sq_getfloat(v, 1, &f);
  sq_pushfloat(v, f);
  return 1;
}
static SQInteger number_tointeger(HSQUIRRELVM v) {
  SQInteger i;
  sq_getinteger(v, 1, &i);
  sq_pushinteger(v, i);
  return 1;
}
static SQInteger number_tochar(HSQUIRRELVM v) {
  SQInteger i;
  sq_getinteger(v, 1, &i);
  SQChar c = (SQChar)i;
  // The length is given because c has no terminator. The cast keeps only the low byte, so 321
  // gives the same one-character string as 65, "A".
  sq_pushstring(v, &c, 1);
  return 1;
}
static SQInteger obj_tostring(HSQUIRRELVM v) { return pushTostring(v, 1); }
static SQInteger obj_weakref(HSQUIRRELVM v) {
  sq_weakref(v, 1);
  return 1;
}
static SQInteger obj_len(HSQUIRRELVM v) {
  sq_pushinteger(v, sq_getsize(v, 1));
  return 1;
}

// ---- strings ----

// The number at the start of a string, as C's strtol and strtod read it (the rest is ignored):
// a float when the text has a '.' (or, in base 10, an exponent), else an integer, held to the
// 32-bit range as a 32-bit strtol holds it on both trees.
static bool stringToNumber(const SQChar *s, SQInteger base, SQObjectPtr &res) {
  // The whole text is searched, not only the part that gets parsed. "1e3" in base 10 is the float
  // 1000.0, but in base 16 the e is a digit and the result is the integer 483.
  bool isfloat = strchr(s, '.') || (base == 10 && (strchr(s, 'e') || strchr(s, 'E')));
  char *end;
  if (isfloat) {
    double f = strtod(s, &end);
    // An end pointer that has not moved means no number was read, as with "abc" in base 10.
    // Trailing text after a number is accepted.
    if (end == s) return false;
    res = SQObjectPtr((SQFloat)f);
  } else {
    // Reading into 64 bits first lets the clamp below see values beyond 32 bits: "3000000000"
    // becomes 2147483647 and does not wrap to a negative number.
    long long r = strtoll(s, &end, (int)base);
    if (end == s) return false;
    res = SQObjectPtr((SQInteger)(r > 2147483647LL ? 2147483647LL : r < -2147483648LL ? -2147483648LL : r));
  }
  return true;
}
static SQInteger string_tointeger(HSQUIRRELVM v) {
  SQInteger base = 10;
  if (sq_gettop(v) >= 2) sq_getinteger(v, 2, &base);
  // Base 0 is let through because strtoll then picks the base from the prefix: "0x1F" gives 31 and
  // "010" gives 8. Other bases outside 2 to 36 are refused, since strtoll does not define them.
  if (base != 0 && (base < 2 || base > 36)) return sq_throwerror(v, SQE_CONVERT_STRING);
  SQObjectPtr n;
  if (!stringToNumber(_string(v->stackAt(1))->_val, base, n)) return sq_throwerror(v, SQE_CONVERT_STRING);
  sq_pushinteger(v, sq_tointeger(n));
  return 1;
}
static SQInteger string_tofloat(HSQUIRRELVM v) {
  SQObjectPtr n;
  if (!stringToNumber(_string(v->stackAt(1))->_val, 10, n)) return sq_throwerror(v, SQE_CONVERT_STRING);
  sq_pushfloat(v, sq_tofloat(n));
  return 1;
}

// Start/end of a slice of a sequence of n elements; negative values count from the end.
static bool sliceRange(HSQUIRRELVM v, SQInteger n, SQInteger &s, SQInteger &e) {
  s = 0;
  e = n;
  sq_getinteger(v, 2, &s);
  if (sq_gettop(v) >= 3) sq_getinteger(v, 3, &e);
  // Only one turn of n is added. With n = 5, slice(-3, -1) becomes 2 to 4 and covers elements 2
  // and 3, while -7 becomes -2 and fails the range check below.
  if (s < 0) s += n;
  if (e < 0) e += n;
  // Together with the next check this leaves 0 <= s <= e <= n, which the callers rely on to index
  // without further tests. Equal ends are allowed and give an empty slice.
  if (s > e) {
    sq_throwerror(v, SQE_WRONG_INDEXES);
    return false;
  }
  if (s < 0 || e > n) {
    sq_throwerror(v, SQE_SLICE_RANGE);
    return false;
  }
  return true;
}

static SQInteger string_slice(HSQUIRRELVM v) {
  SQString *str = _string(v->stackAt(1));
  SQInteger s, e;
  if (!sliceRange(v, str->_len, s, e)) return -1;
  // The end is exclusive, and the length has to be passed because the slice is usually followed by
  // more characters of the source string and not by a terminator.
  sq_pushstring(v, str->_val + s, e - s);
  return 1;
}

static SQInteger string_find(HSQUIRRELVM v) {
  SQString *str = _string(v->stackAt(1));
  const SQChar *sub;
  sq_getstring(v, 2, &sub);
  SQInteger start = 0;
  if (sq_gettop(v) >= 3) sq_getinteger(v, 3, &start);
  // A start equal to the length is allowed and points at the terminator, where only an empty
  // substring matches. Unlike in slice, a negative start does not count from the end; it gives
  // null.
  if (start < 0 || start > str->_len) {
    sq_pushnull(v);
    return 1;
  }
  const SQChar *p = strstr(str->_val + start, sub);
  // The position is measured from the beginning of the string and not from start:
  // "hello".find("l", 3) gives 3, not 0.
  if (p) sq_pushinteger(v, (SQInteger)(p - str->_val));
  else sq_pushnull(v);
  return 1;
}

static SQInteger stringCase(HSQUIRRELVM v, bool upper) {
  SQString *str = _string(v->stackAt(1));
  // The scratch pad is a buffer owned by the VM and reused by later requests, so its content must
  // be turned into a string before anything else asks for it.
  SQChar *buf = sq_getscratchpad(v, str->_len + 1);
  for (SQInteger i = 0; i < str->_len; i++) {
    // Only the ASCII letters are changed, by their fixed distance of 32 (97 'a' to 65 'A'); other
    // bytes, including those of multi-byte characters, are copied as they are. The unsigned type
    // keeps bytes above 127 from comparing as negative.
    unsigned char c = (unsigned char)str->_val[i];
    if (upper && c >= 'a' && c <= 'z') c = (unsigned char)(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = (unsigned char)(c + 32);
    buf[i] = (SQChar)c;
  }
  sq_pushstring(v, buf, str->_len);
  return 1;
}
static SQInteger string_toupper(HSQUIRRELVM v) { return stringCase(v, true); }
static SQInteger string_tolower(HSQUIRRELVM v) { return stringCase(v, false); }

// ---- tables ----

static SQInteger table_rawget(HSQUIRRELVM v) {
  // The raw access functions take their key from the top of the stack, so the argument is pushed
  // again; sq_rawget then replaces it with the value found, which becomes the result.
  sq_push(v, 2);
  return SQ_SUCCEEDED(sq_rawget(v, 1)) ? 1 : -1;
}
static SQInteger table_rawset(HSQUIRRELVM v) {
  // The order matters: sq_rawset expects the key below the value.
  sq_push(v, 2);
  sq_push(v, 3);
  return SQ_SUCCEEDED(sq_rawset(v, 1)) ? 0 : -1;
}
static SQInteger table_rawdelete(HSQUIRRELVM v) {
  sq_push(v, 2);
  // SQTrue asks for the deleted value to be pushed, and that value is the result of the call.
  return SQ_SUCCEEDED(sq_rawdeleteslot(v, 1, SQTrue)) ? 1 : -1;
}
static SQInteger obj_rawin(HSQUIRRELVM v) {
  sq_push(v, 2);
  bool found = SQ_SUCCEEDED(sq_rawget(v, 1));
  // A successful lookup leaves the value on the stack. It is dropped because the script only wants
  // to know whether the key exists.
  if (found) v->pop();
  sq_pushbool(v, found);
  return 1;
}
static SQInteger obj_clear(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_clear(v, 1)) ? 0 : -1; }
static SQInteger table_setdelegate(HSQUIRRELVM v) {
  sq_push(v, 2);
  if (SQ_FAILED(sq_setdelegate(v, 1))) return -1;
  // The object itself is the result, so calls can be chained.
  sq_push(v, 1);
  return 1;
}
static SQInteger table_getdelegate(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getdelegate(v, 1)) ? 1 : -1; }

// ---- arrays ----

static SQArray *selfArray(HSQUIRRELVM v) { return _array(v->stackAt(1)); }

// selfArray casts slot 1 without checking its type. The "a" that opens the masks in array_fns
// makes sure that it is an array before any function using it runs, so a new entry needs that mask
// too.
static SQInteger array_append(HSQUIRRELVM v) {
  selfArray(v)->append(v->stackAt(2));
  sq_push(v, 1);
  return 1;
}
static SQInteger array_extend(HSQUIRRELVM v) {
  SQObjectPtr other = v->stackAt(2);
  SQArray *a = selfArray(v);
  SQArray *b = _array(other);
  // The count is read once, before anything is added. When an array is extended with itself,
  // testing the live size would keep the loop running after its own growing end.
  SQUnsignedInteger n = b->_values.size();
  for (SQUnsignedInteger i = 0; i < n; i++) a->append(b->_values[i]);
  sq_push(v, 1);
  return 1;
}
static SQInteger array_pop(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_arraypop(v, 1, SQTrue)) ? 1 : -1; }
static SQInteger array_top(HSQUIRRELVM v) {
  SQArray *a = selfArray(v);
  if (a->size() == 0) return sq_throwerror(v, SQE_TOP_EMPTY);
  v->push(a->_values.back());
  return 1;
}
static SQInteger array_insert(HSQUIRRELVM v) {
  SQInteger idx;
  sq_getinteger(v, 2, &idx);
  // sq_arrayinsert takes the value from the top of the stack and checks the index itself, so a bad
  // position comes back as a failure and is only passed on.
  sq_push(v, 3);
  if (SQ_FAILED(sq_arrayinsert(v, 1, idx))) return -1;
  sq_push(v, 1);
  return 1;
}
static SQInteger array_remove(HSQUIRRELVM v) {
  SQInteger idx;
  sq_getinteger(v, 2, &idx);
  SQArray *a = selfArray(v);
  if (idx < 0 || idx >= a->size()) return sq_throwerror(v, SQE_REMOVE_RANGE);
  // The element is copied to a counted reference first, because removing it drops the reference
  // held by the array and could free the object before it is pushed.
  SQObjectPtr val = a->_values[idx];
  a->_values.remove((SQUnsignedInteger)idx);
  v->push(val);
  return 1;
}
static SQInteger array_resize(HSQUIRRELVM v) {
  SQInteger n;
  sq_getinteger(v, 2, &n);
  if (n < 0) return sq_throwerror(v, SQE_RESIZE_NEGATIVE);
  if (n > SQ_MAX_STACK * 4) return sq_throwerror(v, SQE_SIZE_TOO_BIG);
  // The charge follows the requested size and not the growth: resizing from 1000 to 1024 elements
  // still costs 1024 >> 8 = 4 steps.
  if (!charge(v, n >> 8)) return -1;
  SQObjectPtr fill;
  if (sq_gettop(v) >= 3) fill = v->stackAt(3);
  // Existing elements below n are kept, those beyond it are dropped, and only slots that are newly
  // added take the fill value, null by default.
  selfArray(v)->_values.resize((SQUnsignedInteger)n, fill);
  sq_push(v, 1);
  return 1;
}
static SQInteger array_reverse(HSQUIRRELVM v) {
  sq_arrayreverse(v, 1);
  sq_push(v, 1);
  return 1;
}
static SQInteger array_slice(HSQUIRRELVM v) {
  SQArray *a = selfArray(v);
  SQInteger s, e;
  if (!sliceRange(v, a->size(), s, e)) return -1;
  SQArray *r = SQArray::create(v->_ss, 0);
  SQObjectPtr ro(OT_ARRAY, r);
  // sliceRange has already held s and e within the array, so the elements are read directly. The
  // copy is shallow: tables and arrays inside are shared with the source.
  for (SQInteger i = s; i < e; i++) r->append(a->_values[i]);
  v->push(ro);
  return 1;
}

// Calls fn(this = root, args...) and leaves the result in `out`. False on error.
static bool callWith(HSQUIRRELVM v, const SQObject &fn, const SQObject *args, SQInteger n, SQObjectPtr &out) {
  SQInteger func = v->_top;
  // Room for the function, 'this' and n arguments is made first, because the writes below go
  // straight to the stack without a check. The stack may move here, so fn and args must not refer
  // to slots in it; the callers pass their own local copies.
  v->ensure(n + 2);
  v->_stack[v->_top++] = fn;
  v->_stack[v->_top++] = v->_roottable;
  for (SQInteger i = 0; i < n; i++) v->_stack[v->_top++] = args[i];
  // The count is n + 1 because 'this' counts as a parameter. A one-argument callback is therefore
  // called with 2.
  return sq_vm_call(v, func, n + 1, out, true);  // leaves the stack as it was
}

static SQInteger array_map(HSQUIRRELVM v) {
  // Counted copies keep the array and the function alive while script code runs, whatever the
  // callback does with its other references to them.
  SQObjectPtr self = v->stackAt(1), fn = v->stackAt(2);
  SQArray *a = _array(self);
  SQArray *r = SQArray::create(v->_ss, 0);
  SQObjectPtr ro(OT_ARRAY, r);
  // The size is read again in each round, because the callback can grow or shrink the array while
  // it is being walked.
  for (SQInteger i = 0; i < a->size(); i++) {
    SQObjectPtr item = a->_values[i], res;
    if (!callWith(v, fn, &item, 1, res)) return -1;
    r->append(res);
  }
  v->push(ro);
  return 1;
}
static SQInteger array_apply(HSQUIRRELVM v) {
  SQObjectPtr self = v->stackAt(1), fn = v->stackAt(2);
  SQArray *a = _array(self);
  for (SQInteger i = 0; i < a->size(); i++) {
    SQObjectPtr item = a->_values[i], res;
    if (!callWith(v, fn, &item, 1, res)) return -1;
    // The callback may have shortened the array, so the slot is tested again before the write. If
    // it pops one of 3 elements while handling index 2, the size is 2 and that result is dropped.
    if (i < a->size()) a->_values[i] = res;
  }
  v->push(self);
  return 1;
}
static SQInteger array_reduce(HSQUIRRELVM v) {
  SQObjectPtr self = v->stackAt(1), fn = v->stackAt(2);
  SQArray *a = _array(self);
  if (a->size() == 0) {
    sq_pushnull(v);
    return 1;
  }
  // The first element seeds the result, so an array with one element returns it without calling
  // fn. Summing [1, 2, 3] starts with 1, then holds 3 and then 6.
  SQObjectPtr acc = a->_values[0];
  for (SQInteger i = 1; i < a->size(); i++) {
    SQObject args[2] = {acc, a->_values[i]};
    // args holds plain objects that own no reference, so these copies keep both values alive
    // should the callback remove them from the array.
    SQObjectPtr hold0 = args[0], hold1 = args[1], res;
    if (!callWith(v, fn, args, 2, res)) return -1;
    acc = res;
  }
  v->push(acc);
  return 1;
}
static SQInteger array_filter(HSQUIRRELVM v) {
  SQObjectPtr self = v->stackAt(1), fn = v->stackAt(2);
  SQArray *a = _array(self);
  SQArray *r = SQArray::create(v->_ss, 0);
  SQObjectPtr ro(OT_ARRAY, r);
  for (SQInteger i = 0; i < a->size(); i++) {
    SQObjectPtr idx(i), item = a->_values[i], res;
    // Unlike in map and apply, the callback gets the index first and the value second. Its result
    // only decides; what is kept is the original item.
    SQObject args[2] = {idx, item};
    if (!callWith(v, fn, args, 2, res)) return -1;
    if (!sq_isfalse(res)) r->append(item);
  }
  v->push(ro);
  return 1;
}
static SQInteger array_find(HSQUIRRELVM v) {
  SQArray *a = selfArray(v);
  SQObjectPtr what = v->stackAt(2);
  for (SQInteger i = 0; i < a->size(); i++) {
    // The first equal element wins. A miss gives null and not a number, so the script can tell it
    // apart from a match at index 0.
    if (sq_vm_equal(v, a->_values[i], what)) {
      sq_pushinteger(v, i);
      return 1;
    }
  }
  sq_pushnull(v);
  return 1;
}

// Compares two values for sort: by the given function, else by the language's order.
static bool sortCompare(HSQUIRRELVM v, const SQObject &fn, const SQObject &a, const SQObject &b, SQInteger &r) {
  // Without a function the VM's own ordering is used. It throws for values that it cannot order,
  // and the exception is turned into a false return like the other failures here.
  if (fn._type == OT_NULL) {
    try {
      r = sq_vm_compare(v, a, b);
      return true;
    } catch (SQScriptError &) {
      return false;
    }
  }
  // The extra references keep both values alive during the call, since args owns none.
  SQObjectPtr res, ha(a), hb(b);
  SQObject args[2] = {a, b};
  if (!callWith(v, fn, args, 2, res)) return false;
  // A comparator that returns nothing or a non-number stops the sort with an error, because its
  // answer has no sign to go by.
  if (!(res._type & SQOBJECT_NUMERIC)) {
    sq_throwerror(v, SQE_COMPARE_FUNCTION);
    return false;
  }
  r = sq_tointeger(res);
  return true;
}

static SQInteger array_sort(HSQUIRRELVM v) {
  SQObjectPtr self = v->stackAt(1), fn;
  if (sq_gettop(v) >= 2) fn = v->stackAt(2);
  SQArray *a = _array(self);
  SQInteger n = a->size();
  // bottom-up merge sort over a copy, so a comparator that changes the array cannot break it
  SQVec<SQObjectPtr> src, dst;
  src.resize((SQUnsignedInteger)n);
  dst.resize((SQUnsignedInteger)n);
  for (SQInteger i = 0; i < n; i++) src[i] = a->_values[i];
  // w is the length of the runs already sorted, and each pass merges neighbouring pairs. For n =
  // 5, pass 1 merges elements 0-1 and 2-3, pass 2 merges 0-3, and pass 4 joins that run with
  // element 4.
  for (SQInteger w = 1; w < n; w *= 2) {
    for (SQInteger lo = 0; lo < n; lo += 2 * w) {
      // Both bounds are cut to n for a short last run. With n = 5, w = 1 and lo = 4, mid and hi
      // are both 5, so the lone element is simply copied.
      SQInteger mid = lo + w < n ? lo + w : n, hi = lo + 2 * w < n ? lo + 2 * w : n;
      SQInteger i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        SQInteger r;
        // The right-hand element is passed first and is taken only when strictly smaller, so equal
        // elements keep their order and the sort is stable. An error returns before anything is
        // written back, so the sort itself has not changed the array.
        if (!sortCompare(v, fn, src[j], src[i], r)) return -1;
        dst[k++] = r < 0 ? src[j++] : src[i++];
      }
      while (i < mid) dst[k++] = src[i++];
      while (j < hi) dst[k++] = src[j++];
    }
    // The next pass reads from src again, so the merged runs are copied back. After the last pass
    // src holds the sorted result, also when n is below 2 and no pass ran.
    for (SQInteger i = 0; i < n; i++) src[i] = dst[i];
  }
  // The comparator may have resized the array. If it is now shorter, only the values that fit are
  // written; elements added beyond n stay where they are.
  SQUnsignedInteger m = a->_values.size() < (SQUnsignedInteger)n ? a->_values.size() : (SQUnsignedInteger)n;
  for (SQUnsignedInteger i = 0; i < m; i++) a->_values[i] = src[i];
  sq_push(v, 1);
  return 1;
}

// ---- functions ----

static SQInteger closure_call(HSQUIRRELVM v) {
  SQInteger top = sq_gettop(v);
  // At least the closure and an explicit 'this' are needed. For f.call(env, 1, 2) top is 4: four
  // values are pushed again, and 3 of them count as parameters.
  if (top < 2) return sq_throwerror(v, SQE_PARAMETER_COUNT);
  // closure, this, args... are already in order from slot 1
  for (SQInteger i = 1; i <= top; i++) sq_push(v, i);
  if (SQ_FAILED(sq_call(v, top - 1, SQTrue, SQFalse))) return -1;
  return 1;
}
static SQInteger closure_pcall(HSQUIRRELVM v) {
  SQInteger top = sq_gettop(v);
  if (top < 2) return sq_throwerror(v, SQE_PARAMETER_COUNT);
  for (SQInteger i = 1; i <= top; i++) sq_push(v, i);
  if (SQ_FAILED(sq_call(v, top - 1, SQTrue, SQFalse))) return -1;
  return 1;
}
static SQInteger arrayCall(HSQUIRRELVM v, bool raise) {
  SQObjectPtr fn = v->stackAt(1), args = v->stackAt(2);
  // The first element of the array serves as 'this', so an empty array cannot be used.
  // f.acall([env, 1, 2]) pushes f and three values and calls with 3 parameters.
  if (args._type != OT_ARRAY || _array(args)->size() < 1) return sq_throwerror(v, SQE_PARAMETER_COUNT);
  SQArray *a = _array(args);
  v->push(fn);
  for (SQInteger i = 0; i < a->size(); i++) v->push(a->_values[i]);
  // raise decides whether the VM's error handler is invoked when the call fails. Either way the
  // failure goes back to the calling script as -1.
  if (SQ_FAILED(sq_call(v, a->size(), SQTrue, raise ? SQTrue : SQFalse))) return -1;
  return 1;
}
static SQInteger closure_acall(HSQUIRRELVM v) { return arrayCall(v, true); }
static SQInteger closure_pacall(HSQUIRRELVM v) { return arrayCall(v, false); }
static SQInteger closure_bindenv(HSQUIRRELVM v) {
  sq_push(v, 2);
  // Binding pushes a new closure tied to the given environment and leaves the original as it was,
  // so the script has to use the returned one.
  return SQ_SUCCEEDED(sq_bindenv(v, 1)) ? 1 : -1;
}
static SQInteger closure_getinfos(HSQUIRRELVM v) {
  SQObjectPtr o = v->stackAt(1);
  SQTable *t = SQTable::create(v->_ss, 0);
  SQObjectPtr to(OT_TABLE, t);
  auto set = [&](const char *k, const SQObject &val) { t->newSlot(SQObjectPtr(OT_STRING, sq_string(v->_ss, k)), val); };
  if (o._type == OT_CLOSURE) {
    SQFunctionProto *f = _closure(o)->_function;
    set("native", SQObjectPtr(false));
    set("name", f->_name);
    set("src", f->_sourcename);
    SQArray *params = SQArray::create(v->_ss, 0);
    SQObjectPtr po(OT_ARRAY, params);
    // The parameter names are the first entries of the list of locals; the second test keeps the
    // loop inside that list. A variadic function gets "..." as an extra last entry.
    for (SQInteger i = 0; i < f->_nparams && i < (SQInteger)f->_locals.size(); i++) params->append(f->_locals[i].name);
    if (f->_varparams) params->append(SQObjectPtr(OT_STRING, sq_string(v->_ss, "...")));
    set("parameters", po);
    SQArray *defs = SQArray::create(v->_ss, 0);
    SQObjectPtr dobj(OT_ARRAY, defs);
    for (SQInteger i = 0; i < _closure(o)->nDefaults(); i++) defs->append(_closure(o)->_defaultparams[i]);
    set("defparams", dobj);
    set("varargs", SQObjectPtr((SQInteger)(f->_varparams ? 1 : 0)));
  } else {
    // The "c" mask admits only script closures and native ones, so whatever is not the first kind
    // can be cast here. Natives have no source or parameter names and report their argument checks
    // instead.
    SQNativeClosure *nc = _nativeclosure(o);
    set("native", SQObjectPtr(true));
    set("name", nc->_name);
    set("paramscheck", SQObjectPtr(nc->_nparamscheck));
    SQArray *masks = SQArray::create(v->_ss, 0);
    SQObjectPtr mo(OT_ARRAY, masks);
    for (SQUnsignedInteger i = 0; i < nc->_typecheck.size(); i++) masks->append(SQObjectPtr(nc->_typecheck[i]));
    set("typecheck", mo);
  }
  v->push(to);
  return 1;
}

// ---- generators and threads ----

static SQInteger generator_getstatus(HSQUIRRELVM v) {
  SQGenerator *g = _generator(v->stackAt(1));
  sq_pushstring(v, g->_state == GEN_DEAD ? "dead" : g->_state == GEN_RUNNING ? "running" : "suspended", -1);
  return 1;
}

static SQInteger thread_call(HSQUIRRELVM v) {
  SQObjectPtr to = v->stackAt(1);
  SQVM *t = _thread(to);
  // Only an idle thread can be started, and it must have its function in the first slot of its
  // stack, put there by newthread. A suspended thread has to be continued with wakeup.
  if (t->_state != THREAD_IDLE || t->_top - t->_stackbase < 1) return sq_throwerror(v, SQE_THREAD_STATUS);
  SQObjectPtr fn = t->_stack[t->_stackbase];
  SQInteger nargs = sq_gettop(v) - 1;
  // Everything above the function is cleared, then the root table as 'this' and the arguments are
  // copied over from the caller's stack. For t.call(5, 6) the thread holds the function, the root,
  // 5 and 6, and nargs + 1 is 3.
  sq_settop(t, 1);
  t->push(t->_roottable);
  for (SQInteger i = 0; i < nargs; i++) t->push(v->stackAt(2 + i));
  // The state is set before the call so that code running in the thread cannot start the same
  // thread again; the check above would refuse it.
  t->_state = THREAD_RUNNING;
  SQRESULT r;
  try {
    r = sq_call(t, nargs + 1, SQTrue, SQTrue);
  } catch (...) {  // a host exception: the thread can be called again
    t->_state = THREAD_IDLE;
    sq_settop(t, 1);
    throw;
  }
  // The value given to suspend is on top of the thread's stack and is moved to the caller. The
  // rest of that stack and the suspended state must stay, because wakeup continues from them.
  if (t->_state == THREAD_SUSPENDED) {
    v->push(t->top());
    t->pop();
    return 1;
  }
  t->_state = THREAD_IDLE;
  if (SQ_FAILED(r)) {
    // Each VM keeps its own last error, so it is copied to the calling one; otherwise the script
    // that made the call would not see what went wrong.
    v->_lasterror = t->_lasterror;
    return -1;
  }
  v->push(t->top());
  // Cutting the stack back to the function readies the thread for another call.
  sq_settop(t, 1);
  return 1;
}

static SQInteger thread_wakeup(HSQUIRRELVM v) {
  SQObjectPtr to = v->stackAt(1);
  SQVM *t = _thread(to);
  if (t->_state == THREAD_IDLE) return sq_throwerror(v, SQE_WAKEUP_IDLE);
  if (t->_state == THREAD_RUNNING) return sq_throwerror(v, SQE_WAKEUP_RUNNING);
  bool hasval = sq_gettop(v) >= 2;
  // The value goes on the thread's own stack, where sq_wakeupvm takes it as the result of the
  // suspend call that is waiting there.
  if (hasval) t->push(v->stackAt(2));
  if (SQ_FAILED(sq_wakeupvm(t, hasval, SQTrue, SQTrue, SQFalse))) {
    v->_lasterror = t->_lasterror;
    return -1;
  }
  v->push(t->top());
  t->pop();
  // If the thread has suspended again, its stack holds live frames and must not be cut. Only a
  // finished thread is reduced to its function, so that it can be called again.
  if (t->_state != THREAD_SUSPENDED) sq_settop(t, 1);
  return 1;
}

static SQInteger thread_getstatus(HSQUIRRELVM v) {
  SQVM *t = _thread(v->stackAt(1));
  switch (sq_getvmstate(t)) {
    case SQ_VMSTATE_SUSPENDED: sq_pushstring(v, "suspended", -1); break;
    case SQ_VMSTATE_RUNNING: sq_pushstring(v, "running", -1); break;
    default: sq_pushstring(v, "idle", -1); break;
  }
  return 1;
}

static SQInteger thread_getstackinfos(HSQUIRRELVM v) {
  SQVM *t = _thread(v->stackAt(1));
  SQInteger level;
  sq_getinteger(v, 2, &level);
  SQStackInfos si;
  // The level is looked up in the calls of t, while the result is built on the stack of v. As in
  // the root function, an unknown level gives null; the locals are not collected here.
  if (SQ_FAILED(sq_stackinfos(t, level, &si))) {
    sq_pushnull(v);
    return 1;
  }
  SQTable *tb = SQTable::create(v->_ss, 3);
  SQObjectPtr tbo(OT_TABLE, tb);
  tb->newSlot(SQObjectPtr(OT_STRING, sq_string(v->_ss, "func")), SQObjectPtr(OT_STRING, sq_string(v->_ss, si.funcname)));
  tb->newSlot(SQObjectPtr(OT_STRING, sq_string(v->_ss, "src")), SQObjectPtr(OT_STRING, sq_string(v->_ss, si.source)));
  tb->newSlot(SQObjectPtr(OT_STRING, sq_string(v->_ss, "line")), SQObjectPtr(si.line));
  v->push(tbo);
  return 1;
}

// ---- classes and instances ----

static SQInteger class_getattributes(HSQUIRRELVM v) {
  sq_push(v, 2);
  return SQ_SUCCEEDED(sq_getattributes(v, 1)) ? 1 : -1;
}
static SQInteger class_setattributes(HSQUIRRELVM v) {
  sq_push(v, 2);
  sq_push(v, 3);
  // The old attributes of the member are left on the stack and returned, so a script can restore
  // them later.
  return SQ_SUCCEEDED(sq_setattributes(v, 1)) ? 1 : -1;
}
static SQInteger class_instance(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_createinstance(v, 1)) ? 1 : -1; }
static SQInteger class_getbase(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getbase(v, 1)) ? 1 : -1; }
// newmember(key, value, [attributes], [static]): a member as a class body declares it.
static SQInteger classNewMember(HSQUIRRELVM v, bool raw) {
  SQInteger top = sq_gettop(v);
  SQObjectPtr cls = v->stackAt(1), key = v->stackAt(2), val = v->stackAt(3), attrs;
  // Both extra arguments are optional: attrs stays null without the fourth, and the member is
  // static only when a fifth is present and counts as true.
  if (top >= 4) attrs = v->stackAt(4);
  bool isStatic = top >= 5 && !sq_isfalse(v->stackAt(5));
  try {
    sq_vm_newmember(v, cls, key, val, attrs, isStatic, raw);
  } catch (SQScriptError &) {
    return -1;
  }
  return 0;
}
static SQInteger class_newmember(HSQUIRRELVM v) { return classNewMember(v, false); }
static SQInteger class_rawnewmember(HSQUIRRELVM v) { return classNewMember(v, true); }
static SQInteger instance_getclass(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getclass(v, 1)) ? 1 : -1; }
static SQInteger weakref_ref(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getweakrefval(v, 1)) ? 1 : -1; }

// ---- registration ----

static void addFunctions(HSQUIRRELVM v, SQTable *t, const SQRegFunction *fns) {
  // The lists have no stored length: an entry with a null name ends each one, and leaving it out
  // would run the loop past the array.
  for (const SQRegFunction *f = fns; f->name; f++) {
    SQNativeClosure *nc = SQNativeClosure::create(v->_ss, f->f, 0);
    SQObjectPtr no(OT_NATIVECLOSURE, nc);
    nc->_name = SQObjectPtr(OT_STRING, sq_string(v->_ss, f->name));
    // A positive count must match exactly and a negative one is a minimum, with 'this' included: 2
    // means one argument, -2 one or more. It is set here for entries without a type mask as well.
    nc->_nparamscheck = f->nparamscheck;
    if (f->typemask) {
      // sq_setparamscheck works on the closure on top of the stack, so it is pushed for the call
      // and popped afterwards to keep the stack level.
      v->push(no);
      sq_setparamscheck(v, f->nparamscheck, f->typemask);
      v->pop();
    }
    t->newSlot(nc->_name, no);
  }
}

static SQObjectPtr makeDelegate(HSQUIRRELVM v, const SQRegFunction *fns) {
  SQTable *t = SQTable::create(v->_ss, 0);
  SQObjectPtr to(OT_TABLE, t);
  addFunctions(v, t, fns);
  return to;
}

// A mask describes one stack slot after another, starting with 'this'; a bar joins the types
// allowed in one slot and a dot allows any. "n|b" thus accepts a number or a bool as 'this'.
static const SQRegFunction number_fns[] = {
  {"tofloat", number_tofloat, 1, "n|b"}, {"tostring", obj_tostring, 1, "."},
  {"tointeger", number_tointeger, 1, "n|b"}, {"tochar", number_tochar, 1, "n|b"},
  {"weakref", obj_weakref, 1, nullptr}, {nullptr, nullptr, 0, nullptr}};
// With "sii" and a minimum of 2, slice needs the string and an integer start, while a second
// integer is checked only if it is given.
static const SQRegFunction string_fns[] = {
  {"len", obj_len, 1, "s"}, {"tointeger", string_tointeger, -1, "si"}, {"tofloat", string_tofloat, 1, "s"},
  {"tostring", obj_tostring, 1, "."}, {"slice", string_slice, -2, "sii"}, {"find", string_find, -2, "ssi"},
  {"tolower", string_tolower, 1, "s"}, {"toupper", string_toupper, 1, "s"}, {"weakref", obj_weakref, 1, nullptr},
  {nullptr, nullptr, 0, nullptr}};
static const SQRegFunction table_fns[] = {
  {"len", obj_len, 1, "t"}, {"rawget", table_rawget, 2, "t"}, {"rawset", table_rawset, 3, "t"},
  {"rawdelete", table_rawdelete, 2, "t"}, {"rawin", obj_rawin, 2, "t"}, {"weakref", obj_weakref, 1, nullptr},
  {"tostring", obj_tostring, 1, "."}, {"clear", obj_clear, 1, "."}, {"setdelegate", table_setdelegate, 2, ".t|o"},
  {"getdelegate", table_getdelegate, 1, "."}, {nullptr, nullptr, 0, nullptr}};
// append and push are two names for one function. For sort, "ac" with a minimum of 1 makes the
// comparator optional but demands a function when it is present.
static const SQRegFunction array_fns[] = {
  {"len", obj_len, 1, "a"}, {"append", array_append, 2, "a"}, {"push", array_append, 2, "a"},
  {"extend", array_extend, 2, "aa"}, {"pop", array_pop, 1, "a"}, {"top", array_top, 1, "a"},
  {"insert", array_insert, 3, "an"}, {"remove", array_remove, 2, "an"}, {"resize", array_resize, -2, "an"},
  {"reverse", array_reverse, 1, "a"}, {"sort", array_sort, -1, "ac"}, {"slice", array_slice, -1, "ann"},
  {"weakref", obj_weakref, 1, nullptr}, {"tostring", obj_tostring, 1, "."}, {"clear", obj_clear, 1, "."},
  {"map", array_map, 2, "ac"}, {"apply", array_apply, 2, "ac"}, {"reduce", array_reduce, 2, "ac"},
  {"filter", array_filter, 2, "ac"}, {"find", array_find, 2, "a."}, {nullptr, nullptr, 0, nullptr}};
// Spaces in a mask are skipped. The environment for bindenv may be an instance, a class or a
// table.
static const SQRegFunction closure_fns[] = {
  {"call", closure_call, -1, "c"}, {"pcall", closure_pcall, -1, "c"}, {"acall", closure_acall, 2, "ca"},
  {"pacall", closure_pacall, 2, "ca"}, {"weakref", obj_weakref, 1, nullptr}, {"tostring", obj_tostring, 1, "."},
  {"bindenv", closure_bindenv, 2, "c x|y|t"}, {"getinfos", closure_getinfos, 1, "c"},
  {nullptr, nullptr, 0, nullptr}};
static const SQRegFunction generator_fns[] = {
  {"getstatus", generator_getstatus, 1, "g"}, {"weakref", obj_weakref, 1, nullptr},
  {"tostring", obj_tostring, 1, "."}, {nullptr, nullptr, 0, nullptr}};
static const SQRegFunction thread_fns[] = {
  {"call", thread_call, -1, "v"}, {"wakeup", thread_wakeup, -1, "v"}, {"getstatus", thread_getstatus, 1, "v"},
  {"weakref", obj_weakref, 1, nullptr}, {"getstackinfos", thread_getstackinfos, 2, "vn"},
  {"tostring", obj_tostring, 1, "."}, {nullptr, nullptr, 0, nullptr}};
// Classes reuse the raw access functions of tables, which work on whatever object is in slot 1.
// newmember needs at least 'this', a key and a value; classNewMember fills in the rest.
static const SQRegFunction class_fns[] = {
  {"getattributes", class_getattributes, 2, "y."}, {"setattributes", class_setattributes, 3, "y.."},
  {"rawin", obj_rawin, 2, "y"}, {"weakref", obj_weakref, 1, nullptr}, {"tostring", obj_tostring, 1, "."},
  {"rawget", table_rawget, 2, "y"}, {"rawset", table_rawset, 3, "y"}, {"instance", class_instance, 1, "y"},
  {"getbase", class_getbase, 1, "y"}, {"newmember", class_newmember, -3, "y"},
  {"rawnewmember", class_rawnewmember, -3, "y"}, {nullptr, nullptr, 0, nullptr}};
static const SQRegFunction instance_fns[] = {
  {"getclass", instance_getclass, 1, "x"}, {"rawin", obj_rawin, 2, "x"}, {"weakref", obj_weakref, 1, nullptr},
  {"tostring", obj_tostring, 1, "."}, {"rawget", table_rawget, 2, "x"}, {"rawset", table_rawset, 3, "x"},
  {nullptr, nullptr, 0, nullptr}};
static const SQRegFunction weakref_fns[] = {
  {"ref", weakref_ref, 1, "r"}, {"weakref", obj_weakref, 1, nullptr}, {"tostring", obj_tostring, 1, "."},
  {nullptr, nullptr, 0, nullptr}};

void sq_make_default_delegates(SQVM *v) {
  SQSharedState *ss = v->_ss;
  // The delegates are stored in the shared state and not in v, so the VMs that share this state
  // use the same tables. v mainly lends its stack while the functions are registered.
  ss->_number_delegate = makeDelegate(v, number_fns);
  ss->_string_delegate = makeDelegate(v, string_fns);
  ss->_table_delegate = makeDelegate(v, table_fns);
  ss->_array_delegate = makeDelegate(v, array_fns);
  ss->_closure_delegate = makeDelegate(v, closure_fns);
  ss->_generator_delegate = makeDelegate(v, generator_fns);
  ss->_thread_delegate = makeDelegate(v, thread_fns);
  ss->_class_delegate = makeDelegate(v, class_fns);
  ss->_instance_delegate = makeDelegate(v, instance_fns);
  ss->_weakref_delegate = makeDelegate(v, weakref_fns);
}

// Entries with a null mask have their number of arguments checked but not the types, so functions
// such as print and type take any value.
static const SQRegFunction base_fns[] = {
  {"seterrorhandler", base_seterrorhandler, 2, nullptr}, {"setdebughook", base_setdebughook, 2, nullptr},
  {"enabledebuginfo", base_enabledebuginfo, 2, nullptr}, {"getroottable", base_getroottable, 1, nullptr},
  {"setroottable", base_setroottable, 2, nullptr}, {"getconsttable", base_getconsttable, 1, nullptr},
  {"setconsttable", base_setconsttable, 2, nullptr}, {"assert", base_assert, -2, nullptr},
  {"print", base_print, 2, nullptr}, {"error", base_error, 2, nullptr},
  {"compilestring", base_compilestring, -2, ".ss"}, {"collectgarbage", base_collectgarbage, 1, nullptr},
  {"resurrectunreachable", base_resurrectunreachable, 1, nullptr}, {"type", base_type, 2, nullptr},
  {"getstackinfos", base_getstackinfos, 2, ".n"}, {"newthread", base_newthread, 2, ".c"},
  {"suspend", base_suspend, -1, nullptr}, {"array", base_array, -2, ".n"}, {"callee", base_callee, 1, nullptr},
  {nullptr, nullptr, 0, nullptr}};

void sq_register_baselib(SQVM *v) {
  // The cast is unchecked, so the VM must already have a table as its root when this is called.
  SQTable *root = _table(v->_roottable);
  addFunctions(v, root, base_fns);
  SQSharedState *ss = v->_ss;
  root->newSlot(SQObjectPtr(OT_STRING, sq_string(ss, "_versionnumber_")), SQObjectPtr((SQInteger)SQUIRREL_VERSION_NUMBER));
  root->newSlot(SQObjectPtr(OT_STRING, sq_string(ss, "_version_")), SQObjectPtr(OT_STRING, sq_string(ss, SQUIRREL_VERSION)));
  root->newSlot(SQObjectPtr(OT_STRING, sq_string(ss, "_charsize_")), SQObjectPtr((SQInteger)sizeof(SQChar)));
  // The sizes are in bytes and taken from the build's own types, so a script can tell whether its
  // integers have 4 or 8 bytes.
  root->newSlot(SQObjectPtr(OT_STRING, sq_string(ss, "_intsize_")), SQObjectPtr((SQInteger)sizeof(SQInteger)));
  root->newSlot(SQObjectPtr(OT_STRING, sq_string(ss, "_floatsize_")), SQObjectPtr((SQInteger)sizeof(SQFloat)));
}
