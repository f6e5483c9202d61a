// sound_test.cpp -- the sound layer over the audio library's core, mixed by hand into its
// recording output: events, tracked 3D sounds and their wrap, stream loading and looping, the
// sound script's bindings, failure text, reload, and the game's own sound script.
#include "host/sound.h"
#include "host/soundHooks.h"
#include "host/soundScript.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/rnd.h"
#include "tests/deps/bass/waveFile.h"
#include "tests/libs/squirrel/tempFiles.h"
#include "deps/bass/src/record.h"
#include <bass.h>
#include <gtest/gtest.h>
#include <chrono>
#include <string.h>
#include <thread>

namespace
{
std::vector<std::string> errors, visual_lines;
}

// The error bar, as the sound layer reaches it: every text in order, "<clear>" for a clear.
void set_error_message(const char *text) { errors.push_back(text && *text ? text : "<clear>"); }
// Appended text is dropped, so errors holds only whole messages and clears.
void append_error_message(const char *, int) {}

namespace
{
// Read by the camera_prev_pos hook, a lambda without captures, which is why it can't be a member
// of the fixture.
vec4f camera = make4(0, 0, 0, 1);

// Gives every event name the same function body, so that a script meant to be sound raises no "no
// sound for event" warning.
std::string all_events(const std::string &body)
{
  std::string s = "events <- {\n";
  for (const char *name : sound_event_name)
    s += std::string("  ") + name + " = " + body + "\n";
  return s + "}\n";
}

// A vector lets EXPECT_EQ compare all four components at once and print them. The unaligned store
// is needed because f has only the alignment of a float.
std::vector<float> xyzw(vec4f v)
{
  float f[4];
  _mm_storeu_ps(f, v);
  return {f[0], f[1], f[2], f[3]};
}

struct SoundTest : testing::Test
{
  TempFolder folder;
  // Receives sizeof app_path bytes, so it must be at least as large as app_path.
  char saved_app_path[260];

  void SetUp() override
  {
    memcpy(saved_app_path, app_path, sizeof app_path);
    snprintf(app_path, sizeof app_path, "%s/", folder.dir.c_str());
    errors.clear();
    visual_lines.clear();
    camera = make4(0, 0, 0, 1);
    sound_hooks.visual_log = [](const char *t) { visual_lines.push_back(t); };
    sound_hooks.camera_prev_pos = [] { return camera; };
    // Recording is switched on before init_sound, so that the layer comes up on the recorded
    // output.
    bass_record_output(true);
    ASSERT_TRUE(init_sound(true));
  }
  // Also runs when the assertion in SetUp fails. The script is closed while the sound layer is
  // still up, and the globals are put back last for the tests that follow.
  void TearDown() override
  {
    close_sound_script();
    // Some tests close the layer themselves.
    if (is_sound_up())
      close_sound();
    bass_record_output(false);
    sound_hooks = sound_default_hooks();
    memcpy(app_path, saved_app_path, sizeof app_path);
  }
  std::string file(const std::string &name, const Bytes &bytes, long long time = 0)
  {
    return folder.write(name, std::string(bytes.begin(), bytes.end()), time);
  }
  // The file time is given by hand because reload_sound_script goes by it: a rewrite within one
  // test needs a larger number to count as a change.
  void script(const std::string &text, long long time = 1000000)
  {
    folder.write("test.nut", text, time);
  }
};
}

// The script counts its own calls and returns the count. Had 31 or -1 reached a function, the
// answers for ids 0 and 30 would be higher than 1 and 2.
TEST_F(SoundTest, EventIdsOutsideTheTableGiveNoChannelWithoutCallingTheScript)
{
  script("calls <- 0\n" + all_events("function() { return ++::calls }"));
  init_sound_script("test.nut");
  EXPECT_EQ(get_sound_event_channel(31), 0u);
  EXPECT_EQ(get_sound_event_channel(-1), 0u);
  EXPECT_EQ(get_sound_event_channel(0), 1u);
  EXPECT_EQ(get_sound_event_channel(30), 2u) << "31 and -1 called nothing";
  EXPECT_TRUE(errors.empty());
}

TEST_F(SoundTest, EventLoggingWritesTheLogAndTheVisualLog)
{
  script(all_events("function() { return 0 }"));
  init_sound_script("test.nut");
  sound_event_logging = true;
  testing::internal::CaptureStdout();
  get_sound_event_channel(23);
  // The switch is global, so it goes off again before the test ends.
  sound_event_logging = false;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "sound event 'land_moving'\n");
  EXPECT_EQ(visual_lines, std::vector<std::string>{"sound event 'land_moving'"});
}

