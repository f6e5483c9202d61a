// baseObject_test.cpp -- the base of the library's objects: destroying once, the weak references
// and the script object let go on deletion, memory on the second heap.
#include <gtest/gtest.h>
#include "host/entityApi.h"

namespace
{
struct Counted : BaseObject
{
  int destroyed = 0;
  void onDestroy() override { destroyed++; }
};
}

TEST(BaseObject, DestroyQueuesOnceAndNotifiesOnce)
{
  Counted *o = new Counted;
  EXPECT_STREQ(o->getClassName(), "BaseObject");
  EXPECT_EQ(o->query(7), 0);
  o->destroy();
  o->destroy();
  EXPECT_EQ(o->flags, uint32_t(BaseObject::OBJECT_DESTROYED));
  EXPECT_EQ(o->destroyed, 1);
  ASSERT_EQ(deleted_entitys.size(), 1);
  EXPECT_EQ(deleted_entitys[0], o);
  deleted_entitys.clear();
  delete o;
}

TEST(BaseObject, LivesOnTheSecondHeapAligned)
{
  Counted *o = new Counted;
  EXPECT_EQ(uintptr_t(o) % 16, 0u);
  delete o; // through dlfree: a block the runtime heap never gave would crash the sanitizer tree
}

TEST(BaseObject, WeakReferencesReadNullAfterDeletion)
{
  struct Case
  {
    const char *what;
    int last_link; // where the last node points: 0 the head, 1 the second node, -1 nowhere
  } cases[] = {{"a ring", 0}, {"a ring closed on its middle", 1}, {"a chain", -1}};
  for (const Case &c : cases)
  {
    Counted *o = new Counted;
    WeakRefNode nodes[3], outside = {o, nullptr, nullptr};
    for (int i = 0; i < 3; i++)
      nodes[i] = {o, &nodes[(i + 2) % 3], i < 2 ? &nodes[i + 1] : nullptr};
    nodes[2].next = c.last_link < 0 ? nullptr : &nodes[c.last_link];
    o->weakRefHead = &nodes[0];
    delete o;
    for (const WeakRefNode &n : nodes)
    {
      EXPECT_EQ(n.target, nullptr) << c.what;
      EXPECT_EQ(n.prev, nullptr) << c.what;
      EXPECT_EQ(n.next, nullptr) << c.what;
    }
    EXPECT_EQ(outside.target, o) << c.what; // not in the ring: not the object's to touch
  }
}

TEST(BaseObject, DeletionReleasesTheScriptObject)
{
  HSQUIRRELVM vm = sqbind::open_vm(256);
  sq_newtable(vm);
  HSQOBJECT table;
  sq_getstackobj(vm, -1, &table);
  sq_addref(vm, &table);
  Counted *o = new Counted;
  ASSERT_TRUE(o->scriptObject.take(vm, -1));
  sq_pop(vm, 1);
  EXPECT_EQ(sq_getrefcount(vm, &table), 2u);
  delete o;
  EXPECT_EQ(sq_getrefcount(vm, &table), 1u);
  sq_release(vm, &table);
  sqbind::close_vm(vm);
}
