// dr_inst.sh -- instanced objects: simple and morph records into the G-buffer at high quality (inst.h).
#define INST_LAYOUT 0
#define INST_HIGH 1
#include "inst.h"
