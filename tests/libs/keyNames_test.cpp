// keyNames_test.cpp -- the key-name table.
#include <gtest/gtest.h>
#include "libs/inc/misc/input.h"

TEST(KeyNames, Names)
{
  // Samples both ends of the letter and function-key runs, unnamed codes beside named ones, and
  // codes outside 0 to 255, which must yield "?" as well.
  struct Case
  {
    int key;
    const char *name;
  } cases[] = {
      {0x01, "Left Mouse Button"}, {0x03, "?"},          {0x04, "Middle Mouse Button"}, {0x0D, "Enter"},
      {0x14, "Caps Lock"},         {0x28, "Down Arrow"}, {0x30, "0"},                   {0x41, "A"},
      {0x5A, "Z"},                 {0x5D, "Application"}, {0x69, "NumPad 9"},            {0x6C, "?"},
      {0x6F, "Divide"},            {0x7B, "F12"},        {0x7C, "?"},                   {0x91, "Scroll Lock"},
      {0xC0, "Grave"},             {0xDE, "Apostrophe"}, {0xDF, "?"},                   {0, "?"},
      {255, "?"},                  {256, "?"},           {300, "?"},                    {-1, "?"},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(getKeyName(c.key), c.name) << c.key;
}

TEST(KeyNames, HundredAndTwoNamed)
{
  int named = 0;
  // Each comparison adds 0 or 1. The total catches a name gained or lost at a code the sample
  // above does not cover.
  for (int k = 0; k < 256; k++)
    named += strcmp(getKeyName(k), "?") != 0;
  EXPECT_EQ(named, 102);
}
