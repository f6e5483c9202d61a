// test_module.cpp -- a module with one export, loaded and unloaded by the module tests.
extern "C" __declspec(dllexport) int velmora_module_answer() { return 42; }
