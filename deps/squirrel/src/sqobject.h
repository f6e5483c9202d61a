// sqobject.h -- values and reference-counted object headers shared by the whole engine.
// A value is {type, payload}; when the type has SQOBJECT_REF_COUNTED the payload points to an
// SQRefCounted whose count is the number of SQObjectPtr (and C handles) holding it. An object
// whose count drops to zero is freed at once; cycles are left to the collector (sqgc.cpp), which
// finds every collectable object on its shared state's chain.
#ifndef SQOBJECT_H
#define SQOBJECT_H

#include <string.h>
#include <new>
#include "squirrel.h"
#include "sqerrors.h"

struct SQSharedState;

// Memory of the engine; all of it goes through the program's hooks.
inline void *sq_alloc(size_t n) { return sq_vm_malloc((SQUnsignedInteger)n); }
inline void sq_dealloc(void *p, size_t n) { sq_vm_free(p, (SQUnsignedInteger)n); }
template <class T, class... A> T *sq_new(A &&...a) { return new (sq_alloc(sizeof(T))) T(static_cast<A &&>(a)...); }

struct SQRefCounted {
  SQUnsignedInteger _uiRef = 0;
  SQObjectType _otype;
  SQRefCounted *_gcnext = nullptr, *_gcprev = nullptr;  // collector chain; free list while dying
  struct SQWeakRef *_weakref = nullptr;
  bool _marked = false;
  explicit SQRefCounted(SQObjectType t) : _otype(t) {}
};

// Invariant checks, compiled in only where VELMORA_CHECKS is defined (the sanitizer and fuzz
// trees): a failed check prints "file(line): failed ASSERT(expression)" and aborts.
#ifdef VELMORA_CHECKS
[[noreturn]] void sq_assert_failed(const char *file, int line, const char *expr);
#define SQ_ASSERT(e) ((e) ? (void)0 : sq_assert_failed(__FILE_NAME__, __LINE__, #e))
#else
#define SQ_ASSERT(e) ((void)0)
#endif

// Count changes are on every value write: they are forced inline, the freeing kept out of line.
#define SQ_INLINE inline __attribute__((always_inline))
#define SQ_LIKELY(c) __builtin_expect(!!(c), 1)
#define SQ_UNLIKELY(c) __builtin_expect(!!(c), 0)

__attribute__((cold, noinline)) void sq_object_free(SQRefCounted *o);  // count reached zero

SQ_INLINE void sq_objaddref(const SQObject &o) {
  if (o._type & SQOBJECT_REF_COUNTED) o._unVal.pRefCounted->_uiRef++;
}
SQ_INLINE void sq_objrelease(SQObjectType t, SQObjectValue v) {
  if ((t & SQOBJECT_REF_COUNTED) && SQ_UNLIKELY(--v.pRefCounted->_uiRef == 0)) sq_object_free(v.pRefCounted);
}
SQ_INLINE void sq_objrelease(const SQObject &o) { sq_objrelease(o._type, o._unVal); }

// Values are copied field by field in hot paths: a whole-struct copy reads the 4-byte type and
// its padding as one 8-byte load, which the store that just wrote the type cannot forward.
SQ_INLINE void sq_objcopy(SQObject &dst, const SQObject &src) {
  dst._type = src._type;
  dst._unVal = src._unVal;
}

struct SQObjectPtr;
// Moves src into dst without count changes on the moved value; src is left null.
SQ_INLINE void sq_objmove(SQObject &dst, SQObject &src) {
  SQObjectType oldType = dst._type;
  SQObjectValue oldVal = dst._unVal;
  sq_objcopy(dst, src);
  src._type = OT_NULL;
  src._unVal.raw = 0;
  sq_objrelease(oldType, oldVal);
}

inline SQObject sq_mkobj(SQObjectType t, SQRefCounted *p) {
  SQObject o;
  o._type = t;
  o._unVal.raw = 0;
  o._unVal.pRefCounted = p;
  return o;
}

