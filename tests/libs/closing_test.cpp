// closing_test.cpp -- the closing routine runs at most once, whoever ends the program from
// inside it (the error box cases run under Wine in win32_test).
#include <gtest/gtest.h>
#include "libs/inc/misc/baseHooks.h"
#include "libs/inc/misc/debug.h"
#include <stdio.h>

#ifndef _WIN32
namespace
{
int closings = 0;
void quit_again()
{
  fprintf(stderr, "closing %d\n", ++closings);
  quit_game(4);
}
void fatal_inside()
{
  fprintf(stderr, "closing %d\n", ++closings);
  fatal("inside the closing routine");
}
}

TEST(ClosingRoutine, QuitGameFromInsideEndsWithItsCode)
{
  EXPECT_EXIT(
      {
        base_hooks.closing_routine = quit_again;
        quit_game(3);
      },
      testing::ExitedWithCode(4), "^closing 1\n$");
}

TEST(ClosingRoutine, FatalFromInsideEndsAt100WithoutClosingAgain)
{
  EXPECT_EXIT(
      {
        base_hooks.closing_routine = fatal_inside;
        quit_game(3);
      },
      testing::ExitedWithCode(100), "^closing 1\n\n\ninside the closing routine\n$");
}
#endif
