// player.ls -- the local player: flies over the land, never below it, around the wrapping world.
#include "deps/entity/entity.h"
#include "libs/inc/misc/rnd.h"

#ifdef ENTITY_BUILD_B
// The second build of the hot-reload tests: another name and another eye height.
static const char *const PLAYER_CLASS_NAME = "Player B";
static const float EYE_HEIGHT = 2.5f;
#else
static const char *const PLAYER_CLASS_NAME = "Player";
static const float EYE_HEIGHT = 1.5f;
#endif

// On the land at the middle of the world.
static vec4f start_position()
{
  return make4(128, get_land_height(128, 128), 128, 1);
}

// x and z folded into the world, feet not below the land.
static vec4f on_or_above_land(vec4f p)
{
  p = wrap_world(p);
  float ground = get_land_height(getX(p), getZ(p));
  return getY(p) < ground ? make4(getX(p), ground, getZ(p), 1) : p;
}

Player::Player() : pos(make4(128, 0, 128, 1)), heightAboveLand(0) {}

const char *Player::getClassName() { return PLAYER_CLASS_NAME; }

// The player keeps its height above the land through a new world.
void Player::onWorldGenStart() { heightAboveLand = getY(pos) - get_land_height(getX(pos), getZ(pos)); }

void Player::onWorldGenEnd()
{
  generate_objects();
  float ground = get_land_height(getX(pos), getZ(pos));
  pos = make4(getX(pos), ground + maxf(heightAboveLand, 0), getZ(pos), 1);
}

void Player::move(float, float, vec4f dir, const Matrix44 &, int)
{
  pos = on_or_above_land(_mm_add_ps(pos, _mm_and_ps(dir, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)))));
}

vec4f Player::getEyePos() { return _mm_add_ps(pos, yOnly(EYE_HEIGHT)); }

void Player::reset() { pos = start_position(); }
