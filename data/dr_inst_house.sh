// dr_inst_house.sh -- instanced objects: house tiles into the G-buffer at high quality (inst.h).
#define INST_LAYOUT 1
#define INST_HIGH 1
#include "inst.h"
