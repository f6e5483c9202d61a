// sky.nut -- the colours of the sky and of the light on the world, from the height of the sun.
//
// The engine calls get_sky_colors(angle) whenever the sun moves, with the sun's angle from the
// zenith in degrees: 0 straight overhead, 90 on the horizon, more than 90 below it. It returns
// ten colours, each [red, green, blue] (1 is full brightness; more is allowed):
//
//   0  horizon     the sky at the horizon, and the haze the land fades into
//   1  gain        sky at height e above the horizon (e = 1 overhead): horizon + gain * exp(-falloff / e)
//   2  falloff     so the sky overhead is horizon + gain * exp(-falloff)
//   3  glow        light around the sun in the sky, and the sun's disc
//   4  sunlight    the sun's light on land and water
//   5  ambient     the sky's light on land, from everywhere
//   6  water       the colour of deep water in full light
//   7  haze        how thick the air is, per channel (blue scatters most)
//   8  [glow tightness, sun disc brightness, unused]
//   9  [water glint strength, unused, unused]
//
// The engine saves this file's changes while the game runs: edit, save, and look at the sky.
// If this script fails, the game shows the error once and paints the world in its red
// built-in colours until the script works again.

// The look of the sky at some heights of the sun (degrees above the horizon), lowest first.
// Between two of them every colour is blended smoothly.
sky_keys <- [
  { elevation = -90, horizon = [0.03, 0.04, 0.08], zenith = [0.008, 0.012, 0.035], glow = [0, 0, 0],
    sun = [0, 0, 0], ambient = [0.07, 0.085, 0.15], water = [0.02, 0.03, 0.06], haze = [4, 4, 5],
    tightness = 8, disc = 0, glint = 0 },
  { elevation = -18, horizon = [0.03, 0.04, 0.08], zenith = [0.008, 0.012, 0.035], glow = [0, 0, 0],
    sun = [0, 0, 0], ambient = [0.07, 0.085, 0.15], water = [0.02, 0.03, 0.06], haze = [4, 4, 5],
    tightness = 8, disc = 0, glint = 0 },
  // Dusk: the sun is down, its last light purple on the horizon.
  { elevation = -5, horizon = [0.3, 0.19, 0.26], zenith = [0.05, 0.07, 0.18], glow = [0.4, 0.12, 0.06],
    sun = [0.05, 0.03, 0.03], ambient = [0.15, 0.13, 0.19], water = [0.02, 0.035, 0.06], haze = [5, 5, 6],
    tightness = 3, disc = 0, glint = 0.1 },
  // Sunset: an orange horizon under a blue sky.
  { elevation = 2, horizon = [0.98, 0.56, 0.3], zenith = [0.2, 0.3, 0.56], glow = [1.1, 0.5, 0.15],
    sun = [1.0, 0.56, 0.3], ambient = [0.28, 0.24, 0.3], water = [0.04, 0.08, 0.12], haze = [6, 7.5, 10],
    tightness = 4, disc = 2, glint = 1 },
  // Golden hour.
  { elevation = 12, horizon = [0.95, 0.8, 0.62], zenith = [0.3, 0.48, 0.82], glow = [0.75, 0.45, 0.2],
    sun = [1.05, 0.86, 0.64], ambient = [0.3, 0.32, 0.4], water = [0.05, 0.14, 0.2], haze = [6, 8, 12],
    tightness = 8, disc = 3, glint = 1.4 },
  // Day.
  { elevation = 40, horizon = [0.76, 0.85, 0.95], zenith = [0.2, 0.43, 0.85], glow = [0.4, 0.35, 0.25],
    sun = [1.02, 0.98, 0.88], ambient = [0.3, 0.34, 0.44], water = [0.04, 0.16, 0.24], haze = [5, 7, 11],
    tightness = 14, disc = 3, glint = 1.5 },
  { elevation = 90, horizon = [0.78, 0.87, 0.97], zenith = [0.18, 0.41, 0.86], glow = [0.4, 0.36, 0.27],
    sun = [1.05, 1.01, 0.92], ambient = [0.31, 0.35, 0.45], water = [0.04, 0.17, 0.25], haze = [5, 7, 11],
    tightness = 16, disc = 3, glint = 1.5 }
]

// How fast the sky turns from the horizon colour to the zenith colour, per channel.
sky_falloff <- [0.35, 0.3, 0.22]

function mix(a, b, t) { return a + (b - a) * t }

function mix_rgb(a, b, t) { return [mix(a[0], b[0], t), mix(a[1], b[1], t), mix(a[2], b[2], t)] }

// The key at this elevation: the two keys around it blended, eased at both ends.
function sky_at(elevation)
{
  local i = 0
  while (i < sky_keys.len() - 2 && elevation > sky_keys[i + 1].elevation)
    i++
  local a = sky_keys[i], b = sky_keys[i + 1]
  local t = (elevation - a.elevation) / (b.elevation - a.elevation)
  t = t < 0 ? 0.0 : t > 1 ? 1.0 : t
  t = t * t * (3 - 2 * t)
  local key = {}
  foreach (name, value in a)
    key[name] <- typeof value == "array" ? mix_rgb(value, b[name], t) : mix(value, b[name], t)
  return key
}

function get_sky_colors(angle)
{
  local k = sky_at(90.0 - angle)
  // The gain that makes the sky overhead exactly the key's zenith colour.
  local gain = []
  for (local c = 0; c < 3; c++)
    gain.append((k.zenith[c] - k.horizon[c]) / exp(-sky_falloff[c]))
  return [k.horizon, gain, sky_falloff, k.glow, k.sun, k.ambient, k.water, k.haze,
          [k.tightness, k.disc, 0], [k.glint, 0, 0]]
}
