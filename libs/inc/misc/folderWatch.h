// folderWatch.h -- a change watch on the data folder, polled from the main loop (game program).
#pragma once

// Opens app_path for change notification and polls once. Without the folder every poll
// does nothing.
void init_folder_watch();
// Never waits. Each changed name of a completed read goes to on_change (UTF-8, at most 259
// bytes) when given; a new read is requested at the next poll.
void poll_folder_watch(void (*on_change)(const char *name) = nullptr);
// Cancels the pending read and closes the folder and its event.
void close_folder_watch();
