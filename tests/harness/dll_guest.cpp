// dll_guest.cpp -- a DLL that imports from the test executable and throws into it.
#include <stdexcept>

extern "C" __declspec(dllimport) int host_counter;
extern "C" __declspec(dllimport) int host_add(int a, int b);

extern "C" __declspec(dllexport) int guest_bump(int by)
{
  host_counter = host_add(host_counter, by);
  return host_counter + 1;
}

extern "C" __declspec(dllexport) void guest_throw(const char *text)
{
  throw std::runtime_error(text);
}
