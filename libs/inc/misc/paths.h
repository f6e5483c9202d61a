// paths.h -- the data folder and full paths of data files, file times, modules and the
// non-blocking test of a child process's output pipe.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include "libs/inc/misc/utils.h"
#include <stdint.h>
#include <stdio.h>

// Opaque here, the same types as <windows.h> gives them.
struct HINSTANCE__;
typedef HINSTANCE__ *HMODULE;

// The data folder: the executable's folder with its trailing separator; empty when unknown.
extern GAME_API char app_path[260];

// The executable's full file name; false (and an empty buffer) unless it fits whole.
GAME_API bool get_exe_filename(char *buf, int size);
// As get_exe_filename, cut after the last backslash, slash or colon.
GAME_API bool get_exe_path(char *buf, int size);
// A relative name joined to app_path, made absolute, with the platform's separators.
GAME_API TempString<260> make_full_path(const char *name);
// Modification time in seconds since 1970; 0 when the file cannot be queried.
GAME_API int64_t get_file_time(const char *path);

GAME_API HMODULE load_dll(const char *name);
GAME_API void *get_dll_func(HMODULE module, const char *name);
GAME_API bool free_dll(HMODULE module);

// Bytes a read of the stream gets without waiting; 1 when the pipe under it is closed,
// so that the caller's next read meets the end of the stream.
GAME_API int file_bytes_available(FILE *stream);

// Pure steps of the above, shared by both trees.
bool is_relative_path(const char *name);
void cut_after_last_separator(char *name);

// Platform steps: the absolute form of a path when it fits in size characters.
bool absolute_path(const char *path, char *out, int size);
