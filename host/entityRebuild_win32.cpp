// entityRebuild_win32.cpp -- rebuilding the game-logic library while the game runs: the build as a
// child process whose output is read as it comes, and the swap of the new file into place.
#include "host/entityLib.h"
#include "libs/inc/misc/refTime.h"
#include "render/errorBar.h"
#include <windows.h>

namespace
{
HANDLE entity_rebuild_pipe;    // read end of the running build's output, null when none runs
HANDLE entity_rebuild_process; // the running build
int64_t entity_rebuild_start;
OutputLines rebuild_output;

struct FileStamp
{
  int64_t time, size; // -1 for none
  bool operator==(const FileStamp &o) const { return time == o.time && size == o.size; }
};
FileStamp rejected_dll = {-1, -1};

FileStamp stamp_of(const char *path)
{
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &a))
    return {0, 0};
  return {int64_t(uint64_t(a.ftLastWriteTime.dwHighDateTime) << 32 | a.ftLastWriteTime.dwLowDateTime),
          int64_t(uint64_t(a.nFileSizeHigh) << 32 | a.nFileSizeLow)};
}

void rebuild_line(const char *text)
{
  debug("%s", text);
  if (is_error_line(text))
    append_error_message(text, -1);
}

// "rebuild_dll.bat" of the source folder through the command interpreter, in that folder, with
// its output and errors into a pipe. The batch's path is quoted whole, so no character of a
// folder name is read as a command; our own working directory stays as it is.
bool start_rebuild()
{
  TempString<260> dir = make_full_path(entity_src_dir);
  TempString<260> batch = make_full_path(TempString<260>().format("%srebuild_dll.bat", entity_src_dir.text));
  char cmd_exe[MAX_PATH];
  UINT n = GetSystemDirectoryA(cmd_exe, MAX_PATH);
  if (n == 0 || n + sizeof("\\cmd.exe") > MAX_PATH)
    return false;
  strcat(cmd_exe, "\\cmd.exe");
  char command[2 * MAX_PATH];
  snprintf(command, sizeof(command), "cmd.exe /d /s /c \"\"%s\"\"", batch.text);

  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE read_end, write_end;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0))
    return false;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = input;
  si.hStdOutput = write_end;
  si.hStdError = write_end;
  PROCESS_INFORMATION pi = {};
  BOOL started = CreateProcessA(cmd_exe, command, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, dir, &si, &pi);
  CloseHandle(write_end); // the child holds the only write end: the pipe ends when it does
  if (input != INVALID_HANDLE_VALUE)
    CloseHandle(input);
  if (!started)
  {
    CloseHandle(read_end);
    return false;
  }
  CloseHandle(pi.hThread);
  entity_rebuild_pipe = read_end;
  entity_rebuild_process = pi.hProcess;
  return true;
}

void finish_rebuild()
{
  rebuild_output.finish(rebuild_line);
  DWORD code = 1;
  GetExitCodeProcess(entity_rebuild_process, &code);
  CloseHandle(entity_rebuild_pipe);
  CloseHandle(entity_rebuild_process);
  entity_rebuild_pipe = nullptr;
  entity_rebuild_process = nullptr;
  TempString<260> new_dll = make_full_path("entity_new.dll");
  if (code == 0)
  {
    clear_rejected_entity_dll();
    debug("=== DLL rebuild done in %d ms", get_time_msec(get_ref_time() - entity_rebuild_start));
    return;
  }
  // Whatever file the failed build left is not swapped in.
  reject_entity_dll(new_dll);
  append_error_message("entity rebuild failed!!!", -1);
  debug("!!! failed to rebuild entity DLL (code %d)", int(code));
}

// Reads what the build has written so far, never waiting; finishes the rebuild once its output
// has ended and the process has exited.
void read_rebuild_output()
{
  for (;;)
  {
    DWORD avail = 0;
    if (!PeekNamedPipe(entity_rebuild_pipe, nullptr, 0, nullptr, &avail, nullptr))
      break; // every writer has closed its end
    if (avail == 0)
      return;
    char buf[4096];
    DWORD got = 0;
    if (!ReadFile(entity_rebuild_pipe, buf, avail < sizeof(buf) ? avail : sizeof(buf), &got, nullptr))
      break;
    rebuild_output.add(buf, int(got), rebuild_line);
  }
  if (WaitForSingleObject(entity_rebuild_process, 0) == WAIT_OBJECT_0)
    finish_rebuild();
}
}

bool rebuild_entity_step()
{
  if (entity_rebuild_pipe)
  {
    read_rebuild_output();
    return entity_rebuild_pipe != nullptr;
  }
  if (!entity_sources_changed())
    return false;
  // Scanned again, so the list follows imports added and removed.
  entity_sources.clear();
  scan_entity_sources(entity_main_source);
  set_error_message(nullptr);
  debug("=== rebuilding entity DLL");
  entity_rebuild_start = get_ref_time();
  if (!start_rebuild())
  {
    debug("!!! Error starting DLL rebuild");
    return true;
  }
  read_rebuild_output();
  return true;
}

bool replace_entity_dll(const char *new_dll)
{
  TempString<260> dll = make_full_path("entity.dll"), backup = make_full_path("entity_old.dll");
  bool backed_up = MoveFileExA(dll, backup, MOVEFILE_REPLACE_EXISTING);
  if (MoveFileExA(new_dll, dll, MOVEFILE_REPLACE_EXISTING))
    return true;
  DWORD error = GetLastError();
  if (backed_up)
    MoveFileExA(backup, dll, MOVEFILE_REPLACE_EXISTING);
  TempString<160> text;
  append_error_message(text.format("Can't move entity_new.dll into place (error %lu): the running library stays", error), -1);
  return false;
}

void reject_entity_dll(const char *path) { rejected_dll = stamp_of(path); }

void clear_rejected_entity_dll() { rejected_dll = {-1, -1}; }

bool is_rejected_entity_dll(const char *path) { return stamp_of(path) == rejected_dll; }
