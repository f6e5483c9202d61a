// gen/palette.nut -- the colours of the land, shared by the world generator's steps.
//
// Colours are [red, green, blue, alpha] with channels from 0 to 1.

palette <- {
  deep = [0.23, 0.24, 0.20, 1]       // lake beds
  sand = [0.80, 0.73, 0.52, 1]
  meadow = [0.42, 0.55, 0.24, 1]
  forest = [0.24, 0.38, 0.16, 1]
  earth = [0.46, 0.38, 0.27, 1]
  cliff = [0.45, 0.42, 0.39, 1]
  peak = [0.62, 0.61, 0.60, 1]
  snow = [0.95, 0.96, 1.00, 1]
  grass_dry = [0.58, 0.60, 0.30, 1]
  grass_lush = [0.30, 0.52, 0.18, 1]
  silt = [0.44, 0.40, 0.33, 1]       // what wet sediment weathers toward
}

// Erosion colour reactions that move every colour channel toward palette.silt at the given
// rate: one reaction per channel takes rate times the channel away, and one adds rate times
// the silt colour, so the rates cancel at the silt colour.
function silt_reactions(rate)
{
  local s = palette.silt
  return [
    [[1, 0, 0, 0], [0, 0, 0, 0], rate],
    [[0, 1, 0, 0], [0, 0, 0, 0], rate],
    [[0, 0, 1, 0], [0, 0, 0, 0], rate],
    [[0, 0, 0, 0], [s[0], s[1], s[2], 0], rate],
  ]
}

// The ramp of base colours from the lowest height lo to the highest hi: lake bed, shore sand,
// meadows, forest, bare earth, grey rock and snow-capped peaks, by height above the water.
function height_ramp(lo, hi)
{
  // Heights (in world units above the water, or shares of the peak) where each colour is pure.
  local stops = [
    [-4.0, palette.deep], [0.0, palette.sand], [1.0, palette.sand], [2.0, palette.meadow],
    [0.35 * hi, palette.forest], [0.6 * hi, palette.earth], [0.8 * hi, palette.peak], [0.95 * hi, palette.snow],
  ]
  return ColorRamp(function(t) {
    local h = lo + (hi - lo) * t
    if (h <= stops[0][0])
      return stops[0][1]
    for (local i = 1; i < stops.len(); i++)
      if (h < stops[i][0])
      {
        local a = stops[i - 1], b = stops[i]
        return lerpcolor(a[1], b[1], (h - a[0]) / (b[0] - a[0]))
      }
    return stops[stops.len() - 1][1]
  })
}
