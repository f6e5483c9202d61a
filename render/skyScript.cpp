// skyScript.cpp -- the sky's script machine, the colour sets and their blend.
//
// A failing script shows its message once and then silently uses the built-in colours until
// the next reload, so that a sun moved every update does not open a box every update.
#include "render/sky.h"
#include "libs/inc/squirrel/sqbind.h"
#include "libs/inc/misc/debug.h"
#include <stdio.h>

// Gets the sky's colours from a script function of the sun's angle and blends them between
// updates. init_sky_script starts the machine, binds the function and makes the current, previous
// and frame colours agree. From then on update_sky copies current to previous, set_sky_sun_dir
// computes a new current set, and interpolate_sky mixes the two for the frame. The two derived
// colours are not kept per update but recomputed from each frame set.
vec4f sun_dir;
vec4f sky_colors[SKY_COLORS];
SqReloadableVM sky_vm;

static vec4f sun_current, sun_previous;
static vec4f colors_current[SKY_SCRIPT_COLORS], colors_previous[SKY_SCRIPT_COLORS];
static float cos20;
static sqbind::SqFunc<sqbind::SqObject> get_sky_colors;
static bool error_shown;

static const float builtin_colors[SKY_SCRIPT_COLORS][3] = {
    {1, 1, 1}, {0, 0, 0}, {0.45f, 0.15f, 0.06f}, {0, 0, 0}, {1, 0, 0},
    {0.346021f, 0, 0}, {1, 0, 0}, {3, 6, 15}, {2, 0, 0}, {2, 0, 0},
};

vec4f sky_sun_constant() { return select(xyzMask(), sun_dir, splat(cos20)); }

static void show_sky_error(const char *text)
{
  if (error_shown)
    return;
  error_shown = true;
  char message[1024];
  snprintf(message, sizeof message, "Error in sky script:\n%s", text);
  error_message(message);
}

// x, y, z over their length; a zero vector stays zero.
static vec4f normalize3(vec4f v)
{
  float len = getX(len3(v));
  return len > 0 ? and4(v, xyzMask()) * (1.0f / len) : zero4();
}

void compute_sky_colors(vec4f sun, vec4f out[SKY_SCRIPT_COLORS])
{
  if (!get_sky_colors.isNull())
  {
    float y = getY(sun);
    // Rounding can leave y just outside -1..1, where acosf gives NaN. A sun overhead gives 0
    // degrees, one on the horizon 90.
    y = y < -1 ? -1 : y > 1 ? 1 : y;
    float angle = acosf(y) * 57.29577951f;
    try
    {
      sqbind::SqObject list = get_sky_colors(angle);
      for (int i = 0; i < SKY_SCRIPT_COLORS; i++)
      {
        sqbind::SqObject item = sqbind::getArrayItem<sqbind::SqObject>(sky_vm.vm, list, i);
        float r = sqbind::getArrayItem<float>(sky_vm.vm, item, 0);
        float g = sqbind::getArrayItem<float>(sky_vm.vm, item, 1);
        float b = sqbind::getArrayItem<float>(sky_vm.vm, item, 2);
        out[i] = make4(r, g, b, 0);
      }
      return;
    }
    catch (const sqbind::SquirrelError &e)
    {
      // The script may have filled part of out before failing; the loop below overwrites all ten,
      // so the two sources never mix.
      show_sky_error(e.message);
    }
  }
  for (int i = 0; i < SKY_SCRIPT_COLORS; i++)
    out[i] = make4(builtin_colors[i][0], builtin_colors[i][1], builtin_colors[i][2], 0);
}

void derive_sky_colors(vec4f colors[SKY_COLORS])
{
  // Run after each blend, since the exponential is not linear: blending items 10 and 11 themselves
  // would give other values.
  vec4f c0 = colors[0], c1 = colors[1], c2 = colors[2];
  colors[10] = c0 + c1 * exp4(c2 * -5.0f);
  colors[11] = c0 + c1 * exp4(neg4(c2));
}

// The colours of sun_dir become the current, previous and frame sets.
static void settle_sky()
{
  compute_sky_colors(sun_dir, colors_current);
  // Previous is set too, so the next blend doesn't fade in from old colours.
  for (int i = 0; i < SKY_SCRIPT_COLORS; i++)
    colors_previous[i] = sky_colors[i] = colors_current[i];
  derive_sky_colors(sky_colors);
}

static void bind_sky_function()
{
  try
  {
    get_sky_colors.bind(sky_vm.vm, "get_sky_colors");
  }
  catch (const sqbind::SquirrelError &e)
  {
    show_sky_error(e.message);
  }
}

void init_sky_script()
{
  // Set before settle_sky, which reads sun_dir. The vector becomes about (0, 0.316, 0.949), a sun
  // 18 degrees above the horizon.
  sun_dir = sun_current = sun_previous = normalize3(make4(0, 1, 3, 0));
  cos20 = cosf(20.0f * 0.0174532925f);
  error_shown = false;
  if (!sky_vm.init(1024))
    fatal("error creating sky script VM");
  try
  {
    if (!sky_vm.runFile("sky.nut"))
      fatal("error in sky script");
  }
  catch (const sqbind::SquirrelError &e)
  {
    show_sky_error(e.message);
  }
  // A script that failed to run can fail here again; error_shown keeps that to one message.
  bind_sky_function();
  settle_sky();
}

void close_sky_script()
{
  // The function object is let go before the machine it was bound in closes.
  get_sky_colors.reset();
  sky_vm.close();
}

void update_sky(float)
{
  // Has to precede the update's set_sky_sun_dir, which overwrites the current set. Without a new
  // sun both sets become equal and the blend stands still.
  for (int i = 0; i < SKY_SCRIPT_COLORS; i++)
    colors_previous[i] = colors_current[i];
  sun_previous = sun_current;
}

void interpolate_sky(float k)
{
  // A straight blend of unit vectors falls short of length 1: halfway between two at right angles
  // it is 0.707.
  sun_dir = normalize3(lerp4(sun_previous, sun_current, k));
  for (int i = 0; i < SKY_SCRIPT_COLORS; i++)
    sky_colors[i] = lerp4(colors_previous[i], colors_current[i], k);
  derive_sky_colors(sky_colors);
}

void set_sky_sun_dir(vec4f direction, bool interpolate)
{
  sun_current = normalize3(direction);
  compute_sky_colors(sun_current, colors_current);
  if (interpolate)
    return;
  sun_dir = sun_previous = sun_current;
  for (int i = 0; i < SKY_SCRIPT_COLORS; i++)
    colors_previous[i] = sky_colors[i] = colors_current[i];
  derive_sky_colors(sky_colors);
}

void reload_sky_script()
{
  if (!sky_vm.vm || !sky_vm.filesChanged())
    return;
  error_shown = false;
  try
  {
    sky_vm.reload(false);
    get_sky_colors.bind(sky_vm.vm, "get_sky_colors");
  }
  catch (const sqbind::SquirrelError &e)
  {
    show_sky_error(e.message);
  }
  settle_sky();
}
