// preludeWiring.h -- fills the imports tables of everything the launcher links.
#pragma once

// First thing at start, before anything can fail.
void wire_prelude();
