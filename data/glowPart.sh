// glowPart.sh -- glow particles: fire, sparks, magic; the atlas light tinted by the particle's
// colour and scaled by its alpha, added to the scene. SINGLE_RT: one floating-point effects target.
#include "particle.h"

#ifdef PSH
FxTargets psh(ParticleOut i)
{
    return fx_light(tex2D(atlas, i.uv).rgb * i.color.rgb * i.color.a);
}
#endif
