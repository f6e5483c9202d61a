// fatal_test.cpp -- fatal and quit_game seen from outside: a child program's exit code, its
// standard output and error, and the error box, found by its caption and closed from here.
#include <gtest/gtest.h>
#include "libs/inc/misc/paths.h"
#include <windows.h>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct ChildRun
{
  DWORD code = 0;
  bool ended = false;
  std::string out, err;
  std::vector<std::string> boxes; // the text of every error box that opened
};

std::string read_all(HANDLE pipe)
{
  std::string text;
  char buf[4096];
  DWORD n;
  while (ReadFile(pipe, buf, sizeof(buf), &n, nullptr) && n > 0)
    text.append(buf, n);
  return text;
}

BOOL CALLBACK find_text(HWND child, LPARAM found)
{
  char cls[32];
  GetClassNameA(child, cls, sizeof(cls));
  int len = GetWindowTextLengthA(child);
  if (_stricmp(cls, "Static") == 0 && len > 0)
  {
    std::string text(size_t(len) + 1, '\0');
    GetWindowTextA(child, &text[0], len + 1);
    text.resize(size_t(len));
    *reinterpret_cast<std::string *>(found) = text;
    return FALSE;
  }
  return TRUE;
}

// "error N (the system's text for it)", for a failure message.
std::string error_text(DWORD code)
{
  char text[256] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                 nullptr);
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
    s.pop_back();
  return "error " + std::to_string(code) + (s.empty() ? "" : " (" + s + ")");
}

std::string unique_title()
{
  static int runs = 0;
  return "Velmora fatal test " + std::to_string(GetCurrentProcessId()) + "." + std::to_string(++runs);
}

// Wine's X driver waits seconds for a window manager to take down a managed window, and the
// test display has none: the child's windows, its error box among them, go unmanaged.
void leave_child_windows_unmanaged()
{
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\fatal_child.exe\\X11 Driver", 0, nullptr,
                      0, KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS)
  {
    RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE *>("N"), 2);
    RegCloseKey(key);
  }
}

// Runs fatal_child with the given ending. Each error box that opens is recorded, handed to
// on_box (which answers whether to close it) and closed with its OK button.
ChildRun run_child(const char *ending, std::string &title,
                   const std::function<bool(HWND box)> &on_box = [](HWND) { return true; })
{
  static bool unmanaged = (leave_child_windows_unmanaged(), true);
  (void)unmanaged;
  ChildRun run;
  title = unique_title();
  char folder[260];
  get_exe_path(folder, sizeof(folder));
  std::string exe = std::string(folder) + "fatal_child.exe";
  std::string cmd = "\"" + exe + "\" " + ending + " \"" + title + "\"";

  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  if (!CreatePipe(&out_read, &out_write, &inherit, 1 << 16) || !CreatePipe(&err_read, &err_write, &inherit, 1 << 16))
  {
    ADD_FAILURE() << "cannot make the child's pipes: " << error_text(GetLastError());
    return run;
  }
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out_write;
  si.hStdError = err_write;
  PROCESS_INFORMATION pi = {};
  BOOL started = CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  DWORD error = started ? 0 : GetLastError();
  CloseHandle(out_write);
  CloseHandle(err_write);
  if (!started)
  {
    CloseHandle(out_read);
    CloseHandle(err_read);
    ADD_FAILURE() << "cannot start " << exe << ": " << error_text(error);
    return run;
  }
  std::thread out_reader([&] { run.out = read_all(out_read); });
  std::thread err_reader([&] { run.err = read_all(err_read); });

  const std::string caption = title + " - FATAL ERROR";
  HWND handled = nullptr;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 30000)
  {
    if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0)
    {
      run.ended = true;
      break;
    }
    HWND box = FindWindowA(nullptr, caption.c_str());
    if (!box || box == handled || !IsWindowVisible(box))
      continue;
    handled = box;
    std::string text;
    EnumChildWindows(box, find_text, LPARAM(&text));
    run.boxes.push_back(text);
    if (on_box(box))
      PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
  if (!run.ended)
  {
    ADD_FAILURE() << "child still running: " << ending;
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, INFINITE);
  }
  GetExitCodeProcess(pi.hProcess, &run.code);
  out_reader.join();
  err_reader.join();
  CloseHandle(out_read);
  CloseHandle(err_read);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return run;
}
}

