// errorBarText.cpp -- the tests' error bar: it keeps its text for the tests to read.
#include "render/errorBar.h"
#include <string>

std::string error_bar_text;

void set_error_message(const char *text) { error_bar_text = text ? text : ""; }

void append_error_message(const char *text, int len)
{
  if (!text || len == 0)
    return;
  std::string added = len < 0 ? std::string(text) : std::string(text, size_t(len));
  error_bar_text = error_bar_text.empty() ? added : error_bar_text + "\n" + added;
}
