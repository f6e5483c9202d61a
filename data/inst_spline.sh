// inst_spline.sh -- instanced objects: spline records, forward at low quality (inst.h).
#define INST_LAYOUT 2
#define INST_HIGH 0
#include "inst.h"
