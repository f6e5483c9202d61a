// entity.h -- what the stand-in library's sources share: every function it exports, the class indexes.
#pragma once
#include "host/entityApi.h"
#include <string.h>

#define ENTITY_EXPORT extern "C" __declspec(dllexport)

#define ENTITY_DECLARE_FUNCTION(name, result, params) ENTITY_EXPORT result name params;
ENTITY_FUNCTIONS(ENTITY_DECLARE_FUNCTION)
#undef ENTITY_DECLARE_FUNCTION
ENTITY_EXPORT void link_gui();

// Entries of the class table (positional: the same in every build). The library's own classes;
// the other entries stay empty.
enum
{
  ENTITY_CLASS_PLAYER = 2,
};

// Deletes the destroyed objects: out of their lists and the proximity grid, then freed.
void delete_destroyed_entities();

// A class's table pointer, as every object of it holds it in its first word.
template <class C>
void *vtable_of()
{
  C prototype;
  void *vtable;
  memcpy(&vtable, (void *)&prototype, sizeof(vtable));
  return vtable;
}
