// front_test.cpp -- preprocessor, messages and constant table of the compiler
#include "shader_util.h"
#include <gtest/gtest.h>
TEST(HlslFront, Placeholder) {}
