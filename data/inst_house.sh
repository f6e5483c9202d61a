// inst_house.sh -- instanced objects: house tiles, forward at low quality (inst.h).
#define INST_LAYOUT 1
#define INST_HIGH 0
#include "inst.h"
