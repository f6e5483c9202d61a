// Operators with a number written in the code as one operand, for every kind of other operand:
// integers, floats, strings, instances with metamethods, null; the loop forms that count.
function show(x) { print(x); print("\n"); }
function err(f) { try { f(); return "no error"; } catch (e) { return e; } }
show("" + (-2147483648) + " " + 0 + " " + -7 + " " + 2147483647 + " " + (2147483647 + 1));
local f = 1.5, s = "s";
show((f + 1) + " " + (f - 1) + " " + (f * 2) + " " + (f / 2) + " " + (s + 1) + " " + (1 + s));
class V {
  n = 0;
  constructor(k) { n = k; }
  function _add(o) { return V(n + o); }
  function _sub(o) { return V(n - o); }
  function _mul(o) { return V(n * o); }
  function _div(o) { return V(n / o); }
  function _modulo(o) { return V(n % o); }
  function _cmp(o) { return n - o.n; }
}
local v = V(10);
show((v + 1).n + " " + (v - 1).n + " " + (v * 2).n + " " + (v / 2).n + " " + (v % 3).n);
show((7 / -2) + " " + (7 % -2) + " " + (-7 / 2) + " " + (-7 % 2) + " " + (5.5 % 2) + " " + (-2147483648 / -1));
show(err(function() { return 7 / 0; }));
show(err(function() { return 7 % 0; }));
show(err(function() { return null + 1; }));
show(err(function() { return 1.5 << 1; }));
show((13 & 6) + " " + (13 | 6) + " " + (13 ^ 6) + " " + (1 << 31) + " " + (-1 >> 28) + " " + (-1 >>> 28));
local n = 0;
foreach (x in [-200, -1, 0, 1, 127, 200, 1.5, null]) {
  local r = "";
  if (x == 1) r += "eq";
  if (x != 1) r += "ne";
  if (x < 1) r += "lt";
  if (x <= 1) r += "le";
  if (x > 1) r += "gt";
  if (x >= 1) r += "ge";
  print(r + " ");
}
print("\n");
for (local i = 0; i < 3; i++) n++;
for (local i = 0.5; i < 3; i++) n++;
for (local i = 0; i < 300; i++) n++;
local bound = 4;
for (local i = 0; i < bound; i++) n++;
show(n);
show(err(function() { return "s" < 1; }));
show(err(function() { for (local i = "a"; i < 3; i++) {} }));
