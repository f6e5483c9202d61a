// gen/main.nut -- the world generator: relief, colours, water and houses of every new world.
//
// The engine calls generate_world(name) with "main_menu" for the world behind the menus and
// with "game" for a world to play in. Before the call it has emptied the world (flat grey
// rock, no water, no houses) and logged the random seed ("game_rnd_seed=..."), so a world can
// be made again from the log. Heights are in world units, one unit per cell of the 256 by 256
// map, which wraps around at its edges; water fills everything below height 0.
//
// A modder can change the look by editing the tables below, or write a whole new
// generate_world: every world function of the engine is listed in its documentation.

include("gen/palette.nut")

// ---- The two worlds --------------------------------------------------------------------

// One table per world: what shapes it and how much of it lies under water.
game_world <- {
  seed = null            // null: go on from the engine's seed, a new world each time
  relief = 17.0          // height of the broad simplex hills
  relief_tile = 2        // how many of them fit across the map (a power of two)
  ridges = 7.0           // height of the mountain chains laid over them
  ridge_tile = 4         // how many chains fit across the map (a power of two)
  detail = 3.0           // height of the fine fractal roughness
  faults = [1, 3]        // escarpments made by faults: fewest and most
  craters = [1, 3]
  sea_share = 0.22       // share of the map under water once the rain has shaped it
  ponds = false
  drops = 30000          // erosion raindrops
  houses = 14
  castle = true
}

menu_world <- {
  seed = 20151025        // always the same world behind the menus
  relief = 13.0
  relief_tile = 4        // smaller hills, so the flying camera always sees relief
  ridges = 3.5
  ridge_tile = 8
  detail = 2.5
  faults = [1, 2]
  craters = [0, 1]
  sea_share = 0.38       // lakes and sounds all over the map
  ponds = true           // a pond in every 64 by 64 block the sea leaves dry
  drops = 20000
  houses = 8
  castle = false
}

// ---- Helpers ---------------------------------------------------------------------------

function clamp01(t) { return t < 0 ? 0.0 : t > 1 ? 1.0 : t }

// A random integer from lo to hi, both included.
function rnd_int(lo, hi) { return lo + irnd() % (hi - lo + 1) }

// The height below which the given share of the map lies: a sorted sample of 4096 cells.
function height_quantile(heights, share)
{
  local sample = []
  for (local z = 0; z < HMAP_SIZE; z += 4)
    for (local x = 0; x < HMAP_SIZE; x += 4)
      sample.append(heights.getraw(x, z))
  sample.sort()
  return sample[(share * (sample.len() - 1)).tointeger()]
}

// Whether the land around (x, z) is flat enough to build on: the slope mask is near 1 (level
// ground) at every point of a square of the given half size.
function is_flat(slope, x, z, half)
{
  for (local dz = -half; dz <= half; dz += 2)
    for (local dx = -half; dx <= half; dx += 2)
      if (slope.getraw(x + dx, z + dz) < 0.94)
        return false
  return true
}

// ---- The steps of a world --------------------------------------------------------------

// Hills, mountain chains, roughness, escarpments and craters.
function shape_land(w)
{
  show_splash("Raising the land...", 0.05)
  add_simplex_noise(0, w.relief, w.relief_tile, 4, 0.5)

  // Mountain chains: simplex noise folded at its middle value, so that its zero lines become
  // sharp crests with long flanks, and squared, so that the valleys between them stay open.
  local crests = FloatRamp(function(t) { local r = 1 - fabs(2 * t - 1); return r * r })
  apply_height_mask(HmapMask.fromSimplexNoise(w.ridges, w.ridge_tile, 3, crests, 0.45), null)
  add_fast_noise(0, w.detail, null, GT_NONE, 255, 0.55)

  // Escarpments: a large noise amount bends each fault line into curves and bays, and a
  // modest step keeps it a cliff of a few units that the rain then cuts into.
  show_splash("Breaking the crust...", 0.15)
  for (local n = rnd_int(w.faults[0], w.faults[1]); n > 0; n--)
  {
    local dir = make_dir_xz(frnd())
    gen_fault(hmfrnd(), hmfrnd(), getx(dir), getz(dir), rndf(2.0, 4.0), rndf(0.3, 0.7), rndf(30, 50), null, GT_ROCK)
  }
  for (local n = rnd_int(w.craters[0], w.craters[1]); n > 0; n--)
    gen_crater(hmfrnd(), hmfrnd(), rndf(6, 13), rndf(0.25, 0.5))
}

