// space.h -- 3D sound: distance gain, pan and Doppler pitch of a source heard by the listener.
#pragma once

struct Vec3
{
  float x, y, z;
};

// The listener as BASS_Set3DPosition gives it; front and top need not be unit or orthogonal.
struct Listener
{
  Vec3 pos, vel, front, top;
};

// BASS_Set3DFactors: metres per distance unit, roll-off factor, Doppler factor.
struct Factors
{
  float distf, rollf, doppf;
};

struct Heard
{
  float gain;  // distance attenuation, 0 to 1
  float pan;   // -1 (left) to 1 (right)
  float pitch; // Doppler frequency ratio, 1 when nothing moves
};

// A source at pos moving at vel, in BASS_3DMODE_NORMAL (world coordinates) or
// BASS_3DMODE_RELATIVE (coordinates along the listener's right, top and front); any other
// mode is heard unchanged. Inside mindist the gain is 1; beyond maxdist it falls no further;
// between, gain = mindist / (mindist + rollf * (distance - mindist)).
Heard hear_3d(const Listener &l, const Factors &f, int mode, Vec3 pos, Vec3 vel, float mindist, float maxdist);

// Left and right gains of a pan: the far side fades out, the near side stays at full volume.
void pan_gains(float pan, float *left, float *right);
