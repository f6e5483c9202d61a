// folderWatch_win32.cpp -- overlapped change reads on the data folder. Invariant: while a read
// is pending the system may write into the buffer, so it is cancelled and waited for before
// the handles close.
#include "libs/inc/misc/folderWatch.h"
#include "libs/inc/misc/paths.h"
#include <windows.h>

namespace
{
HANDLE folder = INVALID_HANDLE_VALUE;
OVERLAPPED overlapped;
alignas(DWORD) BYTE changes[64000];
bool read_pending = false;

const DWORD watched =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE;

void report_changes(DWORD size, void (*on_change)(const char *))
{
  DWORD at = 0;
  // A read of 0 bytes means the buffer overflowed: nothing in it is valid.
  while (size >= sizeof(FILE_NOTIFY_INFORMATION) && at <= size - sizeof(FILE_NOTIFY_INFORMATION))
  {
    const FILE_NOTIFY_INFORMATION *info = reinterpret_cast<const FILE_NOTIFY_INFORMATION *>(changes + at);
    DWORD name_at = at + DWORD(offsetof(FILE_NOTIFY_INFORMATION, FileName));
    if (info->FileNameLength > size - name_at)
      break;
    char name[260];
    int n = 0;
    // A name longer than the buffer keeps the characters that fit.
    for (int len = int(info->FileNameLength / sizeof(WCHAR)); len > 0 && n <= 0; len--)
      n = WideCharToMultiByte(CP_UTF8, 0, info->FileName, len, name, sizeof(name) - 1, nullptr, nullptr);
    name[n > 0 ? n : 0] = 0;
    if (on_change)
      on_change(name);
    if (!info->NextEntryOffset)
      break;
    at += info->NextEntryOffset;
  }
}
} // namespace

void init_folder_watch()
{
  close_folder_watch();
  folder = CreateFileA(app_path, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  ZeroMemory(&overlapped, sizeof(overlapped));
  overlapped.hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  read_pending = false;
  poll_folder_watch();
}

void poll_folder_watch(void (*on_change)(const char *name))
{
  if (folder == INVALID_HANDLE_VALUE || !overlapped.hEvent)
    return;
  if (!read_pending)
  {
    if (!ReadDirectoryChangesW(folder, changes, sizeof(changes), TRUE, watched, nullptr, &overlapped,
                               nullptr))
      return;
    read_pending = true;
  }
  DWORD size = 0;
  if (!GetOverlappedResult(folder, &overlapped, &size, FALSE))
  {
    // Still running; any other error ended the read, so the next poll asks again.
    if (GetLastError() != ERROR_IO_INCOMPLETE)
      read_pending = false;
    return;
  }
  read_pending = false;
  report_changes(size, on_change);
}

void close_folder_watch()
{
  if (folder != INVALID_HANDLE_VALUE)
  {
    if (read_pending)
    {
      DWORD size;
      CancelIo(folder);
      GetOverlappedResult(folder, &overlapped, &size, TRUE);
      read_pending = false;
    }
    CloseHandle(folder);
    folder = INVALID_HANDLE_VALUE;
  }
  if (overlapped.hEvent)
  {
    CloseHandle(overlapped.hEvent);
    overlapped.hEvent = nullptr;
  }
}
