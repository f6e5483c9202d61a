// config_win32.cpp -- registry values of the settings key and the settings record.
#include "libs/inc/misc/config.h"
#include <windows.h>
#include <stdio.h>
#include <string.h>

// Keeps settings as values of one per-user registry key. The typed setters and getters go through
// one writer and one reader, which open and close the key on every call, so no handle outlives a
// call. The settings record sits on top of them: four switches packed into one integer, the shadow
// level as a second integer, and the quality as a word.
const char config_key[] = "Korvath Games\\Velmora";

static const char *const quality_names[] = {"low", "high"};

static void config_key_path(char (&path)[256]) { snprintf(path, sizeof(path), "SOFTWARE\\%s", config_key); }

static bool write_config_value(const char *name, DWORD type, const void *data, DWORD size)
{
  char path[256];
  config_key_path(path);
  HKEY key;
  // Creation is tried only after a plain open fails, so the first write makes the key.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_WRITE, &key) != ERROR_SUCCESS &&
      RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, const_cast<char *>("Key"), REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  LONG r = RegSetValueExA(key, name, 0, type, static_cast<const BYTE *>(data), size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS; // a refused write is a failure, not a silent success
}

static bool read_config_value(const char *name, DWORD type, void *data, DWORD &size)
{
  char path[256];
  config_key_path(path);
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD stored_type = REG_NONE;
  // size goes in as the room in data and comes out as the stored length. The type is compared only
  // after the bytes have arrived, so callers pass scratch storage rather than the caller's
  // variable.
  LONG r = RegQueryValueExA(key, name, nullptr, &stored_type, static_cast<BYTE *>(data), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && stored_type == type;
}

bool set_config_int(const char *name, int value)
{
  DWORD v = DWORD(value);
  return write_config_value(name, REG_DWORD, &v, sizeof(v));
}

bool set_config_str(const char *name, const char *text, int len)
{
  if (!text)
    text = "";
  // A negative len means measure the text; the terminator is not counted, so it is not stored.
  if (len < 0)
    len = int(strlen(text));
  return write_config_value(name, REG_SZ, text, DWORD(len));
}

bool get_config_int(const char *name, int &value)
{
  DWORD v = 0, size = sizeof(v);
  if (!read_config_value(name, REG_DWORD, &v, size) || size != sizeof(v))
    return false;
  value = int(v);
  return true;
}

bool get_config_str(const char *name, char *buf, int size)
{
  if (size <= 0)
    return false;
  // Read into a copy, so that a failure leaves the caller's text as it was. The stored text
  // has no terminator, but the system may add one: room for it, and it does not count.
  char tmp[1024];
  DWORD n = DWORD(size < int(sizeof(tmp)) ? size : int(sizeof(tmp)));
  if (!read_config_value(name, REG_SZ, tmp, n))
    return false;
  if (n > 0 && tmp[n - 1] == 0)
    n--;
  // With size 4, "low" fits beside its terminator, but the four letters of "high" are refused.
  if (n > DWORD(size - 1))
    return false;
  tmp[n] = 0;
  memcpy(buf, tmp, n + 1);
  return true;
}

void read_config_settings(ConfigSettings &s)
{
  int flags;
  if (get_config_int("flags", flags))
  {
    // Flags 12 (4 + 8) turns vsync and object_shadows on and the other two off.
    s.fullscreen = flags & 1;
    s.antialiasing = flags & 2;
    s.vsync = flags & 4;
    s.object_shadows = flags & 8;
  }
  int land;
  if (get_config_int("land_shadows", land))
    s.land_shadows = land < 0 ? 0 : land > 2 ? 2 : land; // it indexes quality tables
  char quality[32];
  // Case is ignored; an unknown word leaves gfx_quality as it was.
  if (get_config_str("gfx_quality", quality, sizeof(quality)))
    for (int i = 0; i < 2; i++)
      if (_stricmp(quality, quality_names[i]) == 0)
      {
        s.gfx_quality = i;
        break;
      }
}

bool write_config_settings(const ConfigSettings &s)
{
  int flags =
      (s.fullscreen ? 1 : 0) | (s.antialiasing ? 2 : 0) | (s.vsync ? 4 : 0) | (s.object_shadows ? 8 : 0);
  int quality = s.gfx_quality == 0 ? 0 : 1;
  bool ok = set_config_int("flags", flags);
  // The call stands before && so that an earlier failure does not skip this write.
  ok = set_config_int("land_shadows", s.land_shadows) && ok;
  ok = set_config_str("gfx_quality", quality_names[quality], -1) && ok;
  return ok;
}
