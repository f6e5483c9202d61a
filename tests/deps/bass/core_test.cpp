// core_test.cpp -- the audio library mixed by hand into the recording output: exact playback,
// loops, end syncs, channel limits and overrides, slides, 3D gains, positions and handles.
#include "tests/deps/bass/bassTest.h"
#include "deps/bass/src/space.h"
#include <chrono>
#include <thread>

// Plays the same ramp as a mono and as a stereo stream and compares every output frame, without
// tolerance.
TEST_F(BassTest, StreamPlaysItsSamplesExactly)
{
  std::vector<int16_t> mono = ramp16(1000), stereo(2000);
  for (size_t i = 0; i < 1000; i++)
  {
    // The right side is the negated left, so swapped or averaged sides would show up.
    stereo[2 * i] = mono[i];
    stereo[2 * i + 1] = int16_t(-mono[i]);
  }
  HSTREAM m = stream(wave16(1, 44100, mono));
  // With BASS_SAMPLE_FLOAT the 16-bit samples pass through float, which holds each of them
  // exactly, so equality can still be asked for.
  HSTREAM s = stream(wave16(2, 44100, stereo), BASS_SAMPLE_FLOAT);
  ASSERT_TRUE(m && s);
  for (HSTREAM h : {m, s})
  {
    bass_record_clear();
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    // Runs 500 frames past the end, which must come out silent.
    bass_record_step(1500);
    bool is_stereo = h == s;
    for (size_t i = 0; i < 1000; i++)
    {
      ASSERT_EQ(out(i, 0), mono[i]) << i;
      ASSERT_EQ(out(i, 1), is_stereo ? -mono[i] : mono[i]) << i;
    }
    for (size_t i = 1000; i < 1500; i++)
      ASSERT_EQ(out(i, 0), 0) << i;
    // A channel with a bad handle also reads as stopped; only the error code tells the two apart.
    EXPECT_EQ(BASS_ChannelIsActive(h), DWORD(BASS_ACTIVE_STOPPED));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK) << "an ended stream keeps its handle";
  }
}

TEST_F(BassTest, LoopShorterThanOneResamplingStepStaysInside)
{
  // Each step passes the end of the loop several times over, so taking off the loop length once
  // would leave the position outside the single frame.
  HSTREAM h = stream(dc16(1, 1234, 192000), BASS_SAMPLE_LOOP); // one frame, 4.35 frames a step
  BASS_ChannelPlay(h, FALSE);
  bass_record_step(500);
  for (size_t i = 0; i < 500; i++)
    ASSERT_EQ(out(i, 0), 1234) << i;
}

TEST_F(BassTest, LoopingWraps)
{
  std::vector<int16_t> s = ramp16(100);
  HSTREAM h = stream(wave16(1, 44100, s), BASS_SAMPLE_LOOP);
  BASS_ChannelPlay(h, FALSE);
  // One mixing call covers three and a half loops; output frame 250, for example, must be sample
  // 50.
  bass_record_step(350);
  for (size_t i = 0; i < 350; i++)
    ASSERT_EQ(out(i, 0), s[i % 100]) << i;
  EXPECT_EQ(BASS_ChannelIsActive(h), DWORD(BASS_ACTIVE_PLAYING));
}

namespace
{
// The user data of seek_back: the byte position to jump to and how often the sync ran.
struct Seek
{
  QWORD to;
  int calls;
};
void CALLBACK seek_back(HSYNC, DWORD channel, DWORD, void *user)
{
  Seek *s = static_cast<Seek *>(user);
  s->calls++;
  // The result is ignored on purpose of the callers: one of the tests passes a position that
  // cannot be reached.
  BASS_ChannelSetPosition(channel, s->to, BASS_POS_BYTE);
}
}

