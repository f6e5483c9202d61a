// screenshot.h -- PrintScreen: the window's picture as a PNG file in "shots/".
#pragma once
#include <time.h>

// Grabs the front buffer and writes it; the log says where, or that it failed.
void take_screenshot();

// "shots/shot%4u_%02u_%02u_%02u_%02u_%02u.png" of the local time (null: "shots/shot.png"); when
// that file exists already, the first free name with "_2", "_3" ... before ".png", so that two
// shots within one second do not overwrite each other.
void screenshot_name(const struct tm *local, bool (*exists)(const char *name), char *out, int size);
