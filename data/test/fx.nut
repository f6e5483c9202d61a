// test/fx.nut -- effects by name: fire, smoke, water splashes, sparks and magic.
//
// The game-logic library starts one with call_fx_script(name, a, b, c, f): the function of that
// name here gets the three vectors and the number. One-off effects spawn all their particles at
// once; lasting ones (a fire, a smoke column) become emitters that update_fx(dt) keeps going,
// 20 times a second, until their time is up. Positions are world cells (y is up), speeds cells
// per second. The engine reloads this file when it changes: edit, save, and watch.
//
// Two kinds of particle:
//   add_glow_particle(pos, vel, desc)   light added to the scene: fire, sparks, magic
//   add_blend_particle(pos, vel, desc)  surfaces blended over it: smoke, dust, water
// A description table needs every one of these keys:
//   accel      vec4f, cells per second squared (w adds to the drag)
//   life       seconds;  delay: seconds before it shows
//   size       half its width, in cells
//   mapU, mapV, mapSize   its cell of the atlas, in texels (both atlases are 512 by 256)
//   startRoll, rollScale  its turn in radians: startRoll + rollScale * rollAnim over its life
//   colorAnim  a ColorRamp or null: its colour over its life, times color
//   sizeAnim   a FloatRamp or null: its size over its life, times size
//   rollAnim   a FloatRamp or null
//   color      0xAARRGGBB, or a vec4f, an array or a number of channels from 0 to 1
// The w of a velocity is its drag: the share of its speed lost per second.
//
// Cells of glowfx.dds (light), 64 texels: at mapV 64 a dot (mapU 64), star (128), ring (192),
// flame (256), streak (320), wisp (384), flare (448); at mapV 128 flames (0, 64, 128, 192) and
// wisps (256, 320, 384, 448).
// Cells of blendfx.dds (surfaces): 128 texels at mapV 0: smoke (0, 128), dust (256), splash
// crown (384); 64 texels at mapV 128: smoke (0, 64), droplet (128), ripple ring (192), spray
// (256), foam (320), dust (384), debris (448); 32 texels at mapV 192 and 224: droplets (0 to 96),
// bubbles (128 to 224), debris (256 to 352), smoke (384 to 480).

// A copy of a description with some keys changed.
function with(desc, changes)
{
  local d = clone desc
  foreach (key, value in changes)
    d[key] = value
  return d
}

// A random point within r cells of pos, on the ground plane.
function around(pos, r) { return pos + vec4f(srnd() * r, 0, srnd() * r, 0) }

// Over a life: fade in, hold, fade out (alpha only; the colour comes from the description).
fade_in_out <- ColorRamp.fadeInOut(0x00FFFFFF, 0xFFFFFFFF, 0x00FFFFFF, 0.15, 0.6)
quick_out <- ColorRamp.fadeInOut(0x00FFFFFF, 0xFFFFFFFF, 0x00FFFFFF, 0.05, 0.5)
// Flames: white-hot, then orange, then a dark red ember.
flame_colors <- ColorRamp.fadeInOut(0x40FFFFE0, 0xFFFFB050, 0x00A01000, 0.2, 0.7)
grow <- FloatRamp.linear(0.6, 1.6)
billow <- FloatRamp.linear(0.5, 3.0)
shrink <- FloatRamp.linear(1.0, 0.2)
spin <- FloatRamp.linear(0, 1)

flame <- { accel = vec4f(0, 1.5, 0, 0), life = 0.8, delay = 0.0, size = 0.45,
           mapU = 0, mapV = 128, mapSize = 64, startRoll = 0, rollScale = 0,
           colorAnim = flame_colors, sizeAnim = shrink, rollAnim = null, color = 0xFFFFFFFF }
smoke_puff <- { accel = vec4f(0.1, 0.2, 0, 0.3), life = 3.0, delay = 0.4, size = 0.6,
                mapU = 0, mapV = 0, mapSize = 128, startRoll = 0, rollScale = 1.5,
                colorAnim = fade_in_out, sizeAnim = billow, rollAnim = spin, color = 0x50807c78 }
spark <- { accel = vec4f(0, -9.8, 0, 0.5), life = 0.9, delay = 0.0, size = 0.08,
           mapU = 64, mapV = 64, mapSize = 64, startRoll = 0, rollScale = 0,
           colorAnim = quick_out, sizeAnim = null, rollAnim = null, color = 0xFFFFC060 }
droplet <- { accel = vec4f(0, -9.8, 0, 0.2), life = 0.9, delay = 0.0, size = 0.12,
             mapU = 128, mapV = 128, mapSize = 64, startRoll = 0, rollScale = 0,
             colorAnim = quick_out, sizeAnim = null, rollAnim = null, color = 0xE0FFFFFF }
crown <- { accel = vec4f(0, -2, 0, 0), life = 0.6, delay = 0.0, size = 0.9,
           mapU = 384, mapV = 0, mapSize = 128, startRoll = 0, rollScale = 0,
           colorAnim = quick_out, sizeAnim = grow, rollAnim = null, color = 0xD0FFFFFF }
ripple <- { accel = vec4f(0, 0, 0, 0), life = 1.2, delay = 0.0, size = 0.8,
            mapU = 192, mapV = 128, mapSize = 64, startRoll = 0, rollScale = 0,
            colorAnim = quick_out, sizeAnim = billow, rollAnim = null, color = 0xB0FFFFFF }
