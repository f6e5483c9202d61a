// checks_test.cpp -- the engine's invariant checks stop the program on a broken invariant; they
// are compiled in only in the sanitizer and fuzz trees.
#include <gtest/gtest.h>
#include "tests/deps/squirrel/sqtest.h"
#include "deps/squirrel/src/sqvm.h"

#ifdef VELMORA_CHECKS
// Keys 0 and 4 share the main position of a four-node table; cutting the chain from 0 to 4
// leaves 4 unreachable, which the next rehash reports.
static void insert_after_cutting_a_chain() {
  TestVM vm;
  SQObjectPtr t(OT_TABLE, SQTable::create(vm.v->_ss, 4));
  SQTable *table = _table(t);
  table->newSlot(SQObjectPtr(0), SQObjectPtr(true));
  table->newSlot(SQObjectPtr(4), SQObjectPtr(true));
  table->find(SQObjectPtr(0))->next = nullptr;
  for (SQInteger k = 1; k < 8; k++) table->newSlot(SQObjectPtr(k * 8 + 1), SQObjectPtr(true));
}

TEST(SquirrelChecks, BrokenTableChainStopsTheProgram) {
  EXPECT_DEATH(insert_after_cutting_a_chain(), "sqtable\\.cpp\\([0-9]+\\): failed ASSERT\\(chainsHold\\(\\)\\)");
}
#else
TEST(SquirrelChecks, BrokenTableChainStopsTheProgram) { GTEST_SKIP() << "checks are compiled in the sanitizer tree"; }
#endif
