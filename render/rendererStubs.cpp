// rendererStubs.cpp -- no-op stand-ins until the effects land.
#include "render/rendererStubs.h"
#include "render/commonFx.h"

void render_common_fx(float, float) {}
void init_common_fx() {}
