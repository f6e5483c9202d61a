// soundgen.cpp -- makes every sound "sound/sound.nut" loads: short mono effects for the 3D events,
// seamless loops for the looping ones, a stereo chord for entering the world, and the music.
// Usage: soundgen OUTDIR   (writes OUTDIR/<name>.wav)
#include "tools/soundgen/synth.h"
#include "tools/common/writeFile.h"
#include <math.h>
#include <stdio.h>
#include <string>

namespace
{
const int RATE = 44100;

// count samples of mono sound, each from f(t) at RATE.
template <class F> Wave make_samples(size_t count, F f)
{
  Wave w(count);
  for (size_t i = 0; i < count; i++)
    w[i] = f(double(i) / RATE);
  return w;
}
template <class F> Wave make(double seconds, F f) { return make_samples(size_t(seconds * RATE), f); }

// A loop of seconds whose generator runs 0.1 s further for the cross-fade.
template <class F> Wave loop(double seconds, F f)
{
  size_t n = size_t(seconds * RATE), fade = size_t(0.1 * RATE);
  return make_loop(make_samples(n + fade, f), n, fade);
}

float saw(double phase) { return float(2 * (phase - floor(phase)) - 1); }

// Band-passed noise whose centre sweeps between low and high with the period given: wind,
// missiles, fire.
Wave whoosh(double seconds, double low, double high, double period, uint32_t seed, bool looped)
{
  Noise n(seed);
  BandPass bp;
  auto f = [=](double t) mutable {
    double s = 0.5 + 0.5 * sin(2 * PI * t / period);
    double centre = low * pow(high / low, s);
    return bp.step(n.white(), float(centre), 1.5f, RATE) * float(0.4 + 0.6 * s);
  };
  return looped ? loop(seconds, f) : make(seconds, f);
}

// Random clicks, densest at the start, over a low roll: crackles and thunder.
Wave crackle(double seconds, double density, double roll, uint32_t seed)
{
  Noise n(seed);
  LowPass lp;
  float click = 0;
  return make(seconds, [=](double t) mutable {
    double rate_now = density * exp(-3 * t / seconds);
    if (n.uniform() < rate_now / RATE)
      click = n.white() > 0 ? 1.0f : -1.0f;
    click *= 0.9f;
    float thunder = lp.step(n.white(), float(roll), RATE) * 6 * env(t, 0.05, seconds);
    return click * float(exp(-2 * t / seconds)) + thunder;
  });
}

// A rising or falling buzz with a hiss: casts and zaps.
Wave zap(double seconds, double f0, double f1, double fm, uint32_t seed)
{
  Noise n(seed);
  double phase = 0;
  return make(seconds, [=](double t) mutable {
    double f = f0 * pow(f1 / f0, t / seconds);
    phase += (f + f * 0.3 * sin(2 * PI * fm * t)) / RATE;
    return (0.7f * saw(phase) + 0.3f * n.white()) * env(t, 0.02, seconds);
  });
}

// Low-passed noise falling in brightness over a sinking sub tone: explosions.
Wave boom(double seconds, double bright, double sub0, double sub1, uint32_t seed)
{
  Noise n(seed);
  LowPass lp;
  double phase = 0;
  return make(seconds, [=](double t) mutable {
    float cutoff = float(bright * exp(-3 * t / seconds) + 80);
    phase += (sub0 * pow(sub1 / sub0, t / seconds)) / RATE;
    return (lp.step(n.white(), cutoff, RATE) * 3 + 0.6f * float(sin(2 * PI * phase))) * env(t, 0.005, seconds);
  });
}

// Sine notes (Hz) struck every gap seconds, each ringing for ring seconds: chimes.
Wave chime(std::vector<double> notes, double gap, double ring)
{
  double seconds = gap * double(notes.size() - 1) + ring;
  return make(seconds, [=](double t) {
    float s = 0;
    for (size_t k = 0; k < notes.size(); k++)
    {
      double u = t - gap * double(k);
      if (u >= 0)
        s += float(sin(2 * PI * notes[k] * u) + 0.3 * sin(4 * PI * notes[k] * u)) * env(u, 0.005, ring);
    }
    return s;
  });
}

// Short sine sweeps at random moments: birds.
Wave chirps(double seconds, int count, double low, double high, uint32_t seed)
{
  Noise n(seed);
  std::vector<double> at, from, to;
  for (int i = 0; i < count; i++)
  {
    at.push_back(seconds * 0.8 * n.uniform());
    from.push_back(low + (high - low) * n.uniform());
    to.push_back(low + (high - low) * n.uniform());
  }
  return make(seconds, [=](double t) {
    float s = 0;
    for (size_t k = 0; k < at.size(); k++)
    {
      double u = t - at[k];
      if (u >= 0 && u < 0.12)
      {
        double f = from[k] + (to[k] - from[k]) * u / 0.12;
        s += float(sin(2 * PI * f * u) * sin(PI * u / 0.12));
      }
    }
    return s;
  });
}

// A growl: a low saw with vibrato through a low-pass that opens and closes.
Wave growl(double seconds, double pitch, double bright, uint32_t seed)
{
  Noise n(seed);
  LowPass lp;
  double phase = 0;
  return make(seconds, [=](double t) mutable {
    phase += pitch * (1 + 0.08 * sin(2 * PI * 7 * t) - 0.2 * t / seconds) / RATE;
    float open = float(bright * sin(PI * fmin(t / seconds, 1.0)) + 100);
    return lp.step(saw(phase) + 0.4f * n.white(), open, RATE) * env(t, 0.05, seconds);
  });
}

// The land moving: a deep rumble of brown noise with a slow swell.
Wave rumble(double seconds, uint32_t seed)
{
  Noise n(seed);
  LowPass lp1, lp2;
  return loop(seconds, [=](double t) mutable {
    float deep = lp2.step(lp1.step(n.white(), 140, RATE), 90, RATE) * 14;
    return deep * float(0.7 + 0.3 * sin(2 * PI * t / 2.0)) + 0.25f * float(sin(2 * PI * 38 * t));
  });
}

// A steady chord with a slow tremolo whose period divides the loop: hums.
Wave hum(double seconds, std::vector<double> notes, double tremolo)
{
  return loop(seconds, [=](double t) {
    float s = 0;
    for (double f : notes)
      s += float(sin(2 * PI * f * t));
    return s * float(0.75 + 0.25 * sin(2 * PI * tremolo * t));
  });
}

// Wing beats: bursts of low noise, period seconds apart.
Wave flaps(double seconds, double period, uint32_t seed)
{
  Noise n(seed);
  LowPass lp;
  return loop(seconds, [=](double t) mutable {
    double u = fmod(t, period) / period;
    float beat = float(u < 0.35 ? sin(PI * u / 0.35) : 0);
    return lp.step(n.white(), 500, RATE) * 5 * beat;
  });
}

// Entering the world: a major chord swelling in, each voice detuned apart on left and right.
Wave enter_world()
{
  const double notes[] = {261.63, 329.63, 392.0, 523.25};
  double seconds = 2.5;
  Wave w(size_t(seconds * RATE) * 2);
  for (size_t i = 0; i < w.size() / 2; i++)
  {
    double t = double(i) / RATE;
    float l = 0, r = 0;
    for (double f : notes)
    {
      l += float(sin(2 * PI * f * 0.998 * t));
      r += float(sin(2 * PI * f * 1.002 * t));
    }
    float e = float(fmin(t / 0.6, 1.0) * exp(-1.5 * fmax(t - 0.6, 0.0)));
    w[2 * i] = l * e;
    w[2 * i + 1] = r * e;
  }
  return w;
}

// The music: Am, F, C, G as a soft pad with a plucked arpeggio over it, 16 s at 22.05 kHz in
// stereo, ending where it began so that it loops from its start.
Wave music(int rate)
{
  const double chords[4][3] = {{220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}, {196.0, 261.63, 329.63},
                               {196.0, 246.94, 293.66}};
  double bar = 4.0;
  size_t n = size_t(4 * bar * rate);
  Wave w(n * 2);
  LowPass lpl, lpr;
  for (size_t i = 0; i < n; i++)
  {
    double t = double(i) / rate;
    int c = int(t / bar) % 4;
    double in_bar = fmod(t, bar);
    float l = 0, r = 0;
    for (double f : chords[c])
    {
      l += saw(f * 0.997 * t) * 0.3f;
      r += saw(f * 1.003 * t) * 0.3f;
    }
    float swell = float(fmin(in_bar / 0.5, 1.0) * fmin((bar - in_bar) / 0.5, 1.0));
    l = lpl.step(l, 900, float(rate)) * swell;
    r = lpr.step(r, 900, float(rate)) * swell;
    double step = 0.25;
    int note = int(in_bar / step) % 3;
    double u = fmod(in_bar, step);
    float pluck = float(sin(2 * PI * chords[c][note] * 2 * u)) * env(u, 0.003, 0.35) * 0.5f;
    w[2 * i] = l + pluck * (note == 2 ? 0.6f : 1.0f);
    w[2 * i + 1] = r + pluck * (note == 0 ? 0.6f : 1.0f);
  }
  return w;
}

struct Sound
{
  const char *name;
  Wave (*make)();
  int channels;
  int rate;
};

// Every file the sound script names.
const Sound sounds[] = {
    {"portal_use", [] { return chime({523.25, 659.25, 783.99, 1046.5, 1318.5}, 0.08, 0.9); }, 1, RATE},
    {"portal_appear", [] { return zap(1.4, 200, 1600, 6, 1); }, 1, RATE},
    {"enter_world", enter_world, 2, RATE},
    {"player_hit", [] { return boom(0.4, 1500, 120, 50, 2); }, 1, RATE},
    {"spell_appear", [] { return chirps(0.9, 9, 2500, 5000, 3); }, 1, RATE},
    {"spell_loop", [] { return hum(2.0, {220, 330, 440.5}, 1.0); }, 1, RATE},
    {"spell_discharge", [] { return zap(0.6, 1800, 200, 30, 4); }, 1, RATE},
    {"pick_up", [] { return chime({1318.5, 1975.5}, 0.12, 0.5); }, 1, RATE},
    {"cast", [] { return zap(0.5, 300, 900, 12, 5); }, 1, RATE},
    {"missile", [] { return whoosh(2.0, 300, 1800, 1.0, 6, true); }, 1, RATE},
    {"fireball_cast", [] { return zap(0.7, 150, 600, 20, 7); }, 1, RATE},
    {"fireball_loop", [] { return whoosh(2.0, 150, 700, 0.5, 8, true); }, 1, RATE},
    {"explosion", [] { return boom(1.2, 4000, 90, 35, 9); }, 1, RATE},
    {"splash", [] { return whoosh(0.8, 2500, 6000, 1.6, 10, false); }, 1, RATE},
    {"meteor_cast", [] { return zap(0.9, 80, 400, 8, 11); }, 1, RATE},
    {"meteor_loop", [] { return whoosh(2.0, 80, 400, 2.0, 12, true); }, 1, RATE},
    {"meteor_hit", [] { return boom(2.0, 2500, 70, 25, 13); }, 1, RATE},
    {"lightning_cast", [] { return zap(0.5, 600, 3000, 50, 14); }, 1, RATE},
    {"thunder_cast", [] { return crackle(1.0, 400, 200, 15); }, 1, RATE},
    {"storm_loop", [] { return whoosh(3.0, 100, 500, 1.5, 16, true); }, 1, RATE},
    {"crackle", [] { return crackle(1.2, 3000, 120, 17); }, 1, RATE},
    {"burn_loop", [] { return whoosh(2.0, 400, 1200, 0.25, 18, true); }, 1, RATE},
    {"tree_grow", [] { return growl(1.5, 180, 1200, 19); }, 1, RATE},
    {"land_rumble", [] { return rumble(4.0, 20); }, 1, RATE},
    {"mana_hum", [] { return hum(3.0, {330, 495, 660.5}, 2.0 / 3); }, 1, RATE},
    {"wyvern_roar", [] { return growl(1.5, 90, 1500, 21); }, 1, RATE},
    {"wyvern_wings", [] { return flaps(2.0, 0.5, 22); }, 1, RATE},
    {"wyvern_attack", [] { return zap(0.8, 700, 300, 40, 23); }, 1, RATE},
    {"wyvern_hit", [] { return growl(0.5, 120, 900, 24); }, 1, RATE},
    {"bird_chirp", [] { return chirps(1.0, 5, 2000, 4200, 25); }, 1, RATE},
    {"bird_hit", [] { return chirps(0.4, 3, 900, 1600, 26); }, 1, RATE},
    {"music", [] { return music(22050); }, 2, 22050},
};
}

int main(int argc, char **argv)
{
  if (argc != 2)
  {
    fprintf(stderr, "usage: soundgen OUTDIR\n");
    return 2;
  }
  for (const Sound &s : sounds)
  {
    Wave w = s.make();
    normalise(w, std::string(s.name) == "music" ? 0.5f : 0.8f);
    if (!write_file("soundgen", std::string(argv[1]) + "/" + s.name + ".wav", wave_file(w, s.channels, s.rate)))
      return 1;
  }
  return 0;
}
