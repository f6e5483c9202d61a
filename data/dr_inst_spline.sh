// dr_inst_spline.sh -- instanced objects: spline records into the G-buffer at high quality (inst.h).
#define INST_LAYOUT 2
#define INST_HIGH 1
#include "inst.h"
