// commonFx.cpp -- the preset ramps, and the reset, update and spawn entries of the common effects.
#include "render/commonFx.h"
#include "render/lightning.h"
#include "render/particles.h"
#include "render/trailFx.h"

// Holds the ramps that callers pass by pointer to the two spawn functions, and forwards each entry
// point to the two particle pools, the trails and the bolt list. The ramps live as long as the
// program, so a particle may keep pointing at one for its whole life. Reset and update visit the
// same four stores in the same order, with one dt for all of them.
ColorRamp glow_std_fade_anim(D3dColor(0x00000000), D3dColor(0xFFFFFFFF), D3dColor(0x00000000), 0.1f, 0.9f);
// The three blend ramps stay white at both ends and differ only in alpha, from 00 to FF and back,
// whereas the glow ramp also goes to black.
ColorRamp blend_std_fade_anim(D3dColor(0x00FFFFFF), D3dColor(0xFFFFFFFF), D3dColor(0x00FFFFFF), 0.1f, 0.9f);
ColorRamp blend_end_fade_anim(D3dColor(0x00FFFFFF), D3dColor(0xFFFFFFFF), D3dColor(0x00FFFFFF), 0.1f, 0.1f);
ColorRamp blend_rev_fade_anim(D3dColor(0x00FFFFFF), D3dColor(0xFFFFFFFF), D3dColor(0x00FFFFFF), 0.9f, 0.1f);
FloatRamp size_05_2_anim(0.5f, 2.0f);
FloatRamp size_05_4_anim(0.5f, 4.0f);
FloatRamp std_roll_anim;

void reset_common_fx()
{
  blend_pool.reset();
  glow_pool.reset();
  reset_trails();
  bolt_list.clear();
}

void update_common_fx(float dt)
{
  blend_pool.update(dt);
  glow_pool.update(dt);
  update_trails(dt);
  update_bolts(dt);
}

void add_blend_particle(vec4f pos, vec4f vel, vec4f accel, float life, float delay, float size, D3dColor color,
                        float mapU, float mapV, float mapSize, float startRoll, float rollScale,
                        ColorRamp *colorAnim, FloatRamp *sizeAnim, FloatRamp *rollAnim)
{
  blend_pool.spawn(pos, vel, accel, life, delay, size, color, mapU, mapV, mapSize, startRoll, rollScale, colorAnim,
                   sizeAnim, rollAnim);
}

void add_glow_particle(vec4f pos, vec4f vel, vec4f accel, float life, float delay, float size, D3dColor color,
                       float mapU, float mapV, float mapSize, float startRoll, float rollScale,
                       ColorRamp *colorAnim, FloatRamp *sizeAnim, FloatRamp *rollAnim)
{
  glow_pool.spawn(pos, vel, accel, life, delay, size, color, mapU, mapV, mapSize, startRoll, rollScale, colorAnim,
                  sizeAnim, rollAnim);
}
