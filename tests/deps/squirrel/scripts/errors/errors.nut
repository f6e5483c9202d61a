// Exceptions: throw of any value, try/catch, rethrow, errors from calls, natives and metamethods.
function show(x) { print(x); print("\n"); }
try { throw "custom"; } catch (e) { show(e); }
try { throw 42; } catch (e) { show(typeof e + " " + e); }
try { throw { code = 7 }; } catch (e) { show(e.code); }
try { throw null; } catch (e) { show(e); }
try {
  try { throw "inner"; } catch (e) { throw e + " rethrown"; }
} catch (e) {
  show(e);
}
function thrower() { throw "from function"; }
try { thrower(); } catch (e) { show(e); }
function rec(n) {
  if (n == 0) throw "deep";
  rec(n - 1);
  return n;
}
try { rec(50); } catch (e) { show(e); }
try { local x = null; x.foo; } catch (e) { show(typeof e); }
try { local a = 1 / 0; } catch (e) { show(e); }
try { local a = 1 % 0; } catch (e) { show(e); }
try { undefined_function(); } catch (e) { show("calling a missing global fails"); }
try { local t = {}; t.x = 1; } catch (e) { show(e); }
try { "a" - 1; } catch (e) { show("subtracting from a string fails"); }
try { local c = 1 < "x"; } catch (e) { show("comparing a number with a string fails"); }
try { local f = 5; f(); } catch (e) { show("calling an integer fails"); }
try { local b = 1.5 << 2; } catch (e) { show("shifting a float fails"); }
try { assert(false); } catch (e) { show(e); }
assert(true);
class E { function _add(o) { throw "no add"; } }
try { E() + E(); } catch (e) { show(e); }
try { regexp("("); } catch (e) { show(typeof e); }
try { [1, 2].map(function(x) { throw "in map"; }); } catch (e) { show(e); }
function p() { throw "p"; }
try { p.pcall(this); } catch (e) { show("pcall still raises " + e); }
local r = 0;
for (local i = 0; i < 5; i++) {
  try {
    if (i % 2) throw i;
    r += 10;
  } catch (e) {
    r += e;
  }
}
show(r);
function in_loop() {
  foreach (i in [1, 2, 3]) {
    try { if (i == 2) return "returned from try"; } catch (e) {}
  }
  return "not here";
}
show(in_loop());
local f = compilestring("return 1 + 2");
show(f());
try { compilestring("local = ;"); } catch (e) { show("compile errors are caught"); }
show("still running");