// Moves the land down so that the chosen share of it lies below the water line (height 0).
function set_sea_level(share)
{
  local level = height_quantile(HmapMask.fromHeight(), share)
  apply_height_mask(HmapMask(-level), null)
}

// Base colours by height, then rain: the drops carve valleys and carry coloured sediment
// down into them. The rain fills low ground with sediment, so the water line is set again
// afterwards.
function colour_and_erode(w)
{
  show_splash("Colouring the land...", 0.3)
  recenter_hmap()
  set_sea_level(w.sea_share)
  local range = HmapMask.fromHeight().calcMinMax()
  recolor_by_height(height_ramp(range[0], range[1]), null)
  // Mottled ground: a fractal of darker and lighter tints laid thinly over the base colours
  // (heights from 0 to 0 leave the relief alone; the ramp's alpha is how much shows).
  add_fast_noise(0, 0, ColorRamp.linear([0.16, 0.24, 0.08, 0.3], [0.78, 0.70, 0.46, 0.3]), GT_NONE, 255, 0.62)

  show_splash("Calculating erosion", 0.35)
  gen_droplet_erosion(w.drops, {
    Kq = 8.0, Kr = 0.6, Kd = 0.03, Ki = 0.2
    depositBlend = 1.5
    // Wet silt weathers toward a brown-grey: each channel moves a small step toward
    // palette.silt at every deposit (rate 0.02 times reactionTime 1), so the ground along the
    // drops' paths takes on the silt colour however often they pass, and never beyond it.
    reactionTime = 1.0
    reactions = silt_reactions(0.02)
  })
  set_sea_level(w.sea_share)
}

// The menu's camera flies everywhere: a block of 64 by 64 cells that holds (almost) no water
// gets a pond dug at the lowest point of its inner part, so that the pond stays in the block.
function dig_ponds()
{
  local heights = HmapMask.fromHeight()
  for (local bz = 0; bz < HMAP_SIZE; bz += 64)
    for (local bx = 0; bx < HMAP_SIZE; bx += 64)
    {
      local wet = 0, lx = bx + 32, lz = bz + 32, lh = heights.getraw(lx, lz)
      for (local z = bz; z < bz + 64; z += 4)
        for (local x = bx; x < bx + 64; x += 4)
        {
          local h = heights.getraw(x, z)
          if (h < 0)
            wet++
          if (h < lh && x >= bx + 12 && x < bx + 52 && z >= bz + 12 && z < bz + 52)
          {
            lh = h
            lx = x
            lz = z
          }
        }
      if (wet < 16)
        flatten_circle(lx, lz, 9, -3.0, 0.85, 2.0)
    }
}