// Covers two degrees of a faulty script: a missing function costs a log warning and silences that
// event alone, while a missing table is an error for the error bar and silences all ids.
TEST_F(SoundTest, MissingFunctionsAndAMissingTableLeaveEventsSilent)
{
  script("events <- { use_portal = function() { return 5 } }\n");
  testing::internal::CaptureStdout();
  init_sound_script("test.nut");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("warning: no sound for event 'enter_world'\n"), std::string::npos);
  EXPECT_EQ(log.find("'use_portal'"), std::string::npos);
  EXPECT_EQ(play_sound_event(1), 0u);
  EXPECT_EQ(get_sound_event_channel(0), 5u);
  close_sound_script();

  script("x <- 1\n", 2000000);
  testing::internal::CaptureStdout();
  init_sound_script("test.nut");
  log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("getGlobal 'events' failed"), std::string::npos);
  ASSERT_EQ(errors.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(errors[0].rfind("Error in sound script:\n", 0), 0u) << errors[0];
  for (int id = 0; id < SOUND_EVENTS; id++)
    EXPECT_EQ(get_sound_event_channel(id), 0u) << id;
}

// Both failures come in one message after the script has run, one name per line, spelled as the
// script gave it and without app_path in front.
TEST_F(SoundTest, TwoFailedLoadsGiveTheExactText)
{
  script("load_sample(\"sound/missing_a.wav\", 1, SNDF_3D)\n"
         "load_music(\"missing b.wav\", 0.0)\n" +
         all_events("function() { return 0 }"));
  init_sound_script("test.nut");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Error in sound script:\nCan't load sound files:\nsound/missing_a.wav\nmissing b.wav\n");
}

TEST_F(SoundTest, FailedLoadsAreNotRaisedWhileTheSoundLayerIsDown)
{
  close_sound();
  script("load_sample(\"missing_a.wav\", 1, 0)\nload_music(\"missing_b.wav\", 0.0)\n" + all_events("function() { return 0 }"));
  init_sound_script("test.nut");
  // The streamed errors[0] is evaluated only when the expectation fails, and then the vector has
  // an entry.
  EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST_F(SoundTest, BadFilesFailTheirLoadsWithTheirLogText)
{
  // 100 mono samples of 16 bits are 200 bytes, and with the 44 byte header the file has 244. An
  // offset of good.size() therefore points just past the last byte.
  Bytes good = dc16(100, 100);
  Bytes truncated(good.begin(), good.end() - 10);
  Bytes claims_more = good;
  claims_more[41] = 0x7F; // the data chunk claims 2 GB
  std::string ok = file("ok.wav", good), cut = file("cut.wav", truncated), big = file("big.wav", claims_more),
              text = file("text.wav", {'h', 'e', 'l', 'l', 'o'}), none = folder.path("none.wav");
  // The flag stream chooses the loader. Streams tell apart a missing file, a bad range and bad
  // content in the log, while samples report one text for all their cases here.
  struct Case
  {
    const char *name;
    bool stream;
    std::string path;
    int offset, size;
    std::string log;
  } cases[] = {
      {"no file", true, none, 0, 0, "failed to open stream file '" + none + "'"},
      {"offset at the end", true, ok, int(good.size()), 0, "invalid offset 244 for '" + ok + "'"},
      {"size beyond the end", true, ok, 0, 100000, "error reading stream file '" + ok + "'"},
      {"truncated stream", true, cut, 0, 0, "error creating stream from '" + cut + "'"},
      {"data chunk beyond the file", true, big, 0, 0, "error creating stream from '" + big + "'"},
      {"not a sound", true, text, 0, 0, "error creating stream from '" + text + "'"},
      {"truncated sample", false, cut, 0, 0, "error loading sample from '" + cut + "'"},
      {"sample chunk beyond the file", false, big, 0, 0, "error loading sample from '" + big + "'"},
      {"no sample file", false, none, 0, 0, "error loading sample from '" + none + "'"},
  };
  for (const Case &c : cases)
  {
    // Captured anew for each case, so the comparison also proves that a failure logs exactly one
    // line.
    testing::internal::CaptureStdout();
    unsigned h = c.stream ? load_sound_stream(c.path.c_str(), -1, 0, c.offset, c.size)
                          : load_sound_sample(c.path.c_str(), 1, 0, 1, c.offset, c.size);
    EXPECT_EQ(h, 0u) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log + "\n") << c.name;
  }
  // The same file loads with offset and size 0, so its two failures above come from the range
  // asked for and not from its content.
  EXPECT_NE(load_sound_stream(ok.c_str(), -1, 0, 0, 0), 0u);
}

