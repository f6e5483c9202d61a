// soundWiring.h -- the sound layer's entries in the other subsystems' imports tables.
#pragma once

// Points the terrain's sound entries (the land-moving sound, stop_all_3d_sounds, the world's
// enter_world) at the sound layer. The game program's wiring file calls it at start.
void wire_sound_into_terrain();
