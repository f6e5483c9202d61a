// debug.cpp -- log lines on standard output, fatal texts on standard error as well.
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/baseHooks.h"
#include <stdio.h>
#include <stdlib.h>

void debug(const char *fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  vfprintf(stdout, fmt, args);
  va_end(args);
  fputs("\n", stdout);
  fflush(stdout);
}

void debug_(const char *fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  vfprintf(stdout, fmt, args);
  va_end(args);
}

void vdebug(const char *fmt, va_list args) { vfprintf(stdout, fmt, args); }

void error_message(const char *text)
{
  debug("ERROR: %s", text);
  char caption[256];
  snprintf(caption, sizeof(caption), "%s - FATAL ERROR", base_hooks.window_title());
  show_error_box(text, caption);
}

// Set while fatal runs: a second fatal (from the closing routine, or from a window message
// handled by the error box's own loop) must not open another box or close twice.
static bool in_fatal = false;
// Set once the closing routine has started: it runs at most once, whoever asks again.
static bool closing = false;

static void run_closing_routine()
{
  if (closing)
    return;
  closing = true;
  base_hooks.closing_routine();
}

void fatal(const char *fmt, ...)
{
  va_list args;
  fputs("\n\n", stderr);
  va_start(args, fmt);
  vfprintf(stderr, fmt, args);
  va_end(args);
  fputs("\n", stderr);
  fflush(stdout);
  fflush(stderr);
  if (in_fatal || closing)
    _Exit(100);
  in_fatal = true;

  char message[4096];
  va_start(args, fmt);
  vsnprintf(message, sizeof(message), fmt, args);
  va_end(args);
  error_message(message);
  run_closing_routine();
  fflush(stdout);
  fflush(stderr);
  _Exit(100);
}

void quit_game(int code)
{
  run_closing_routine();
  exit(code);
}
