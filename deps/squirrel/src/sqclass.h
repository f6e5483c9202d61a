// sqclass.h -- classes and their instances.
#ifndef SQCLASS_H
#define SQCLASS_H
#include "sqtable.h"

enum SQMetaMethod {
  MT_ADD, MT_SUB, MT_MUL, MT_DIV, MT_UNM, MT_MODULO, MT_SET, MT_GET, MT_TYPEOF, MT_NEXTI,
  MT_CMP, MT_CALL, MT_CLONED, MT_NEWSLOT, MT_DELSLOT, MT_TOSTRING, MT_NEWMEMBER, MT_INHERITED,
  MT_LAST
};

struct SQClassMember {
  SQObjectPtr val, attrs;
};

// _members maps a name to an integer: index << 2 | kind (field: value in each instance, or
// method: one value in the class, static members included).
enum { MEMBER_FIELD = 1, MEMBER_METHOD = 2 };

struct SQClass : SQRefCounted {
  SQClass *_base = nullptr;  // counted
  SQTable *_members;         // counted
  SQVec<SQClassMember> _defaultvalues, _methods;
  SQObjectPtr _metamethods[MT_LAST];
  SQObjectPtr _attributes;
  SQUserPointer _typetag = nullptr;
  SQRELEASEHOOK _hook = nullptr;
  SQInteger _udsize = 0;
  SQInteger _constructoridx = -1;
  bool _locked = false;  // instantiated: no new members
  SQClass() : SQRefCounted(OT_CLASS) {}
  static SQClass *create(SQSharedState *ss, SQClass *base);
  bool get(const SQObject &key, SQObjectPtr &val) const;
  bool newSlot(SQSharedState *ss, const SQObject &key, const SQObject &val, bool isStatic);
  bool getAttributes(const SQObject &key, SQObjectPtr &attrs) const;
  bool setAttributes(const SQObject &key, const SQObject &attrs);
  struct SQInstance *createInstance(SQSharedState *ss);
};

struct SQInstance : SQRefCounted {
  SQClass *_class;  // counted
  SQUserPointer _userpointer = nullptr;
  SQRELEASEHOOK _hook = nullptr;
  SQUnsignedInteger _nvalues;
  SQObjectPtr *_values;  // one per field of the class
  SQInstance() : SQRefCounted(OT_INSTANCE) {}
  bool get(const SQObject &key, SQObjectPtr &val) const;
  bool set(const SQObject &key, const SQObject &val);
  bool instanceOf(const SQClass *c) const;
  SQInstance *clone(SQSharedState *ss) const;
  static size_t allocSize(SQUnsignedInteger nvalues, SQInteger udsize);
};

#endif
