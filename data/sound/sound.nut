// sound.nut -- what the game sounds like: the sound files, and one function per sound event.
//
// The game calls events.<name>() whenever that event happens and plays the channel it returns
// (0 plays nothing). 3D events are placed where they happen; the others play as they are.
// Edit this file while the game runs and it is loaded again: every sound below is freed and
// loaded anew.
//
// load_sample(path, max playbacks, flags): SNDF_3D for sounds with a place (mono files only),
// SNDF_LOOP for sounds that repeat until stopped. When all playbacks of a 3D sample are busy the
// one furthest away makes room, of a 2D sample the oldest.

function sample(name, max, flags)
{
  return load_sample("sound/" + name + ".wav", max, flags)
}

local one_shot = SNDF_3D
local looping = SNDF_3D | SNDF_LOOP

local samples = {
  portal_use = sample("portal_use", 2, one_shot)
  enter_world = sample("enter_world", 1, 0)
  portal_appear = sample("portal_appear", 2, one_shot)
  player_hit = sample("player_hit", 2, 0)
  spell_appear = sample("spell_appear", 4, one_shot)
  spell_loop = sample("spell_loop", 8, looping)
  spell_discharge = sample("spell_discharge", 4, one_shot)
  pick_up = sample("pick_up", 2, 0)
  cast = sample("cast", 4, one_shot)
  missile = sample("missile", 8, looping)
  fireball_cast = sample("fireball_cast", 4, one_shot)
  fireball_loop = sample("fireball_loop", 8, looping)
  explosion = sample("explosion", 6, one_shot)
  splash = sample("splash", 4, one_shot)
  meteor_cast = sample("meteor_cast", 2, one_shot)
  meteor_loop = sample("meteor_loop", 4, looping)
  meteor_hit = sample("meteor_hit", 4, one_shot)
  lightning_cast = sample("lightning_cast", 4, one_shot)
  thunder_cast = sample("thunder_cast", 2, one_shot)
  storm_loop = sample("storm_loop", 4, looping)
  crackle = sample("crackle", 6, one_shot)
  burn_loop = sample("burn_loop", 8, looping)
  tree_grow = sample("tree_grow", 4, one_shot)
  land_rumble = sample("land_rumble", 8, looping)
  mana_hum = sample("mana_hum", 4, looping)
  wyvern_roar = sample("wyvern_roar", 2, one_shot)
  wyvern_wings = sample("wyvern_wings", 4, looping)
  wyvern_attack = sample("wyvern_attack", 3, one_shot)
  wyvern_hit = sample("wyvern_hit", 3, one_shot)
  bird_chirp = sample("bird_chirp", 6, one_shot)
  bird_hit = sample("bird_hit", 3, one_shot)
}

// Distances (in world cells) inside which a sound is at full volume, and beyond which it gets
// no quieter.
set_sample_dist(samples.land_rumble, 8, 120)
set_sample_dist(samples.meteor_hit, 12, 200)
set_sample_dist(samples.explosion, 8, 160)
set_sample_dist(samples.crackle, 10, 200)
set_sample_volume(samples.mana_hum, 0.5)
set_sample_volume(samples.bird_chirp, 0.6)

// Music streams from its file; at its end it starts again from the beginning (0 seconds).
local music = load_music("sound/music.wav", 0.0)
local music_started = false

// A channel of the sample at volume, a little louder or softer each time when vary is given.
function channel(s, volume = 1.0, vary = 0.0)
{
  local ch = get_channel(s)
  if (ch != 0)
    set_channel_volume(ch, volume * (1.0 - vary * (game_rnd() % 1000) / 1000.0))
  return ch
}

// A 3D channel with its own distances.
function placed(s, min, max, volume = 1.0)
{
  local ch = channel(s, volume, 0.2)
  if (ch != 0)
    set_channel_3d_params(ch, min, max)
  return ch
}

events <- {
  use_portal = function() { return placed(samples.portal_use, 6, 150) }
  enter_world = function()
  {
    if (!music_started && music != 0)
    {
      set_channel_volume(music, 0.3)
      play_channel(music, false)
      music_started = true
    }
    return channel(samples.enter_world, 0.9)
  }
  portal_appears = function() { return placed(samples.portal_appear, 6, 150) }
  player_hit = function() { return channel(samples.player_hit, 1.0, 0.2) }
  spell_appears = function() { return placed(samples.spell_appear, 3, 80, 0.7) }
  spell_loop = function() { return placed(samples.spell_loop, 2, 40, 0.5) }
  spell_discharge = function() { return placed(samples.spell_discharge, 4, 100) }
  pick_up_spell = function() { return channel(samples.pick_up, 0.8) }
  generic_cast = function() { return placed(samples.cast, 4, 100) }
  generic_missile = function() { return placed(samples.missile, 4, 100, 0.8) }
  fireball_cast = function() { return placed(samples.fireball_cast, 4, 100) }
  fireball_missile = function() { return placed(samples.fireball_loop, 4, 100, 0.8) }
  fireball_hit = function() { return placed(samples.explosion, 8, 160) }
  fireball_hit_water = function() { return placed(samples.splash, 6, 120) }
  meteor_cast = function() { return placed(samples.meteor_cast, 6, 150) }
  meteor_missile = function() { return placed(samples.meteor_loop, 8, 200) }
  meteor_hit = function() { return placed(samples.meteor_hit, 12, 200) }
  lightning_cast = function() { return placed(samples.lightning_cast, 4, 100) }
  thstorm_cast = function() { return placed(samples.thunder_cast, 8, 150) }
  thstorm_missile = function() { return placed(samples.storm_loop, 8, 150, 0.7) }
  thstorm_lightning = function() { return placed(samples.crackle, 10, 200) }
  burn_loop = function() { return placed(samples.burn_loop, 3, 60, 0.6) }
  tree_regrows = function() { return placed(samples.tree_grow, 3, 60, 0.7) }
  // The land's own code places, starts and fades this one: it starts silent, and the land
  // slides it up to full volume.
  land_moving = function() { return channel(samples.land_rumble, 0.0) }
  mana_idle = function() { return placed(samples.mana_hum, 2, 40) }
  wyvern_spawn = function() { return placed(samples.wyvern_roar, 8, 150) }
  wyvern_idle = function() { return placed(samples.wyvern_wings, 4, 80, 0.6) }
  wyvern_attack = function() { return placed(samples.wyvern_attack, 6, 120) }
  wyvern_hit = function() { return placed(samples.wyvern_hit, 6, 120) }
  bird_idle = function() { return placed(samples.bird_chirp, 3, 60) }
  bird_hit = function() { return placed(samples.bird_hit, 3, 60) }
}