TEST_F(BassTest, EndSyncMovingThePositionPlaysOnSeamlesslyInOneBuffer)
{
  std::vector<int16_t> s = ramp16(100);
  // Run with and without the loop flag, because the position set by the sync must win over both
  // stopping and the jump back to the start.
  for (DWORD flags : {DWORD(BASS_SAMPLE_FLOAT), DWORD(BASS_SAMPLE_FLOAT | BASS_SAMPLE_LOOP)})
  {
    bass_record_clear();
    HSTREAM h = stream(wave16(1, 44100, s), flags);
    // Positions count bytes of the format delivered, not of the file: 40 mono float frames are 160
    // bytes, although the file holds 16-bit samples.
    Seek seek = {BASS_ChannelSeconds2Bytes(h, 40.0 / 44100), 0};
    ASSERT_EQ(seek.to, 40u * 4);
    ASSERT_TRUE(BASS_ChannelSetSync(h, BASS_SYNC_END | BASS_SYNC_MIXTIME, 0, seek_back, &seek));
    BASS_ChannelPlay(h, FALSE);
    bass_record_step(300); // one buffer: 100 frames, then 60 from frame 40, twice, and 20 more
    for (size_t i = 0; i < 300; i++)
    {
      // Output frame 165, for example, is 65 frames after the first end, so it plays sample 40 +
      // 65 % 60 = 45.
      size_t want = i < 100 ? i : 40 + (i - 100) % 60;
      ASSERT_EQ(out(i, 0), s[want]) << "flags " << flags << " frame " << i;
    }
    // The end is reached after output frames 100, 160, 220 and 280.
    EXPECT_EQ(seek.calls, 4);
    // Freed within the pass, since the sync holds a pointer to the local seek.
    BASS_StreamFree(h);
  }
}

TEST_F(BassTest, EndSyncThatLeavesThePositionLetsTheStreamStop)
{
  Seek seek = {1u << 30, 0}; // beyond the end: the seek fails
  HSTREAM h = stream(dc16(100, 1000));
  BASS_ChannelSetSync(h, BASS_SYNC_END | BASS_SYNC_MIXTIME, 0, seek_back, &seek);
  BASS_ChannelPlay(h, FALSE);
  bass_record_step(300);
  // One call although the step goes on for 200 frames after the end: a stopped stream does not
  // reach its end again.
  EXPECT_EQ(seek.calls, 1);
  EXPECT_EQ(BASS_ChannelIsActive(h), DWORD(BASS_ACTIVE_STOPPED));
  // Frame 99 is the last of the stream and frame 100 the first silent one.
  EXPECT_EQ(out(99, 0), 1000);
  EXPECT_EQ(out(100, 0), 0);
}

