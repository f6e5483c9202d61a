// Outer variables are shared per variable: closures over the same local see each other's writes,
// and a loop header's local is one variable for the whole loop.
function show(x) { print(x); print("\n"); }
local fs = [];
for (local i = 0; i < 3; i++) fs.append(function() { return i; });
foreach (f in fs) print(f() + " ");
print("\n");
function three_levels() {
  local x = 1;
  return function() { return function() { return ++x; }; };
}
local mid = three_levels();
local inner1 = mid(), inner2 = mid();
inner1();
show(inner2());
local n = 10;
function gen_outer() {
  yield n;
  n++;
  yield n;
}
local g = gen_outer();
show(resume g);
n = 20;
show(resume g);
show(n);
// `local function` is `local down = function`: the body's `down` is looked up in the root table
local function down(k) { return k == 0 ? "bottom" : down(k - 1); }
try { down(50); } catch (e) { show(e); }
::down <- down;
show(down(50));
function make_acc() {
  local total = 0;
  local add = function(v) { total += v; return total; };
  local get = function() { return total; };
  return [add, get];
}
local acc = make_acc();
acc[0](5);
acc[0](7);
show(acc[1]());
local w = 0;
while (w < 10) {
  w++;
  if (w % 2) continue;
  if (w > 6) break;
}
show(w);
local d = 0, seen = 0;
do {
  d++;
  if (d == 2) continue;
  seen++;
} while (d < 4);
show(d + " " + seen);
// counters kept in outers, open and closed, of every kind a counter can hold
class Tally { count = 0; constructor(k) { count = k; } function _add(o) { return Tally(count + o); } }
function counters() {
  local i = 0, f = 0.5, t = Tally(10);
  local bump = function() { i++; ++i; f++; t++; i--; };
  bump();
  bump();
  return [bump, function() { return i + " " + f + " " + t.count; }];
}
local pair = counters();
show(pair[1]());
pair[0]();
show(pair[1]());
local text = "x";
(function() { text++; })();
show(text);
