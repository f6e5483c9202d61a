// Threads: call, suspend, wakeup and the thread states.
function show(x) { print(x); print("\n"); }
function coroutine_test(a, b) {
  ::print(a + " " + b + "\n");
  local ret = ::suspend("suspend 1");
  ::print("the coroutine says " + ret + "\n");
  ret = ::suspend("suspend 2");
  ::print("the coroutine says " + ret + "\n");
  ret = ::suspend("suspend 3");
  ::print("the coroutine says " + ret + "\n");
  return "I'm done";
}
local coro = ::newthread(coroutine_test);
show(coro.getstatus());
local susparam = coro.call("test", "coroutine");
local i = 1;
do {
  ::print("suspend passed (" + susparam + ")\n");
  susparam = coro.wakeup("ciao " + i);
  ++i;
} while (coro.getstatus() == "suspended");
::print("return passed (" + susparam + ")\n");
show(coro.getstatus());
function inner() { return suspend("from inner"); }
function outer() { local r = inner(); return "got " + r; }
local th = newthread(outer);
show(th.call());
show(th.wakeup("x"));
function state1() { ::suspend("state1"); return state2(); }
function state2() { ::suspend("state2"); return state3(); }
function state3() { ::suspend("state3"); return state1(); }
local statethread = ::newthread(state1);
print(statethread.call() + " ");
for (local k = 0; k < 10000; k++) {
  local s = statethread.wakeup();
  if (k >= 9995) print(s + " ");
}
print("\n");
try { newthread(function() { throw "boom"; }).call(); } catch (e) { show(e); }
local none = newthread(function() { suspend(); return 5; });
show(none.call());
show(none.wakeup());