TEST_F(BassTest, SyncTypesOtherThanMixTimeEndAndFreeAreRefused)
{
  HSTREAM h = stream(dc16(100, 1000));
  // A null user is fine for the refused syncs because they are not attached; seek_back would
  // dereference it.
  EXPECT_EQ(BASS_ChannelSetSync(h, BASS_SYNC_END, 0, seek_back, nullptr), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
  EXPECT_EQ(BASS_ChannelSetSync(h, 0 /* position */ | BASS_SYNC_MIXTIME, 0, seek_back, nullptr), 0u);
  Seek seek = {0, 0};
  EXPECT_NE(BASS_ChannelSetSync(h, BASS_SYNC_FREE, 0, seek_back, &seek), 0u);
  // Freeing runs the free sync once, on a stream that never played.
  BASS_StreamFree(h);
  EXPECT_EQ(seek.calls, 1);
}

TEST_F(BassTest, SampleChannelLimitAndOverrideRules)
{
  // Three playing channels: the oldest is loud and near, the second quiet, the third far away.
  struct Case
  {
    const char *name;
    DWORD rule;
    BOOL onlynew;
    int victim; // 0..2, or -1 for no new channel
  } cases[] = {
      {"no rule", 0, FALSE, -1},
      {"lowest volume", BASS_SAMPLE_OVER_VOL, FALSE, 1},
      {"longest playing", BASS_SAMPLE_OVER_POS, FALSE, 0},
      {"furthest away", BASS_SAMPLE_OVER_DIST, FALSE, 2},
      {"only new", BASS_SAMPLE_OVER_VOL, TRUE, -1},
  };
  // One second of sound, far more than the 768 frames mixed in a pass, so no channel ends by
  // itself.
  Bytes file = dc16(44100, 100);
  for (const Case &c : cases)
  {
    // The limit of three channels makes the fourth request below depend on the rule.
    HSAMPLE s = BASS_SampleLoad(TRUE, file.data(), 0, DWORD(file.size()), 3, BASS_SAMPLE_3D | c.rule);
    ASSERT_NE(s, 0u) << c.name;
    HCHANNEL ch[3];
    // Chosen so that each rule has a different victim. The volume rule must go by the set volume:
    // with distance counted, the third channel at 0.5 / 50 would be quieter than the second at 0.2
    // / 10.
    const float vol[3] = {0.9f, 0.2f, 0.5f}, dist[3] = {5, 10, 50};
    for (int i = 0; i < 3; i++)
    {
      ch[i] = BASS_SampleGetChannel(s, FALSE);
      ASSERT_NE(ch[i], 0u) << c.name;
      BASS_ChannelSetAttribute(ch[i], BASS_ATTRIB_VOL, vol[i]);
      BASS_3DVECTOR p = {0, 0, dist[i]};
      BASS_ChannelSet3DPosition(ch[i], &p, nullptr, nullptr);
      BASS_ChannelPlay(ch[i], FALSE);
      // Mixing between the starts sets the play positions apart: the three channels end up at 768,
      // 512 and 256 frames, so the first is the longest playing.
      bass_record_step(256);
    }
    BASS_Apply3D();
    // With onlynew set, a playing channel is not given up even though the sample has an override
    // rule.
    HCHANNEL added = BASS_SampleGetChannel(s, c.onlynew);
    if (c.victim < 0)
    {
      EXPECT_EQ(added, 0u) << c.name;
      EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOCHAN) << c.name;
    }
    else
      EXPECT_TRUE(added != 0 && added != ch[0] && added != ch[1] && added != ch[2]) << c.name;
    // The victim stops as soon as its place is handed out; the new channel is never played here.
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(BASS_ChannelIsActive(ch[i]), DWORD(i == c.victim ? BASS_ACTIVE_STOPPED : BASS_ACTIVE_PLAYING))
          << c.name << " channel " << i;
    BASS_SampleFree(s);
  }
}

