// sqext.h -- our additions to the 3.0.4 interface: what a host's debug report reads from a bare
// handle without a machine.
#ifndef SQEXT_H
#define SQEXT_H
#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

// The C function of a native closure; null for any other value.
SQUIRREL_API SQFUNCTION sq_objnativefunction(const HSQOBJECT *o);
// The user pointer and the release hook of a class instance; null for any other value.
SQUIRREL_API SQUserPointer sq_objinstanceup(const HSQOBJECT *o);
SQUIRREL_API SQRELEASEHOOK sq_objinstancehook(const HSQOBJECT *o);

#ifdef __cplusplus
}
#endif

#endif