star <- { accel = vec4f(0, 0.5, 0, 1.5), life = 1.2, delay = 0.0, size = 0.3,
          mapU = 128, mapV = 64, mapSize = 64, startRoll = 0, rollScale = 3,
          colorAnim = fade_in_out, sizeAnim = shrink, rollAnim = spin, color = 0xFFB080FF }
wisp <- { accel = vec4f(0, 0.8, 0, 1), life = 1.6, delay = 0.1, size = 0.7,
          mapU = 256, mapV = 128, mapSize = 64, startRoll = 0, rollScale = 2,
          colorAnim = fade_in_out, sizeAnim = grow, rollAnim = spin, color = 0xA06040FF }

// Emitters running between updates: { left = seconds, step = function(emitter, dt) }.
emitters <- []

function update_fx(dt)
{
  for (local i = emitters.len() - 1; i >= 0; i--)
  {
    local e = emitters[i]
    e.step(e, dt)
    e.left -= dt
    if (e.left <= 0)
      emitters.remove(i)
  }
}

// A fire at pos for f seconds (3 when 0 or less): flames, sparks now and then, and smoke.
function fire(pos, dir, unused, f)
{
  emitters.append({ pos = pos, left = f > 0 ? f : 3.0, step = burn })
}

function burn(e, dt)
{
  for (local i = 0; i < 3; i++)
  {
    local cell = (irnd() % 4) * 64
    add_glow_particle(around(e.pos, 0.35), vec4f(srnd() * 0.2, 0.6 + frnd() * 0.5, srnd() * 0.2, 0),
                      with(flame, { mapU = cell, life = rndf(0.5, 0.9), startRoll = srnd() * 0.3 }))
  }
  if (frnd() < 0.3)
    add_glow_particle(around(e.pos, 0.2), vec4f(srnd() * 1.5, rndf(2, 4), srnd() * 1.5, 0.5), spark)
  if (frnd() < 0.3)
    add_blend_particle(around(e.pos, 0.3) + vec4f(0, 0.8, 0, 0), vec4f(srnd() * 0.3, 1.4, srnd() * 0.3, 0.25),
                       with(smoke_puff, { startRoll = frnd() * 6.28, mapU = (irnd() % 2) * 128 }))
}

// A smoke column at pos drifting with wind for f seconds (5 when 0 or less).
function smoke(pos, wind, unused, f)
{
  emitters.append({ pos = pos, wind = wind, left = f > 0 ? f : 5.0,
                    step = function(e, dt) {
                      add_blend_particle(around(e.pos, 0.4), vec4f(0, 1, 0, 0.3) + e.wind,
                                         with(smoke_puff, { delay = 0.0, startRoll = frnd() * 6.28 }))
                    } })
}

// Water thrown up where something hit it at pos with velocity vel; f scales it (1 when 0).
function splash(pos, vel, unused, f)
{
  local k = f > 0 ? f : 1.0
  add_blend_particle(pos, vec4f(0, 0, 0, 0), with(crown, { size = 0.9 * k }))
  add_blend_particle(pos + vec4f(0, 0.05, 0, 0), vec4f(0, 0, 0, 0), with(ripple, { size = 0.8 * k }))
  for (local i = 0; i < 16 * k; i++)
  {
    local up = vec4f(srnd() * 1.5, rndf(2.5, 5), srnd() * 1.5, 0.2) * k - vel * 0.2
    add_blend_particle(around(pos, 0.3 * k), up, with(droplet, { life = rndf(0.6, 1.0), mapU = 128 }))
  }
}

// Hot sparks bursting from pos along dir (any way when dir is zero); f of them (24 when 0).
function sparks(pos, dir, unused, f)
{
  local n = f > 0 ? f : 24
  for (local i = 0; i < n; i++)
  {
    local v = vec4f(srnd(), frnd(), srnd(), 0) * rndf(2, 6) + dir
    add_glow_particle(pos, vec4f(v[0], v[1], v[2], 0.6), with(spark, { life = rndf(0.4, 1.0) }))
  }
  add_glow_particle(pos, vec4f(0, 0, 0, 0), with(spark, { mapU = 448, size = 0.8, life = 0.25, accel = vec4f(0, 0, 0, 0) }))
}

// A burst of magic at pos in the colour c (a vec4f of 0..1; purple when zero), f stars (20 when 0).
function magic(pos, vel, c, f)
{
  local color = len3(c)[0] > 0 ? vec4f(c[0], c[1], c[2], 1) : 0xFFB080FF
  for (local i = 0; i < (f > 0 ? f : 20); i++)
  {
    local out = vec4f(srnd(), srnd(), srnd(), 0) * rndf(0.5, 2)
    add_glow_particle(pos + out * 0.2, vel + vec4f(out[0], out[1], out[2], 1.5),
                      with(star, { color = color, delay = frnd() * 0.2, startRoll = frnd() * 6.28 }))
  }
  for (local i = 0; i < 4; i++)
    add_glow_particle(around(pos, 0.4), vel * 0.5, with(wisp, { mapU = 256 + (irnd() % 4) * 64, color = color }))
}