// A counted reference to a value.
struct SQObjectPtr : SQObject {
  SQObjectPtr() { _type = OT_NULL; _unVal.raw = 0; }
  SQObjectPtr(const SQObjectPtr &o) { _type = o._type; _unVal = o._unVal; sq_objaddref(*this); }
  SQObjectPtr(const SQObject &o) { _type = o._type; _unVal = o._unVal; sq_objaddref(*this); }
  explicit SQObjectPtr(SQInteger i) { _type = OT_INTEGER; _unVal.raw = 0; _unVal.nInteger = i; }
  explicit SQObjectPtr(SQFloat f) { _type = OT_FLOAT; _unVal.raw = 0; _unVal.fFloat = f; }
  explicit SQObjectPtr(bool b) { _type = OT_BOOL; _unVal.raw = 0; _unVal.nInteger = b ? 1 : 0; }
  explicit SQObjectPtr(SQUserPointer p) { _type = OT_USERPOINTER; _unVal.raw = 0; _unVal.pUserPointer = p; }
  SQObjectPtr(SQObjectType t, SQRefCounted *p) { _type = t; _unVal.raw = 0; _unVal.pRefCounted = p; p->_uiRef++; }
  ~SQObjectPtr() { sq_objrelease(*this); }
  SQ_INLINE SQObjectPtr &operator=(const SQObjectPtr &o) { return assign(o); }
  SQ_INLINE SQObjectPtr &operator=(const SQObject &o) { return assign(o); }
  SQ_INLINE SQObjectPtr &assign(const SQObject &o) {
    SQObjectType oldType = _type;
    SQObjectValue oldVal = _unVal;
    _type = o._type;
    _unVal = o._unVal;
    sq_objaddref(*this);
    sq_objrelease(oldType, oldVal);
    return *this;
  }
  // Scalars overwrite a value without a count in place, with one store of the payload.
  SQ_INLINE void setInteger(SQInteger i) { setScalar(OT_INTEGER, (SQRawObjectVal)(SQUnsignedInteger)i); }
  SQ_INLINE void setFloat(SQFloat f) {
    unsigned int bits;
    memcpy(&bits, &f, sizeof(bits));
    setScalar(OT_FLOAT, bits);
  }
  SQ_INLINE void setBool(bool b) { setScalar(OT_BOOL, b ? 1 : 0); }
  SQ_INLINE void setScalar(SQObjectType t, SQRawObjectVal payload) {
    if (!(_type & SQOBJECT_REF_COUNTED)) {
      _type = t;
      _unVal.raw = payload;
      return;
    }
    SQObjectType oldType = _type;
    SQObjectValue oldVal = _unVal;
    _type = t;
    _unVal.raw = payload;
    sq_objrelease(oldType, oldVal);
  }
  SQ_INLINE void null() {
    SQObjectType oldType = _type;
    SQObjectValue oldVal = _unVal;
    _type = OT_NULL; _unVal.raw = 0;
    sq_objrelease(oldType, oldVal);
  }
};

inline bool sq_isfalse(const SQObject &o) {
  switch (o._type) {
    case OT_NULL: return true;
    case OT_INTEGER: case OT_BOOL: return o._unVal.nInteger == 0;
    case OT_FLOAT: return o._unVal.fFloat == 0.0f;
    default: return false;
  }
}

// Identity of two values (same type and payload); what table keys and '==' on references compare.
inline bool sq_rawequal(const SQObject &a, const SQObject &b) {
  if (a._type != b._type) return false;
  switch (a._type) {
    case OT_NULL: return true;
    case OT_INTEGER: case OT_BOOL: return a._unVal.nInteger == b._unVal.nInteger;
    case OT_FLOAT: return a._unVal.fFloat == b._unVal.fFloat;
    default: return a._unVal.pUserPointer == b._unVal.pUserPointer;
  }
}

// Float to integer as x86's truncating conversion gives it, without undefined behaviour:
// NaN and values outside the 32-bit range become INT_MIN in both trees.
inline SQInteger sq_ftoi(SQFloat f) {
  return (f > -2147483904.0f && f < 2147483648.0f) ? (SQInteger)f : (SQInteger)0x80000000u;
}
inline SQInteger sq_tointeger(const SQObject &o) {
  return o._type == OT_FLOAT ? sq_ftoi(o._unVal.fFloat) : o._unVal.nInteger;
}
inline SQFloat sq_tofloat(const SQObject &o) {
  return o._type == OT_INTEGER ? (SQFloat)o._unVal.nInteger : o._unVal.fFloat;
}