TEST_F(BassTest, ChannelNeverPlayedIsRecycledBeforeAnyOverride)
{
  Bytes file = dc16(1000, 100);
  // Under BASS_SAMPLE_OVER_POS the playing channel would be the one to give up, so its survival
  // shows that the idle one is taken before the rule is applied.
  HSAMPLE s = BASS_SampleLoad(TRUE, file.data(), 0, DWORD(file.size()), 2, BASS_SAMPLE_OVER_POS);
  HCHANNEL playing = BASS_SampleGetChannel(s, FALSE), idle = BASS_SampleGetChannel(s, FALSE);
  BASS_ChannelPlay(playing, FALSE);
  HCHANNEL added = BASS_SampleGetChannel(s, FALSE);
  EXPECT_NE(added, 0u);
  EXPECT_EQ(BASS_ChannelIsActive(playing), DWORD(BASS_ACTIVE_PLAYING));
  // Called only for the error code it leaves: the idle channel's handle has become invalid.
  BASS_ChannelIsActive(idle);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(BassTest, EndedOrStoppedSampleChannelsLoseTheirHandles)
{
  Bytes file = dc16(100, 100);
  HSAMPLE s = BASS_SampleLoad(TRUE, file.data(), 0, DWORD(file.size()), 4, BASS_SAMPLE_3D);
  HCHANNEL ended = BASS_SampleGetChannel(s, FALSE), stopped = BASS_SampleGetChannel(s, FALSE);
  BASS_ChannelPlay(ended, FALSE);
  BASS_ChannelPlay(stopped, FALSE);
  BASS_3DVECTOR p;
  // Shows that the handle works before the end, so that the failures below come from ending or
  // stopping.
  EXPECT_TRUE(BASS_ChannelGet3DPosition(ended, &p, nullptr, nullptr));
  BASS_ChannelStop(stopped);
  // 200 frames carry the 100-frame sample past its end.
  bass_record_step(200);
  for (HCHANNEL c : {ended, stopped})
  {
    EXPECT_FALSE(BASS_ChannelGet3DPosition(c, &p, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  }
  BASS_SAMPLE info;
  EXPECT_TRUE(BASS_SampleGetInfo(s, &info)) << "the sample itself stays";
}

TEST_F(BassTest, SlidesAndTheFadeToStop)
{
  // A constant level, so every recorded frame reads the gain: 16384 is full volume.
  struct Case
  {
    const char *name;
    DWORD attrib;
    float start, to;
    size_t probe; // frame read, from the slide's start (100 ms = 4410 frames)
    int left, right;
  } cases[] = {
      {"volume half way", BASS_ATTRIB_VOL, 1, 0, 2205, 8192, 8192},
      {"volume up", BASS_ATTRIB_VOL, 0, 1, 1103, 4098, 4098},
      {"volume done", BASS_ATTRIB_VOL, 1, 0.25f, 6000, 4096, 4096},
      {"pan to the right", BASS_ATTRIB_PAN, 0, 1, 6000, 0, 16384},
      {"pan three quarters", BASS_ATTRIB_PAN, -1, 1, 3308, 8192, 16384},
  };
  for (const Case &c : cases)
  {
    bass_record_clear();
    HSTREAM h = stream(dc16(44100, 16384, 44100), BASS_SAMPLE_LOOP);
    BASS_ChannelSetAttribute(h, c.attrib, c.start);
    BASS_ChannelPlay(h, FALSE);
    ASSERT_TRUE(BASS_ChannelSlideAttribute(h, c.attrib, c.to, 100));
    // Goes past the 4410 frames of the slide, so the probes at 6000 read the value it came to rest
    // at.
    bass_record_step(7000);
    // A full volume slide changes the output by about 3.7 a frame, so 40 allows a timing error of
    // roughly ten frames; for the pan slide from -1 to 1 it is about five.
    EXPECT_NEAR(out(c.probe, 0), c.left, 40) << c.name;
    EXPECT_NEAR(out(c.probe, 1), c.right, 40) << c.name;
    BASS_StreamFree(h);
  }

  Bytes file = dc16(44100, 16384);
  HSAMPLE s = BASS_SampleLoad(TRUE, file.data(), 0, DWORD(file.size()), 1, 0);
  HCHANNEL sc = BASS_SampleGetChannel(s, FALSE);
  HSTREAM h = stream(file);
  // The same fade on a sample channel and on a stream, which differ only in what becomes of the
  // handle.
  for (DWORD c : {sc, DWORD(h)})
  {
    bass_record_clear();
    BASS_ChannelPlay(c, FALSE);
    // A target volume of -1 fades to silence and then stops the channel; 50 ms are 2205 frames.
    ASSERT_TRUE(BASS_ChannelSlideAttribute(c, BASS_ATTRIB_VOL, -1, 50));
    // Halts 128 frames before the fade is over; the next step ends 128 frames after it.
    bass_record_step(2205 - 128);
    EXPECT_EQ(BASS_ChannelIsActive(c), DWORD(BASS_ACTIVE_PLAYING));
    bass_record_step(256);
    EXPECT_EQ(BASS_ChannelIsActive(c), DWORD(BASS_ACTIVE_STOPPED));
    EXPECT_EQ(BASS_ErrorGetCode(), c == h ? BASS_OK : BASS_ERROR_HANDLE) << "a sample channel is freed";
    // Frame 1102 is half way through the fade, so the level is half of 16384.
    EXPECT_NEAR(out(1102, 0), 8192, 40);
  }
}

TEST_F(BassTest, ThreeDChangesAreHeardAtApply3D)
{
  Bytes file = dc16(44100, 16384);
  HSAMPLE s = BASS_SampleLoad(TRUE, file.data(), 0, DWORD(file.size()), 1, BASS_SAMPLE_3D | BASS_SAMPLE_LOOP);
  HCHANNEL c = BASS_SampleGetChannel(s, FALSE);
  // Four units to the right give a quarter of the level on the right side only, 4096. Two units in
  // front give half on both sides, 8192.
  BASS_3DVECTOR right = {4, 0, 0}, front = {0, 0, 2};
  BASS_ChannelSet3DPosition(c, &right, nullptr, nullptr); // not playing yet: taken at once
  BASS_ChannelPlay(c, FALSE);
  bass_record_step(256);
  EXPECT_EQ(out(200, 0), 0);
  EXPECT_EQ(out(200, 1), 4096);
  BASS_ChannelSet3DPosition(c, &front, nullptr, nullptr);
  bass_record_step(256);
  // Frame 500 belongs to the second block of 256, mixed after the move but before it was applied;
  // frame 700 belongs to the third.
  EXPECT_EQ(out(500, 1), 4096) << "not heard before BASS_Apply3D";
  BASS_Apply3D();
  bass_record_step(256);
  EXPECT_EQ(out(700, 0), 8192);
  EXPECT_EQ(out(700, 1), 8192);
}

TEST(Hear3D, GainPanAndPitchByPlace)
{
  // The listener is given as position, velocity, front and top: at the origin, facing +z, with +y
  // up.
  Listener l = {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}};
  // The three factors are distance, roll-off and Doppler, so steep doubles the roll-off and still
  // switches the Doppler effect off.
  Factors f = {1, 1, 1}, steep = {1, 2, 1}, still = {1, 1, 0};
  // Moving towards the listener at a tenth of the speed of sound raises the pitch to 1 / (1 - 0.1)
  // = 1.1111.
  Vec3 rest = {0, 0, 0}, toward = {0, 0, -34.33f};
  struct Case
  {
    const char *name;
    Factors f;
    int mode;
    Vec3 pos, vel;
    float gain, pan, pitch;
  } cases[] = {
      {"inside the minimum", f, BASS_3DMODE_NORMAL, {0, 0, 0.5f}, rest, 1, 0, 1},
      {"twice the minimum", f, BASS_3DMODE_NORMAL, {0, 0, 2}, rest, 0.5f, 0, 1},
      {"four times", f, BASS_3DMODE_NORMAL, {0, 0, 4}, rest, 0.25f, 0, 1},
      {"beyond the maximum", f, BASS_3DMODE_NORMAL, {0, 0, 500}, rest, 0.01f, 0, 1},
      {"roll-off 2", steep, BASS_3DMODE_NORMAL, {0, 0, 2}, rest, 1.0f / 3, 0, 1},
      {"right", f, BASS_3DMODE_NORMAL, {2, 0, 0}, rest, 0.5f, 1, 1},
      {"left behind", f, BASS_3DMODE_NORMAL, {-2, 0, -2}, rest, 0.35355f, -0.70711f, 1},
      {"coming closer", f, BASS_3DMODE_NORMAL, {0, 0, 10}, toward, 0.1f, 0, 1.1111f},
      {"no Doppler", still, BASS_3DMODE_NORMAL, {0, 0, 10}, toward, 0.1f, 0, 1},
      {"relative", f, BASS_3DMODE_RELATIVE, {0, 0, 2}, rest, 0.5f, 0, 1},
      {"off", f, BASS_3DMODE_OFF, {0, 0, 50}, rest, 1, 0, 1},
  };
  for (const Case &c : cases)
  {
    // The minimum distance is 1 and the maximum 100. Beyond the maximum the gain stays at 1 / 100,
    // and with roll-off 2 a distance of 2 gives 1 / (1 + 2 * 1). The source at (-2, 0, -2) is
    // 2.828 away: gain 0.35355, pan -2 / 2.828.
    Heard h = hear_3d(l, c.f, c.mode, c.pos, c.vel, 1, 100);
    EXPECT_NEAR(h.gain, c.gain, 1e-4) << c.name;
    EXPECT_NEAR(h.pan, c.pan, 1e-4) << c.name;
    EXPECT_NEAR(h.pitch, c.pitch, 1e-4) << c.name;
  }
  // The listener turned to face +x: a source at +z is on its left.
  Listener turned = {{10, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // The source shares the listener's x of 10, so the result is right only if the listener's
  // position is subtracted before the direction is taken.
  EXPECT_NEAR(hear_3d(turned, f, BASS_3DMODE_NORMAL, {10, 0, 3}, rest, 1, 100).pan, -1, 1e-5);
}

// The near side stays at full level and only the far side drops by the amount of the pan, so a
// centred sound is at full level on both sides.
TEST(PanGains, FarSideFades)
{
  struct Case
  {
    float pan, left, right;
  } cases[] = {{0, 1, 1}, {1, 0, 1}, {-1, 1, 0}, {0.25f, 0.75f, 1}, {-0.5f, 1, 0.5f}};
  for (const Case &c : cases)
  {
    float l, r;
    pan_gains(c.pan, &l, &r);
    EXPECT_FLOAT_EQ(l, c.left) << c.pan;
    EXPECT_FLOAT_EQ(r, c.right) << c.pan;
  }
}

TEST_F(BassTest, SecondsAndBytes)
{
  HSTREAM float_mono = stream(dc16(44100, 1), BASS_SAMPLE_FLOAT);
  HSTREAM stereo22 = stream(wave16(2, 22050, std::vector<int16_t>(2 * 22050)));
  // One second of 8-bit sound at 8000 Hz; 128 is the silent middle of unsigned samples.
  Bytes eight = wave_file(1, 1, 8000, 8, Bytes(8000, 128));
  HSAMPLE s = BASS_SampleLoad(TRUE, eight.data(), 0, DWORD(eight.size()), 1, BASS_SAMPLE_8BITS);
  HCHANNEL c8 = BASS_SampleGetChannel(s, FALSE);
  struct Case
  {
    DWORD handle;
    double seconds;
    QWORD bytes, length;
  } cases[] = {
      {float_mono, 1.0, 176400, 176400}, {float_mono, 0.00001, 0, 176400}, {float_mono, 0.5, 88200, 176400},
      {stereo22, 0.5, 44100, 88200},     {stereo22, 0.25, 22048, 88200},   {c8, 0.5, 4000, 8000},
  };
  // Times are cut down to whole frames. 0.00001 s is 0.44 of a frame and gives 0; 0.25 s at 22050
  // Hz is 5512.5 frames, and 5512 frames of 4 bytes are 22048.
  for (const Case &c : cases)
  {
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(c.handle, c.seconds), c.bytes) << c.handle << " " << c.seconds;
    EXPECT_EQ(BASS_ChannelGetLength(c.handle, BASS_POS_BYTE), c.length);
  }
  EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(float_mono, 176400), 1.0);
  EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(float_mono, 176403), 1.0) << "down to a whole frame";
  EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(stereo22, 44100), 0.5);
  // An unknown handle gives all bits set for bytes and a negative number for seconds, so neither
  // can be taken for a real result.
  EXPECT_EQ(BASS_ChannelSeconds2Bytes(12345, 1.0), QWORD(-1));
  EXPECT_LT(BASS_ChannelBytes2Seconds(12345, 4), 0);

  // Byte 1003 lies inside a 4-byte frame and is moved down to the start of it, 1000.
  EXPECT_TRUE(BASS_ChannelSetPosition(stereo22, 1003, BASS_POS_BYTE));
  EXPECT_EQ(BASS_ChannelGetPosition(stereo22, BASS_POS_BYTE), 1000u);
  // The length itself is no valid position; the last frame starts at 88196.
  EXPECT_FALSE(BASS_ChannelSetPosition(stereo22, 88200, BASS_POS_BYTE));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
}