// Ground types and surfaces from height and slope: sand on the shores, rock on steep
// slopes, grass on gentle land, snow on the peaks; colours follow.
function paint_ground()
{
  show_splash("Growing grass...", 0.7)
  local heights = HmapMask.fromHeight()
  local slope = HmapMask.fromSlope()
  local range = heights.calcMinMax()
  local snow_line = range[1] * 0.78
  // A large-scale noise varies the grass and keeps shores and snow lines ragged.
  local patches = HmapMask.fromSimplexNoise(1.0, 8, 3, null, 0.5)
  // Grass laid over the ground, drier where the patch noise is low, in 17 shades from the
  // patch value -1 to 1; its alpha lets the ground colour show through.
  local grass = []
  for (local i = 0; i <= 16; i++)
  {
    local g = lerpcolor(palette.grass_dry, palette.grass_lush, clamp01(0.5 + 0.6 * (i / 8.0 - 1)))
    g[3] = 0.7
    grass.append(g)
  }

  repaint_land(function(x, z, colour, top) {
    local h = heights.getraw(x, z)
    local s = slope.getraw(x, z)
    local p = patches.getraw(x, z)
    if (h < 0.2 + 0.2 * p)
      return [lerpcolor(colour, palette.sand, h < 0 ? 0.3 : 0.75), GT_SAND]
    if (s < 0.72)
      return [lerpcolor(colour, palette.cliff, 0.7), GT_ROCK]
    if (h > snow_line + 2.0 * p && s > 0.8)
      return [colour, GT_SOIL, palette.snow, ST_SNOW]
    if (s > 0.86 && h < snow_line * 0.8)
    {
      local shade = ((p + 1) * 8 + 0.5).tointeger()
      return [colour, GT_SOIL, grass[shade < 0 ? 0 : shade > 16 ? 16 : shade], ST_GRASS]
    }
    return [colour, s < 0.8 ? GT_ROCK : GT_SOIL]
  })
}

// Water as deep as the land lies below height 0.
function fill_water()
{
  show_splash("Filling the lakes...", 0.85)
  apply_water_mask(HmapMask.fromHeight(), function(depth, h) { return h < 0 ? -h : 0.0 })
  mark_water(0.01, MARK_WATER, MARK_WATER)
}

// Houses on flat dry land away from water and from each other; the castle first, on the
// flattest large spot found.
function place_houses(w)
{
  show_splash("Building houses...", 0.92)
  local slope = HmapMask.fromSlope()
  local heights = HmapMask.fromHeight()
  if (w.castle)
    for (local tries = 0; tries < 400; tries++)
    {
      local x = irnd() % HMAP_SIZE, z = irnd() % HMAP_SIZE
      local h = heights.getraw(x, z)
      if (h > 1.0 && h < 8.0 && is_flat(slope, x, z, 4) && test_rect_mark(x - 11, z - 11, x + 11, z + 11, 15, 0))
      {
        flatten_circle(x, z, 16, get_average_circle_height(x, z, 9), 0.9, 2.0)
        place_house(x, z, -1)
        break
      }
    }
  local built = 0
  for (local tries = 0; tries < 600 && built < w.houses; tries++)
  {
    local x = irnd() % HMAP_SIZE, z = irnd() % HMAP_SIZE
    local h = heights.getraw(x, z)
    if (h < 0.8 || h > 9.0 || !is_flat(slope, x, z, 3) || !test_circle_mark(x, z, 9, MARK_HOUSE, 0))
      continue
    flatten_circle(x, z, 7, get_average_circle_height(x, z, 4), 0.8, 2.0)
    place_house(x, z, irnd() % 3)   // refused where a mark is set
    built++
  }
}

// ---- Entry points of the engine --------------------------------------------------------

function generate_world(name)
{
  local w = name == "main_menu" ? menu_world : game_world
  if (w.seed != null)
    set_rnd_seed(w.seed)
  reseed_noise()

  shape_land(w)
  colour_and_erode(w)
  if (w.ponds)
    dig_ponds()
  paint_ground()
  fill_water()
  place_houses(w)

  // Late afternoon light from the south-west shows the relief best.
  set_sun_dir(norm3(make4f(-0.55, 0.62, -0.55, 0)))
  show_splash("Done", 1.0)
}

// Events of the game-logic library: an object, or a short text.
function process_event(ev)
{
  if (typeof ev == "string")
    print("world event: " + ev + "\n")
}

// Called every update (dt in seconds) while a world is played; nothing changes over time yet.
function update_script(dt)
{
}