// Growable array of values over the engine allocator. Elements move as bytes when it grows:
// none of them points into itself (values, handles, plain records).
template <class T> struct SQVec {
  T *_vals = nullptr;
  SQUnsignedInteger _size = 0, _alloc = 0;
  SQVec() = default;
  SQVec(const SQVec &) = delete;
  SQVec &operator=(const SQVec &) = delete;
  ~SQVec() { resize(0); if (_vals) sq_dealloc(_vals, _alloc * sizeof(T)); }
  void reserve(SQUnsignedInteger n) {
    if (n <= _alloc) return;
    T *nv = (T *)sq_alloc(n * sizeof(T));
    if (_size) memcpy((void *)nv, (const void *)_vals, _size * sizeof(T));
    if (_vals) sq_dealloc(_vals, _alloc * sizeof(T));
    _vals = nv;
    _alloc = n;
  }
  void push_back(const T &v) {
    if (_size == _alloc) {
      T copy(v);  // v may live inside this vector
      reserve(_alloc ? _alloc * 2 : 4);
      new (&_vals[_size++]) T(static_cast<T &&>(copy));
      return;
    }
    new (&_vals[_size++]) T(v);
  }
  // Appends an element made from u; u may be an element of this vector.
  template <class U> void emplace_back(const U &u) {
    if (SQ_UNLIKELY(_size == _alloc)) {
      T copy(u);
      reserve(_alloc ? _alloc * 2 : 4);
      new (&_vals[_size++]) T(static_cast<T &&>(copy));
      return;
    }
    new (&_vals[_size++]) T(u);
  }
  // Appends a default-initialised element (no zeroing for plain structs) to be filled in place.
  T &push() {
    if (_size == _alloc) reserve(_alloc ? _alloc * 2 : 4);
    return *new (&_vals[_size++]) T;
  }
  void pop_back() {
    SQ_ASSERT(_size > 0);
    _vals[--_size].~T();
  }
  void resize(SQUnsignedInteger n, const T &fill = T()) {
    if (n > _size) {
      reserve(n > _alloc * 2 ? n : (_alloc * 2 > n ? _alloc * 2 : n));
      while (_size < n) new (&_vals[_size++]) T(fill);
    } else {
      while (_size > n) _vals[--_size].~T();
    }
  }
  void insert(SQUnsignedInteger idx, const T &v) {
    T copy(v);
    push_back(T());
    for (SQUnsignedInteger i = _size - 1; i > idx; i--) _vals[i] = _vals[i - 1];
    _vals[idx] = copy;
  }
  void remove(SQUnsignedInteger idx) {
    for (SQUnsignedInteger i = idx; i + 1 < _size; i++) _vals[i] = _vals[i + 1];
    pop_back();
  }
  T &operator[](SQUnsignedInteger i) {
    SQ_ASSERT(i < _size);
    return _vals[i];
  }
  const T &operator[](SQUnsignedInteger i) const {
    SQ_ASSERT(i < _size);
    return _vals[i];
  }
  T &back() {
    SQ_ASSERT(_size > 0);
    return _vals[_size - 1];
  }
  const T &back() const {
    SQ_ASSERT(_size > 0);
    return _vals[_size - 1];
  }
  SQUnsignedInteger size() const { return _size; }
  bool empty() const { return _size == 0; }
};

// Collectable objects sit on their shared state's chain so the cycle collector can visit them.
void sq_gc_link(SQSharedState *ss, SQRefCounted *o);
void sq_gc_unlink(SQRefCounted *o);

struct SQWeakRef : SQRefCounted {
  SQObject _obj;  // not counted; nulled when the object dies
  SQWeakRef() : SQRefCounted(OT_WEAKREF) {}
};

struct SQUserData : SQRefCounted {
  struct SQTable *_delegate = nullptr;
  SQInteger _size;
  SQRELEASEHOOK _hook = nullptr;
  SQUserPointer _typetag = nullptr;
  SQUserData(SQInteger size) : SQRefCounted(OT_USERDATA), _size(size) {}
  SQUserPointer data() { return (SQUserPointer)(((char *)this) + ((sizeof(SQUserData) + 15) & ~(size_t)15)); }
  static size_t allocSize(SQInteger size) { return ((sizeof(SQUserData) + 15) & ~(size_t)15) + size; }
};

#define _table(o) ((o)._unVal.pTable)
#define _array(o) ((o)._unVal.pArray)
#define _closure(o) ((o)._unVal.pClosure)
#define _nativeclosure(o) ((o)._unVal.pNativeClosure)
#define _string(o) ((o)._unVal.pString)
#define _class(o) ((o)._unVal.pClass)
#define _instance(o) ((o)._unVal.pInstance)
#define _generator(o) ((o)._unVal.pGenerator)
#define _thread(o) ((o)._unVal.pThread)
#define _userdata(o) ((o)._unVal.pUserData)
#define _weakref(o) ((o)._unVal.pWeakRef)
#define _outer(o) ((o)._unVal.pOuter)
#define _funcproto(o) ((o)._unVal.pFunctionProto)
#define _integer(o) ((o)._unVal.nInteger)
#define _float(o) ((o)._unVal.fFloat)
#define _rawtype(o) ((o)._type)

const SQChar *sq_typename(SQObjectType t);
SQWeakRef *sq_getweakref(SQSharedState *ss, SQRefCounted *o);

#endif
