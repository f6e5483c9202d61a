// appSettings.cpp -- the settings' values before the host reads them at start.
#include "host/appSettings.h"

bool isFullscreen = false;
bool app_use_vsync = true;
bool use_ppaa = true;
bool use_obj_shadows = true;
int gfx_quality = 1;
const char *gfx_quality_name[3] = {"low", "high", nullptr};
int land_shadow_quality = 2;
bool use_postfx = true;
bool use_fog = true;
bool use_wireframe = false;