TEST_F(BassTest, OtherRatesAreResampled)
{
  for (uint32_t rate : {22050u, 88200u})
  {
    bass_record_clear();
    HSTREAM h = stream(dc16(1000, 8000, rate));
    BASS_ChannelPlay(h, FALSE);
    // 1000 frames become 2000 at half the output rate and 500 at twice the rate, so 2500 frames
    // hold either in full.
    bass_record_step(2500);
    size_t heard = 0;
    for (size_t i = 0; i < recorded(); i++)
      heard += out(i, 0) != 0;
    // The allowance of two frames is for the edges, where resampling may add or lose one.
    EXPECT_NEAR(double(heard), 1000.0 * 44100 / rate, 2) << rate;
    EXPECT_EQ(out(100, 0), 8000) << "a constant stays constant";
  }
}

namespace
{
// What log_free saw: the thread it ran on, how often, and the state of the stream's handle.
struct FreeLog
{
  std::thread::id thread;
  int calls;
  bool stream_gone; // the handle was already invalid when the sync ran
};
void CALLBACK log_free(HSYNC, DWORD channel, DWORD, void *user)
{
  FreeLog *f = static_cast<FreeLog *>(user);
  f->thread = std::this_thread::get_id();
  f->calls++;
  // A stopped channel and an invalid handle both read as stopped, so the error code, read straight
  // afterwards, decides.
  f->stream_gone = BASS_ChannelIsActive(channel) == BASS_ACTIVE_STOPPED && BASS_ErrorGetCode() == BASS_ERROR_HANDLE;
}
// Frees the stream from inside its own sync; as a mix-time end sync this happens on the mixing
// thread.
void CALLBACK free_self(HSYNC, DWORD channel, DWORD, void *) { BASS_StreamFree(channel); }
}

