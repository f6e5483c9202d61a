// blendPart.sh -- blend particles: smoke, dust, water; the atlas colour and cover tinted by the
// particle's colour, blended over the scene. SINGLE_RT: one floating-point effects target.
#include "particle.h"

#ifdef PSH
FxTargets psh(ParticleOut i)
{
    return fx_surface(tex2D(atlas, i.uv) * i.color);
}
#endif
