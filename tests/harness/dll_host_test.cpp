// dll_host_test.cpp -- the executable side: exports to a DLL and catches what it throws.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdexcept>
#include <string>

extern "C"
{
__declspec(dllexport) int host_counter = 0;
__declspec(dllexport) int host_add(int a, int b) { return a + b; }
}

namespace
{
HMODULE load_guest()
{
  HMODULE m = LoadLibraryA("harness_guest.dll");
  EXPECT_NE(m, nullptr) << "LoadLibrary failed: " << GetLastError();
  return m;
}

// A function of the guest as the type it has there.
template <class F>
F guest_function(HMODULE m, const char *name)
{
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}
}

TEST(DllHost, GuestCallsExportedFunctionAndData)
{
  HMODULE m = load_guest();
  ASSERT_NE(m, nullptr);
  auto bump = guest_function<int (*)(int)>(m, "guest_bump");
  ASSERT_NE(bump, nullptr);
  host_counter = 5;
  EXPECT_EQ(bump(3), 8 + 1);  // host_add(5, 3) + 1
  EXPECT_EQ(host_counter, 8); // the guest wrote our exported data
  FreeLibrary(m);
}

TEST(DllHost, ExceptionFromGuestIsCaughtHere)
{
  HMODULE m = load_guest();
  ASSERT_NE(m, nullptr);
  auto thrower = guest_function<void (*)(const char *)>(m, "guest_throw");
  ASSERT_NE(thrower, nullptr);
  std::string caught;
  try
  {
    thrower("from the guest");
  }
  catch (const std::runtime_error &e)
  {
    caught = e.what();
  }
  EXPECT_EQ(caught, "from the guest");
  // Unwinding left the process usable: a second throw is caught just the same.
  EXPECT_THROW(thrower("again"), std::runtime_error);
  FreeLibrary(m);
}
