// baseObject.cpp -- the base of the library's objects, their weak references, the object lists,
// and the class table through which a new build of the library takes the objects over.
#include "host/entityLib.h"

#define ENTITY_DEFINE_LIST(C) DynArray<C *> C##_list;
GAME_CLASSES(ENTITY_DEFINE_LIST)
#undef ENTITY_DEFINE_LIST

DynArray<BaseObject *> deleted_entitys;
void *entity_vtables[ENTITY_CLASS_COUNT];

namespace
{
// Every object of the 48 lists in their order, then the destroyed ones waiting to be deleted
// (their deletion runs library code too). An object held by several lists comes once per list.
template <class C, class F>
void visit_list(DynArray<C *> &list, F &f)
{
  for (int i = 0; i < list.size(); i++)
    f(reinterpret_cast<BaseObject *>(list[i]));
}
template <class F>
void for_each_library_object(F f)
{
#define ENTITY_VISIT_LIST(C) visit_list(C##_list, f);
  GAME_CLASSES(ENTITY_VISIT_LIST)
#undef ENTITY_VISIT_LIST
  visit_list(deleted_entitys, f);
}

void *table_pointer(BaseObject *o)
{
  void *vtable;
  memcpy(&vtable, (void *)o, sizeof(vtable));
  return vtable;
}
}

int find_entity_class_index(void *vtable)
{
  for (int i = 1; i < ENTITY_CLASS_COUNT; i++)
    if (vtable && entity_vtables[i] == vtable)
      return i;
  fatal("cannot find object vtable");
}

void move_objects_to_class_table(void *const *table)
{
  for_each_library_object([&](BaseObject *o) {
    if (o->flags & BaseObject::OBJECT_BINDER_MARK)
      return;
    o->flags |= BaseObject::OBJECT_BINDER_MARK;
    void *vtable = table[find_entity_class_index(table_pointer(o))];
    memcpy((void *)o, &vtable, sizeof(vtable));
  });
  for_each_library_object([](BaseObject *o) { o->flags &= ~uint32_t(BaseObject::OBJECT_BINDER_MARK); });
  memcpy(entity_vtables, table, sizeof(entity_vtables));
}

BaseObject::BaseObject() : flags(0) {}

BaseObject::~BaseObject()
{
  scriptObject.release();
  // Every node gets all three words cleared; a cleared node's null link ends the walk, so even
  // a ring that does not come back to its head is walked once.
  WeakRefNode *head = weakRefHead;
  for (WeakRefNode *node = head; node;)
  {
    WeakRefNode *next = node->next;
    node->target = nullptr;
    node->prev = nullptr;
    node->next = nullptr;
    node = next == head ? nullptr : next;
  }
  weakRefHead = nullptr;
}

void BaseObject::destroy()
{
  if (flags != 0)
    return;
  flags = OBJECT_DESTROYED;
  deleted_entitys.append(this);
  onDestroy();
}

void BaseObject::onDestroy() {}

int BaseObject::query(int) { return 0; }

const char *BaseObject::getClassName() { return "BaseObject"; }
