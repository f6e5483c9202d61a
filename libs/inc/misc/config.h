// config.h -- settings shared by the launcher and the game program, kept in the registry.
#pragma once
#include "libs/inc/misc/gameApi.h"

// Under HKEY_CURRENT_USER\SOFTWARE.
extern const char config_key[];

// Each false when the registry refuses the value (no key, no value, wrong type, too large);
// a failed read leaves the caller's variable untouched.
GAME_API bool set_config_int(const char *name, int value);
GAME_API bool set_config_str(const char *name, const char *text, int len);
GAME_API bool get_config_int(const char *name, int &value);
GAME_API bool get_config_str(const char *name, char *buf, int size);

// The settings record; a missing or unreadable value keeps what the caller put in.
struct ConfigSettings
{
  bool fullscreen = false;
  bool antialiasing = false;
  bool vsync = true;
  bool object_shadows = true;
  int land_shadows = 2; // 0..2
  int gfx_quality = 1;  // 0 "low", 1 "high"
};

// The reading rules both programs apply ("land_shadows" is clamped to 0..2).
void read_config_settings(ConfigSettings &s);
// Writes all three values; false when any write fails.
bool write_config_settings(const ConfigSettings &s);
