// renderHooks.cpp -- the no-op defaults of the renderer's calls into the host.
#include "render/renderHooks.h"

namespace
{
void no_frame(float) {}
void nothing() {}
}

RenderHooks render_default_hooks()
{
  RenderHooks h;
  h.draw_game_frame = no_frame;
  h.draw_splash = nothing;
  h.app_after_resize = nothing;
  return h;
}

RenderHooks render_hooks = render_default_hooks();
