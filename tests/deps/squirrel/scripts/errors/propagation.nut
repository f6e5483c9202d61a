// Errors unwind through constructors, delegates, native callbacks and nested handlers; the
// machine keeps working after each.
function show(x) { print(x); print("\n"); }
class Picky {
  constructor(v) { if (v < 0) throw "negative " + v; }
}
try { Picky(-1); } catch (e) { show(e); }
show(typeof Picky(1));
try {
  [3, 1, 2].sort(function(a, b) { throw "bad compare"; });
} catch (e) {
  show(e);
}
function level(n) {
  try {
    if (n == 0) throw "bottom";
    return level(n - 1);
  } catch (e) {
    throw e + "<" + n;
  }
}
try { level(3); } catch (e) { show(e); }
function value_from_catch() {
  try { throw 1; } catch (e) { return "returned " + e; }
  return "not here";
}
show(value_from_catch());
local d = {}.setdelegate({ _get = function(k) { throw "get " + k; } });
try { local x = d.field; } catch (e) { show(e); }
local ok = 0;
for (local i = 0; i < 100; i++) {
  try { throw i; } catch (e) { ok += e; }
}
show(ok);
try { throw "last"; } catch (e) {}
show("machine still runs");