TEST_F(BassTest, FreeSyncsRunWhereTheStreamIsFreed)
{
  FreeLog one = {}, two = {};
  HSTREAM a = stream(dc16(1000, 1)), b = stream(dc16(1000, 1));
  BASS_ChannelSetSync(a, BASS_SYNC_FREE, 0, log_free, &one);
  BASS_ChannelSetSync(b, BASS_SYNC_FREE | BASS_SYNC_MIXTIME, 0, log_free, &two);
  BASS_ChannelPlay(a, FALSE);
  ASSERT_TRUE(BASS_StreamFree(a));
  EXPECT_EQ(one.calls, 1);
  // log_free ran within the BASS_StreamFree call, on the calling thread.
  EXPECT_EQ(one.thread, std::this_thread::get_id());
  EXPECT_TRUE(one.stream_gone);
  // Closing the library runs the free sync of a stream still open, so the log it writes to must
  // still exist.
  BASS_Free(); // frees b
  EXPECT_EQ(two.calls, 1);
  ASSERT_TRUE(BASS_Init(-1, 44100, BASS_DEVICE_3D, nullptr, nullptr)); // for TearDown
}

TEST(BassNoSound, ChannelsMoveOnWithoutOutputAndFreeSyncsNeverRunOnTheMixingThread)
{
  // Device 0 is the "no sound" device: nothing is recorded or stepped by hand here, and time
  // passes by itself.
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  Bytes file = dc16(2205, 100); // 50 ms
  HSAMPLE s = BASS_SampleLoad(TRUE, file.data(), 0, DWORD(file.size()), 1, 0);
  HCHANNEL c = BASS_SampleGetChannel(s, FALSE);
  HSTREAM h = BASS_StreamCreateFile(TRUE, file.data(), 0, file.size(), 0);
  FreeLog log = {};
  BASS_ChannelSetSync(h, BASS_SYNC_FREE, 0, log_free, &log);
  // The stream is freed on the mixing thread, yet its free sync must not run there; the checks
  // below expect it on this thread, within one of its own calls into the library.
  BASS_ChannelSetSync(h, BASS_SYNC_END | BASS_SYNC_MIXTIME, 0, free_self, nullptr); // frees it in the mix
  ASSERT_TRUE(BASS_ChannelPlay(c, FALSE));
  ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
  EXPECT_EQ(BASS_ChannelIsActive(c), DWORD(BASS_ACTIVE_PLAYING));
  // Waits until the 50 ms stream is gone, but gives up after about two seconds so a stuck mixer
  // fails the test instead of hanging it.
  for (int i = 0; i < 200 && BASS_ChannelIsActive(h) == BASS_ACTIVE_PLAYING; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(BASS_ChannelIsActive(c), DWORD(BASS_ACTIVE_STOPPED)) << "ended in real time";
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.thread, std::this_thread::get_id());
  EXPECT_TRUE(BASS_Free());
}

