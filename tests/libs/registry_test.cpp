// registry_test.cpp -- settings values in the registry. Each test redirects HKEY_CURRENT_USER
// of this process into a key of its own, so parallel tests and the real settings never meet.
#include <gtest/gtest.h>
#include "libs/inc/misc/config.h"
#include <windows.h>
#include <string>

namespace
{
// Plants raw registry values and checks what the config functions make of them, and checks their
// own writes the same way. SetUp creates a scratch key, redirects HKEY_CURRENT_USER to it and
// builds settings_path, which is resolved inside the scratch key from then on. store and its two
// short forms write values there with any type, past the config functions. TearDown lifts the
// redirect and deletes the scratch tree, so the next test starts with no settings.
struct Registry : testing::Test
{
  HKEY root = nullptr;
  char root_path[128];
  char settings_path[256];

  void SetUp() override
  {
    // Tests in the same process share this path, so each relies on the TearDown before it to have
    // removed the tree.
    snprintf(root_path, sizeof(root_path), "Software\\VelmoraTests\\registry_%lu", GetCurrentProcessId());
    // The key must be created before the redirect, while HKEY_CURRENT_USER still means the user's
    // real hive.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, root_path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &root, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, root), ERROR_SUCCESS);
    snprintf(settings_path, sizeof(settings_path), "SOFTWARE\\%s", config_key);
  }

  void TearDown() override
  {
    // The redirect has to go first: root_path is relative to the real hive, and under the redirect
    // the delete below would look for it inside the scratch key.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    // root is still null when SetUp failed to create the key, and then there is nothing to close
    // or delete.
    if (root)
    {
      RegCloseKey(root);
      RegDeleteTreeA(HKEY_CURRENT_USER, root_path);
    }
  }

