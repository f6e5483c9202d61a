// Closures keep the locals they use alive and share them; environments, calls and varargs.
function show(x) { print(x); print("\n"); }
function make_counter() {
  local n = 0;
  return function() { return ++n; };
}
local c1 = make_counter(), c2 = make_counter();
c1();
c1();
show(c1());
show(c2());
function make_pair() {
  local v = 0;
  return { inc = function() { v++; }, get = function() { return v; } };
}
local p = make_pair();
p.inc();
p.inc();
show(p.get());
local x = 1;
local getx = function() { return x; };
x = 5;
show(getx());
local setx = function(val) { x = val; };
setx(9);
show(x);
local fs = [];
for (local i = 0; i < 3; i++) {
  local j = i;
  fs.append(function() { return j; });
}
foreach (f in fs) print(f() + " ");
print("\n");
local obj = { name = "obj" };
function who() { return this.name; }
local bound = who.bindenv(obj);
show(bound());
name <- "root";
show(who());
function add(a, b) { return a + b; }
show(add.call(this, 2, 3));
show(add.acall([this, 4, 5]));
show(add.pcall(this, 1, 1));
function def(a, b = 10, c = "c") { return a + b + c; }
show(def(1));
show(def(1, 2));
show(def(1, 2, "z"));
function va(first, ...) {
  local s = first;
  foreach (v in vargv) s += v;
  return s + ":" + vargv.len();
}
show(va(1, 2, 3));
show(va(1));
function fact(n) { return n <= 1 ? 1 : n * fact(n - 1); }
show(fact(10));
local function sq(v) { return v * v; }
show(sq(7));
function loop(n, acc) {
  if (n == 0) return acc;
  return loop(n - 1, acc + 1);
}
show(loop(100000, 0));
function compose(f, g) { return function(v) { return f(g(v)); }; }
show(compose(sq, function(v) { return v + 1; })(3));
local adders = {};
foreach (k in [1, 2, 3]) {
  local kk = k;
  adders[k] <- function(v) { return v + kk; };
}
show(adders[3](10));
function outer() {
  local a = 1;
  function inner() { return a + 1; }
  a = 41;
  return inner();
}
show(outer());
try { add(1); } catch (e) { show("too few arguments fail"); }
try { add(1, 2, 3); } catch (e) { show("too many arguments fail"); }