// Event functions may return any integer, and it comes back as the channel unchanged, which lets
// the test read the random numbers. Both runs must start from game_rnd_seed again, so
// init_sound_script has to seed the generator each time.
TEST_F(SoundTest, GameRndGivesTheSameSequenceForTheSameSeed)
{
  script(all_events("function() { return game_rnd() }"));
  game_rnd_seed = 12345;
  uint64_t state = 12345;
  std::vector<unsigned> want, first, second;
  // The mask clears the top bit, leaving numbers from 0 to 2147483647.
  for (int i = 0; i < 4; i++)
    want.push_back(lcg_next(state) & 0x7FFFFFFF);
  for (std::vector<unsigned> *run : {&first, &second})
  {
    init_sound_script("test.nut");
    for (int i = 0; i < 4; i++)
      run->push_back(get_sound_event_channel(0));
    close_sound_script();
  }
  EXPECT_EQ(first, want);
  EXPECT_EQ(second, want);
  game_rnd_seed = 0;
}

// The world repeats every 256 units along x. With the camera at 5, a sound at 250 is 245 away but
// its copy at 250 - 256 = -6 only 11, so it is placed there. In the same way 300 becomes 44.
TEST_F(SoundTest, ThreeDEventsArePlacedOnTheWorldCopyNearTheCamera)
{
  file("beep.wav", dc16(44100, 1000));
  script("s <- load_sample(\"beep.wav\", 4, SNDF_3D | SNDF_LOOP)\n" + all_events("function() { return get_channel(s) }"));
  init_sound_script("test.nut");
  camera = make4(5, 0, 0, 1);
  unsigned ch = play_sound_event(3, make4(250, 3, -2, 1), make4(1, 0, 0, 0));
  ASSERT_NE(ch, 0u);
  EXPECT_TRUE(is_sound_playing(ch));
  vec4f p;
  ASSERT_TRUE(get_sound_3d_pos(ch, p));
  EXPECT_EQ(xyzw(p), (std::vector<float>{-6, 3, -2, 1}));
  update_3d_sound(ch, make4(300, 1, 0, 1), make4(0, 0, 0, 0));
  get_sound_3d_pos(ch, p);
  EXPECT_EQ(xyzw(p), (std::vector<float>{44, 1, 0, 1}));
  // This goes by the position passed in, as camera is still at 5. From 200, the sound at 44 is 156
  // away and its copy at 300 only 100, so it moves without a new update.
  refresh_3d_sounds(make4(200, 0, 0, 1)); // the listener went round the world
  get_sound_3d_pos(ch, p);
  EXPECT_EQ(xyzw(p), (std::vector<float>{300, 1, 0, 1}));
  update_3d_sound(0, make4(1, 1, 1, 1), make4(0, 0, 0, 0)); // nothing
}

TEST_F(SoundTest, AnEndedOneShotLeavesTheTrackedListAtTheNextRefresh)
{
  file("short.wav", dc16(100, 1000));
  file("long.wav", dc16(1000, 1000));
  script("a <- load_sample(\"short.wav\", 4, SNDF_3D)\nb <- load_sample(\"long.wav\", 4, SNDF_3D | SNDF_LOOP)\n"
         "events <- {\n  use_portal = function() { return get_channel(a) }\n  spell_loop = function() { return get_channel(b) }\n}\n");
  init_sound_script("test.nut");
  unsigned one_shot = play_sound_event(0, make4(1, 0, 0, 1), zero4());
  unsigned loop = play_sound_event(5, make4(1, 0, 0, 1), zero4());
  ASSERT_TRUE(one_shot && loop);
  refresh_3d_sounds(camera);
  EXPECT_EQ(tracked_3d_sound_count(), 2);
  // 300 frames outlast the 100 of the one-shot, while the looped sound plays on. The list learns
  // of the end only in refresh_3d_sounds.
  bass_record_step(300);
  refresh_3d_sounds(camera);
  EXPECT_EQ(tracked_3d_sound_count(), 1);
  stop_all_3d_sounds();
  EXPECT_EQ(tracked_3d_sound_count(), 0);
  // The list empties at once but the sound still fades: 10 ms are 441 frames, well within this
  // step.
  bass_record_step(1000);
  EXPECT_FALSE(is_sound_playing(loop)) << "faded out in 10 ms";
}

