// gameWiring.h -- fills the imports table of every subsystem the game program links.
#pragma once

// First thing at start, before anything can fail.
void wire_game();
