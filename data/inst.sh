// inst.sh -- instanced objects: simple and morph records, forward at low quality (inst.h).
#define INST_LAYOUT 0
#define INST_HIGH 0
#include "inst.h"