// A stream is its own channel, so each play returns the same handle. Adding it again every time
// would let the list grow with each play.
TEST_F(SoundTest, RepeatedPlaysOfOneStreamChannelAreTrackedOnce)
{
  std::string path = file("loop.wav", dc16(1000, 1000));
  unsigned stream = load_sound_stream(path.c_str(), 0, SNDF_3D, 0, 0);
  ASSERT_NE(stream, 0u);
  script("events <- { meteor_missile = function() { return " + std::to_string(stream) + " } }\n");
  init_sound_script("test.nut");
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(play_sound_event(15, make4(float(i), 0, 0, 1), zero4()), stream);
  EXPECT_EQ(tracked_3d_sound_count(), 1);
  // Comes before the free, so that the tracked list no longer holds the handle when it dies.
  stop_all_3d_sounds();
  free_sound_stream(stream);
}

// A loop time of 0 goes back to the start, a negative one stops at the end, and a positive one is
// the second to go on from.
TEST_F(SoundTest, StreamLoopPositions)
{
  std::vector<int16_t> s = ramp16(100);
  std::string path = file("ramp.wav", wave16(1, 44100, s));
  struct Case
  {
    float loop_sec;
    size_t restart; // frame the stream goes on from, or 100 when it stops
  } cases[] = {{0, 0}, {-1, 100}, {40.0f / 44100, 40}};
  for (const Case &c : cases)
  {
    // Empties the recording, so that index 0 is the first frame of this case.
    bass_record_clear();
    unsigned h = load_sound_stream(path.c_str(), c.loop_sec, 0, 0, 0);
    play_sound(h, false);
    bass_record_step(250);
    for (size_t i = 0; i < 250; i++)
    {
      // With restart 40 the stretch from 40 to 99 repeats every 60 frames: frame 120 plays s[40 +
      // 20 % 60] = s[60], and frame 160 is back at s[40]. The recording holds two values per
      // frame, hence the 2 * i below.
      int want = i < 100 ? s[i] : c.restart == 100 ? 0 : s[c.restart + (i - 100) % (100 - c.restart)];
      ASSERT_EQ(bass_recording()[2 * i], want) << "loop " << c.loop_sec << " frame " << i;
    }
    EXPECT_EQ(is_sound_playing(h), c.restart != 100);
    free_sound_stream(h);
  }
}

TEST_F(SoundTest, RelativePositionAndVolumeSteps)
{
  std::string path = file("second.wav", dc16(44100, 16384));
  unsigned h = load_sound_stream(path.c_str(), -1, 0, 0, 0);
  ASSERT_TRUE(set_relative_sound_pos(h, 0.5f));
  // Half of 44100 frames is 22050, at 4 bytes for each mono float sample.
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 22050u * 4) << "float samples";
  play_sound(h, false);
  ASSERT_TRUE(slide_sound_volume(h, 0.5f, 0));
  bass_record_step(10);
  // Half of 16384, already reached in the first frame.
  EXPECT_EQ(bass_recording()[0], 8192) << "ms <= 0 sets at once";
  ASSERT_TRUE(fade_out_and_stop_sound(h, 0));
  EXPECT_FALSE(is_sound_playing(h));
  EXPECT_FALSE(play_sound(0, true));
  EXPECT_FALSE(fade_out_and_stop_sound(0, 50));
}

