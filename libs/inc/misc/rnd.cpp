// rnd.cpp -- the state of the shared generator.
#include "libs/inc/misc/rnd.h"

uint64_t game_rnd_seed = 0;
