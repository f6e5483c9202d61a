// cp1252.h -- the Windows-1252 code page the game's fonts are laid out in.
#pragma once

// Unicode of each Windows-1252 code, 0 for the controls and the five unassigned codes.
unsigned cp1252_to_unicode(int c);