TEST(Fatal, FailedAssertShowsBoxThenClosesAndExits100)
{
  std::string title;
  bool running_while_shown = false;
  ChildRun run = run_child("assert", title, [&](HWND) {
    running_while_shown = true; // the box waits for us: the process has not gone on
    return true;
  });
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.code, 100u);
  // The child logged where its check is: "assert at FILE(LINE)".
  size_t at = run.out.find("assert at ");
  ASSERT_NE(at, std::string::npos) << run.out;
  std::string where = run.out.substr(at + 10, run.out.find("\r\n", at) - at - 10);
  std::string message = where + ": failed ASSERT(argc == 1)";
  EXPECT_EQ(run.err, "\r\n\r\n" + message + "\r\n");
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_TRUE(running_while_shown);
  EXPECT_EQ(run.boxes[0], message);
  EXPECT_EQ(run.out, "assert at " + where + "\r\nERROR: " + message + "\r\nclosing...\r\nclosed all systems\r\n");
}

TEST(Fatal, ContainerCheckNamesItsSourceLineAndExpression)
{
  std::string title;
  ChildRun run = run_child("container", title);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.code, 100u);
  ASSERT_EQ(run.boxes.size(), 1u);
  const std::string &message = run.boxes[0];
  EXPECT_TRUE(std::regex_match(message, std::regex(".*cont[/\\\\]dynArray\\.h\\([0-9]+\\): failed "
                                                   "ASSERT\\(at>=0 && at<=num\\)")))
      << message;
  EXPECT_EQ(run.err, "\r\n\r\n" + message + "\r\n");
  EXPECT_EQ(run.out, "ERROR: " + message + "\r\nclosing...\r\nclosed all systems\r\n");
}

TEST(Fatal, LongMessageIsCutInTheBoxOnly)
{
  std::string title;
  ChildRun run = run_child("long", title);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.code, 100u);
  EXPECT_EQ(run.err, "\r\n\r\n" + std::string(5000, 'x') + "\r\n");
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0], std::string(4095, 'x'));
}

TEST(Fatal, FatalInClosingRoutineEndsAtOnce)
{
  std::string title;
  ChildRun run = run_child("fatal_in_closing", title);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.code, 100u);
  EXPECT_EQ(run.boxes.size(), 1u); // no second box
  EXPECT_EQ(run.err, "\r\n\r\nfirst fatal\r\n\r\n\r\nagain from the closing routine\r\n");
  EXPECT_EQ(run.out, "ERROR: first fatal\r\nclosing...\r\n"); // the closing routine ran once
}

TEST(Fatal, FatalFromWindowMessageWhileBoxIsOpenEndsAtOnce)
{
  std::string title;
  ChildRun run = run_child("fatal_in_window", title, [&](HWND) {
    HWND child_window = FindWindowA(nullptr, (title + " window").c_str());
    EXPECT_NE(child_window, nullptr);
    PostMessageA(child_window, WM_USER, 2, 0); // the box's own loop hands it on
    return false;
  });
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.code, 100u);
  EXPECT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.err, "\r\n\r\nfirst fatal\r\n\r\n\r\nfatal from window message 2\r\n");
  EXPECT_EQ(run.out, "ERROR: first fatal\r\n"); // no closing run at all
}

TEST(ErrorMessage, ShowsTheBoxAndGoesOnWhenItIsClosed)
{
  std::string title;
  ChildRun run = run_child("error_message", title);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.code, 7u);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0], "sky script failed");
  EXPECT_EQ(run.out, "ERROR: sky script failed\r\nafter the box\r\n");
  EXPECT_EQ(run.err, "");
}

TEST(QuitGame, RunsClosingRoutineThenExitsNormally)
{
  std::string title;
  ChildRun run = run_child("quit", title);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.code, 3u);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_EQ(run.out, "closing...\r\nclosed all systems\r\nexit-time destructor\r\n");
  EXPECT_EQ(run.err, "");
}

TEST(QuitGame, EndingAgainFromItsClosingRoutineEndsAtOnce)
{
  struct Case
  {
    const char *ending;
    DWORD code;
    const char *err;
  } cases[] = {
      {"quit_in_closing", 4, ""},
      {"fatal_in_quit", 100, "\r\n\r\nagain from the closing routine\r\n"},
  };
  for (const Case &c : cases)
  {
    std::string title;
    ChildRun run = run_child(c.ending, title);
    ASSERT_TRUE(run.ended) << c.ending;
    EXPECT_EQ(run.code, c.code) << c.ending;
    EXPECT_TRUE(run.boxes.empty()) << c.ending;
    EXPECT_EQ(run.err, c.err) << c.ending;
    EXPECT_EQ(run.out.find("closing..."), run.out.rfind("closing...")) << run.out; // once
  }
}

TEST(DebugLog, DebugEndsLineAndFlushes)
{
  std::string title;
  ChildRun run = run_child("log", title);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.code, 5u);
  // debug_ adds no newline and no flush; the runtime may still write an unbuffered stdout
  // through at once, as msvcrt does.
  EXPECT_TRUE(run.out == "flushed 7\r\n" || run.out == "flushed 7\r\nno newline 8") << run.out;
}
