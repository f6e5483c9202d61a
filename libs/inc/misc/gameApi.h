// gameApi.h -- GAME_API marks each declaration the game program exports to the game-logic
// library: the base library, the script layer, the terrain, the renderer and the host.
//
// Our code in the Windows tree exports it (the launcher too, which compiles in the same base
// library: both programs export the foundation under the same names); the game-logic library,
// built with VELMORA_GAME_LOGIC, imports it from game.exe. The native tree has no exports. The
// names game.exe must export are listed in host/gameExports.txt and checked under Wine.
#pragma once

#if !defined(_WIN32)
#define GAME_API
#elif defined(VELMORA_GAME_LOGIC)
#define GAME_API __declspec(dllimport)
#else
#define GAME_API __declspec(dllexport)
#endif