  // Stores a value as the launcher would not: any type, any bytes.
  void store(const char *name, DWORD type, const void *data, DWORD size)
  {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, settings_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE *>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // strlen leaves the terminator out of the stored bytes, so a reader has to add its own.
  void store_text(const char *name, const char *text) { store(name, REG_SZ, text, DWORD(strlen(text))); }
  void store_int(const char *name, DWORD v) { store(name, REG_DWORD, &v, sizeof(v)); }
};

void expect_defaults(const ConfigSettings &s)
{
  EXPECT_FALSE(s.fullscreen);
  EXPECT_FALSE(s.antialiasing);
  EXPECT_TRUE(s.vsync);
  EXPECT_TRUE(s.object_shadows);
  EXPECT_EQ(s.land_shadows, 2);
  EXPECT_EQ(s.gfx_quality, 1);
}
}

TEST_F(Registry, MissingKeyKeepsDefaults)
{
  ConfigSettings s;
  read_config_settings(s);
  expect_defaults(s);
  // A value that is no default shows that a failed read leaves the caller's variable alone.
  int v = 77;
  EXPECT_FALSE(get_config_int("flags", v));
  EXPECT_EQ(v, 77);
  char text[8] = "keep";
  EXPECT_FALSE(get_config_str("gfx_quality", text, sizeof(text)));
  EXPECT_STREQ(text, "keep");
}

TEST_F(Registry, WriteCreatesKeyAndStoresTextWithoutTerminator)
{
  // A length of -1 takes the text up to its terminator.
  ASSERT_TRUE(set_config_str("gfx_quality", "high", -1));
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, settings_path, 0, KEY_READ, &key), ERROR_SUCCESS);
  char raw[16] = {};
  DWORD type = 0, size = sizeof(raw);
  EXPECT_EQ(RegQueryValueExA(key, "gfx_quality", nullptr, &type, reinterpret_cast<BYTE *>(raw), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(std::string(raw, 4), "high");

  char text[32];
  ASSERT_TRUE(get_config_str("gfx_quality", text, sizeof(text)));
  EXPECT_STREQ(text, "high");
  // Only the first 3 characters of "lowest" are stored, so it reads back as "low".
  ASSERT_TRUE(set_config_str("gfx_quality", "lowest", 3)); // an explicit length
  ASSERT_TRUE(get_config_str("gfx_quality", text, sizeof(text)));
  EXPECT_STREQ(text, "low");

  // The registry holds an unsigned DWORD; the negative number must survive the trip through it.
  ASSERT_TRUE(set_config_int("land_shadows", -5));
  int v = 0;
  ASSERT_TRUE(get_config_int("land_shadows", v));
  EXPECT_EQ(v, -5);
}

TEST_F(Registry, WrongTypeOrSizeIsNotRead)
{
  store_text("flags", "15");
  int v = 9;
  EXPECT_FALSE(get_config_int("flags", v));
  EXPECT_EQ(v, 9);
  store_int("gfx_quality", 0);
  char text[8] = "keep";
  EXPECT_FALSE(get_config_str("gfx_quality", text, sizeof(text)));
  EXPECT_STREQ(text, "keep");
  // The value 3 would fit an int, so the refusal comes from the 8-byte type and not from the
  // number.
  uint64_t wide = 3;
  store("land_shadows", REG_QWORD, &wide, sizeof(wide));
  EXPECT_FALSE(get_config_int("land_shadows", v));
  // "high" needs 5 bytes with its terminator: a buffer of 4 does not fit it.
  store_text("gfx_quality", "high");
  EXPECT_FALSE(get_config_str("gfx_quality", text, 4));
  EXPECT_STREQ(text, "keep");
  EXPECT_TRUE(get_config_str("gfx_quality", text, 5));
  EXPECT_STREQ(text, "high");
}

TEST_F(Registry, FlagsAsTextKeepFlagDefaultsButReadTheRest)
{
  store_text("flags", "15");
  // This and the quality below differ from their defaults of 2 and 1, which proves they are still
  // read after the flags were refused.
  store_int("land_shadows", 1);
  store_text("gfx_quality", "LOW");
  ConfigSettings s;
  read_config_settings(s);
  EXPECT_FALSE(s.fullscreen);
  EXPECT_FALSE(s.antialiasing);
  EXPECT_TRUE(s.vsync);
  EXPECT_TRUE(s.object_shadows);
  EXPECT_EQ(s.land_shadows, 1);
  EXPECT_EQ(s.gfx_quality, 0);
}

TEST_F(Registry, FlagBits)
{
  // Bit 1 is fullscreen, 2 antialiasing, 4 vsync and 8 object shadows; the higher bits in 0xF0
  // have no effect. A stored value replaces all four settings, so 0 also turns off vsync and
  // object shadows, which are on by default.
  struct Case
  {
    DWORD flags;
    bool fullscreen, antialiasing, vsync, object_shadows;
  } cases[] = {
      {0x0, false, false, false, false}, {0x1, true, false, false, false}, {0x2, false, true, false, false},
      {0x4, false, false, true, false},  {0x8, false, false, false, true}, {0xF0, false, false, false, false},
  };
  for (const Case &c : cases)
  {
    store_int("flags", c.flags);
    ConfigSettings s;
    read_config_settings(s);
    EXPECT_EQ(s.fullscreen, c.fullscreen) << c.flags;
    EXPECT_EQ(s.antialiasing, c.antialiasing) << c.flags;
    EXPECT_EQ(s.vsync, c.vsync) << c.flags;
    EXPECT_EQ(s.object_shadows, c.object_shadows) << c.flags;
  }
}

TEST_F(Registry, QualityNamesIgnoreCaseAndOthersKeepTheCurrentValue)
{
  // "medium" appears with both current values to show that an unknown name keeps whichever is set,
  // and "lowx" shows that the whole word must match, not just its start.
  struct Case
  {
    const char *text;
    int current, quality;
  } cases[] = {
      {"LOW", 1, 0}, {"low", 1, 0}, {"High", 0, 1}, {"medium", 1, 1}, {"medium", 0, 0}, {"lowx", 1, 1}, {"", 0, 0},
  };
  for (const Case &c : cases)
  {
    store_text("gfx_quality", c.text);
    ConfigSettings s;
    // The current value must be set before the read, since an unknown name leaves it as it is.
    s.gfx_quality = c.current;
    read_config_settings(s);
    EXPECT_EQ(s.gfx_quality, c.quality) << c.text;
  }
}

TEST_F(Registry, LandShadowsAreClamped)
{
  const int cases[][2] = {{7, 2}, {3, 2}, {-3, 0}, {0, 0}, {1, 1}, {2, 2}};
  for (const auto &c : cases)
  {
    // -3 is stored as 0xFFFFFFFD, comes back from get_config_int as -3, and only
    // read_config_settings brings it up to 0; in the same way 7 comes down to 2.
    store_int("land_shadows", DWORD(c[0]));
    int raw = 0;
    ASSERT_TRUE(get_config_int("land_shadows", raw)); // the value itself is passed on unchanged
    EXPECT_EQ(raw, c[0]);
    ConfigSettings s;
    read_config_settings(s);
    EXPECT_EQ(s.land_shadows, c[1]) << c[0];
  }
}

TEST_F(Registry, SettingsRoundTrip)
{
  // Antialiasing and object_shadows keep their defaults, off and on, so the round trip covers both
  // changed and untouched flags.
  ConfigSettings out;
  out.fullscreen = true;
  out.vsync = false;
  out.land_shadows = 0;
  out.gfx_quality = 0;
  ASSERT_TRUE(write_config_settings(out));
  int flags = 0;
  ASSERT_TRUE(get_config_int("flags", flags));
  // Fullscreen gives 1 and the default object shadows 8; vsync was switched off, so its 4 is
  // missing and the sum is 9.
  EXPECT_EQ(flags, 1 | 8);
  ConfigSettings in;
  read_config_settings(in);
  EXPECT_TRUE(in.fullscreen);
  EXPECT_FALSE(in.antialiasing);
  EXPECT_FALSE(in.vsync);
  EXPECT_TRUE(in.object_shadows);
  EXPECT_EQ(in.land_shadows, 0);
  EXPECT_EQ(in.gfx_quality, 0);
}

TEST_F(Registry, RefusedWriteReportsFailure)
{
  // The key opens, but no value may have a name this long.
  ASSERT_TRUE(set_config_int("flags", 1));
  // Windows limits a value name to 16383 characters, so 20000 is refused although the key itself
  // is fine.
  std::string name(20000, 'n');
  EXPECT_FALSE(set_config_int(name.c_str(), 1));
  EXPECT_FALSE(set_config_str(name.c_str(), "high", -1));
}
