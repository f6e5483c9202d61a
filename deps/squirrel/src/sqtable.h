// sqtable.h -- hash tables with delegates.
#ifndef SQTABLE_H
#define SQTABLE_H
#include "sqstring.h"

struct SQDelegable : SQRefCounted {
  struct SQTable *_delegate = nullptr;  // counted
  explicit SQDelegable(SQObjectType t) : SQRefCounted(t) {}
};

struct SQTable : SQDelegable {
  struct Node {
    SQObjectPtr val;
    SQObjectPtr key;  // OT_NULL: free; OT_NULL with raw 1: deleted, still chained
    Node *next;
  };
  Node *_nodes;
  SQUnsignedInteger _numnodes;  // power of two
  SQUnsignedInteger _count = 0;  // live keys
  Node *_firstfree;             // free nodes are all below it

  static SQTable *create(SQSharedState *ss, SQUnsignedInteger capacity);
  SQTable() : SQDelegable(OT_TABLE) {}
  ~SQTable();

  // Node of a key, or null.
  Node *find(const SQObject &key) const {
    if (key._type == OT_STRING) return findString(key._unVal.pString);
    if (key._type == OT_INTEGER) return findInt(key._unVal.nInteger);
    return findOther(key);
  }
  Node *findOther(const SQObject &key) const;  // keys other than strings and integers
  Node *findString(const SQString *s) const {
    Node *n = &_nodes[s->_hash & (_numnodes - 1)];
    do {
      if (n->key._type == OT_STRING && n->key._unVal.pString == s) return n;
      n = n->next;
    } while (n);
    return nullptr;
  }
  Node *findInt(SQInteger k) const {
    Node *n = &_nodes[(SQHash)k & (_numnodes - 1)];
    do {
      if (n->key._type == OT_INTEGER && n->key._unVal.nInteger == k) return n;
      n = n->next;
    } while (n);
    return nullptr;
  }
  bool get(const SQObject &key, SQObjectPtr &val) const {
    Node *n = find(key);
    if (!n) return false;
    val = n->val;
    return true;
  }
  // Sets an existing key only.
  bool set(const SQObject &key, const SQObject &val) {
    Node *n = find(key);
    if (!n) return false;
    n->val = val;
    return true;
  }
  void newSlot(const SQObject &key, const SQObject &val);
  bool remove(const SQObject &key);
  void clear();
  // Iteration: returns the position after the entry found at or after pos, or -1 at the end.
  SQInteger next(SQInteger pos, SQObjectPtr &key, SQObjectPtr &val) const;
  SQTable *clone(SQSharedState *ss) const;
  SQInteger countLive() const { return (SQInteger)_count; }

 private:
  Node *mainPosition(const SQObject &key) const;
#ifdef VELMORA_CHECKS
  bool chainsHold() const;  // the invariant of sqtable.cpp over every node
#endif
  void rehash();
  void allocNodes(SQUnsignedInteger n);
};

SQHash sq_hashkey(const SQObject &key);

#endif