TEST(BassDevice, FailsTheWayBassDoes)
{
  // The high word holds the major and minor version, here 2.4.
  EXPECT_EQ(BASS_GetVersion() >> 16, 0x0204u);
  // The data is no sound file either, but the library not being open is what must be reported.
  EXPECT_FALSE(BASS_StreamCreateFile(TRUE, "x", 0, 1, 0));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  EXPECT_FALSE(BASS_Free());
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
#ifndef _WIN32
  // The plain TEST does not switch on the recording output as BassTest does, so the default device
  // finds nothing to open.
  EXPECT_FALSE(BASS_Init(-1, 44100, BASS_DEVICE_3D, nullptr, nullptr)) << "no devices here";
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
#endif
  EXPECT_FALSE(BASS_Init(-2, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
  // Opened without BASS_DEVICE_3D, which is why the 3D calls below fail with BASS_ERROR_NO3D.
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  EXPECT_FALSE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
  EXPECT_FALSE(BASS_Set3DFactors(1, 1, 1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NO3D);
  Bytes file = dc16(100, 1);
  EXPECT_FALSE(BASS_SampleLoad(TRUE, file.data(), 0, DWORD(file.size()), 1, BASS_SAMPLE_3D));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NO3D);
  // Leaves the library closed, as the fixtures that follow open it themselves.
  EXPECT_TRUE(BASS_Free());
}

TEST_F(BassTest, BadHandlesAndMisusedChannelsFailQuietly)
{
  // Made without BASS_SAMPLE_3D, so the handle is valid but the 3D calls must refuse it.
  HSTREAM two_d = stream(dc16(100, 1));
  BASS_3DVECTOR p = {1, 2, 3};
  EXPECT_FALSE(BASS_ChannelSet3DPosition(two_d, &p, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NO3D);
  EXPECT_FALSE(BASS_ChannelSet3DAttributes(two_d, -1, 1, 10, -1, -1, -1));
  Bytes stereo = wave16(2, 44100, std::vector<int16_t>(20));
  EXPECT_EQ(stream(stereo, BASS_SAMPLE_3D), 0u) << "3D sounds are mono";
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NO3D);
  // Only the first four bytes of a wave file: the right start, but no format or data after it.
  EXPECT_EQ(stream({'R', 'I', 'F', 'F'}), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
  EXPECT_EQ(BASS_SampleLoad(FALSE, "no/such/file.wav", 0, 0, 1, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);

  HSTREAM freed = stream(dc16(100, 1));
  BASS_StreamFree(freed);
  // The null handle, one never given out, one already freed and one with all bits set must all be
  // refused in the same way.
  for (DWORD h : {DWORD(0), DWORD(12345), DWORD(freed), DWORD(0xFFFFFFFF)})
  {
    EXPECT_FALSE(BASS_ChannelPlay(h, TRUE)) << h;
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_ChannelSlideAttribute(h, BASS_ATTRIB_VOL, -1, 10));
    EXPECT_FALSE(BASS_StreamFree(h));
    EXPECT_FALSE(BASS_SampleFree(h));
    EXPECT_EQ(BASS_ChannelIsActive(h), DWORD(BASS_ACTIVE_STOPPED));
  }
  // The handle is valid here but of the wrong kind, which must fail as well.
  EXPECT_FALSE(BASS_SampleGetChannel(two_d, FALSE)) << "a stream is no sample";
}

TEST_F(BassTest, HandlesStayPositiveAndFreedOnesStayInvalid)
{
  Bytes file = dc16(4, 1);
  HSTREAM first = BASS_StreamCreateFile(TRUE, file.data(), 0, file.size(), 0);
  BASS_StreamFree(first);
  // 70000 rounds take the generation count of a slot around more than twice, as 2 * 32767 is
  // 65534.
  for (int i = 0; i < 70000; i++) // more than the 32767 generations of one slot
  {
    HSTREAM h = BASS_StreamCreateFile(TRUE, file.data(), 0, file.size(), 0);
    // Below 0x80000000 a handle stays positive when it is kept in a signed int.
    ASSERT_TRUE(h > 0 && h < 0x80000000u) << h;
    // The first stream used one of the 32767 generations, which leaves 32766 different ones for
    // rounds 0 to 32765. After that the old value may come back, so it is no longer checked.
    if (i < 32766)
    {
      ASSERT_NE(h, first);
    }
    // Freed in each round, so that the same slot is used again with its next generation.
    BASS_StreamFree(h);
  }
}