TEST_F(SoundTest, AReloadFreesTheOldSoundsBeforeTheNewScriptRuns)
{
  file("a.wav", dc16(1000, 1000));
  script("s <- load_sample(\"a.wav\", 1, 0)\nm <- load_music(\"a.wav\", 0.0)\nevents <- {\n"
         "  use_portal = function() { return s }\n  enter_world = function() { return m }\n}\n",
         1000000);
  init_sound_script("test.nut");
  unsigned old_sample = get_sound_event_channel(0), old_stream = get_sound_event_channel(1);
  ASSERT_TRUE(old_sample && old_stream);
  EXPECT_EQ(loaded_sound_sample_count(), 1);
  EXPECT_EQ(loaded_sound_stream_count(), 1);
  reload_sound_script();
  // The file time is unchanged, so this reload must not even clear the error bar.
  EXPECT_TRUE(errors.empty()) << "nothing changed, nothing reloaded: " << errors[0];

  // The new script asks for a channel of the old sample while it runs.
  script("r <- get_channel(" + std::to_string(old_sample) + ")\nevents <- { use_portal = function() { return r } }\n", 2000000);
  reload_sound_script();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "<clear>");
  EXPECT_EQ(get_sound_event_channel(0), 0u) << "the old sample was gone before the new script ran";
  EXPECT_EQ(loaded_sound_sample_count(), 0);
  EXPECT_EQ(loaded_sound_stream_count(), 0);
  // Called only to set the error code: the return value is the same for a stopped channel and a
  // dead handle, and the code tells them apart.
  BASS_ChannelIsActive(old_stream);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

// Squirrel counts references, and a table that holds itself never gets to zero, so only a garbage
// collection frees it. The "in" test guards the first run, where reading the absent prev would
// raise an error.
TEST_F(SoundTest, AReloadCollectsTheOldRunsCycles)
{
  // Each run leaves a table that holds itself, and a weak reference to it in the root table
  // (read through, it is the table or null), which the next run reads before it makes its own.
  std::string text = "old_alive <- (\"prev\" in getroottable()) && prev != null\n"
                     "local t = {}\nt.me <- t\nprev <- t.weakref()\n"
                     "events <- { use_portal = function() { return old_alive ? 1 : 0 } }\n";
  script(text, 1000000);
  init_sound_script("test.nut");
  script(text, 2000000);
  reload_sound_script();
  script(text, 3000000);
  reload_sound_script();
  EXPECT_TRUE(errors.empty() || errors.back() == "<clear>") << errors.back();
  EXPECT_EQ(get_sound_event_channel(0), 0u) << "the cycle of the run before the reload still lives";
}

TEST_F(SoundTest, StreamsFreedWhileTheMixingThreadPlaysThem)
{
  // The layer stays down from here on, so TearDown skips close_sound and the test has to call
  // BASS_Free itself.
  close_sound();
  ASSERT_TRUE(BASS_Init(0, 44100, BASS_DEVICE_3D, nullptr, nullptr)); // a real mixing thread
  std::string path = file("loop.wav", dc16(4410, 1000));
  for (int i = 0; i < 50; i++)
  {
    unsigned h = load_sound_stream(path.c_str(), 0, 0, 0, 0);
    ASSERT_NE(h, 0u);
    play_sound(h, true);
    // Every tenth round gives the mixer time to read from the stream. The other rounds free it
    // right after the start, and since it loops it is still playing either way.
    if (i % 10 == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    free_sound_stream(h); // the block goes back to the second heap here, on this thread
  }
  BASS_Free();
}

// Stands outside the fixture because it needs the real program folder, so it saves and restores
// the same globals itself.
TEST(SoundScriptOfTheGame, EveryEventAnswersAChannelAndEnterWorldStartsTheMusic)
{
  char saved[260];
  memcpy(saved, app_path, sizeof app_path);
  snprintf(app_path, sizeof app_path, "%s/", VELMORA_BIN_DIR);
  errors.clear();
  bass_record_output(true);
  ASSERT_TRUE(init_sound(true));
  set_listener_3d_factors(1, 1, 1);
  testing::internal::CaptureStdout();
  init_sound_script("sound/sound.nut");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(log.find("warning"), std::string::npos) << log;
  EXPECT_EQ(loaded_sound_stream_count(), 1);
  for (int id = 0; id < SOUND_EVENTS; id++)
  {
    // Event 1 is the music and has no place in the world. The others are put 5 units from the
    // origin.
    unsigned ch = id == 1 ? play_sound_event(id) : play_sound_event(id, make4(3, 0, 4, 1), zero4());
    EXPECT_NE(ch, 0u) << sound_event_name[id];
  }
  bass_record_step(44100);
  double energy = 0;
  for (int16_t v : bass_recording())
    energy += double(v) * v;
  // Mean square over both channels: 1e5 is an effective level of about 316 out of 32768. The sum
  // is a double because squares of one second of samples can overflow 32 bits.
  EXPECT_GT(energy / double(bass_recording().size()), 1e5) << "heard";
  close_sound_script();
  close_sound();
  bass_record_output(false);
  sound_hooks = sound_default_hooks();
  memcpy(app_path, saved, sizeof app_path);
}
