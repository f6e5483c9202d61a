// Generators: yield, resume, foreach over a generator and the generator states.
function show(x) { print(x); print("\n"); }
function squares(n) {
  for (local i = 0; i < n; i++) yield i * i;
  return null;
}
foreach (v in squares(5)) print(v + " ");
print("\n");
foreach (i, v in squares(3)) print(i + ":" + v + " ");
print("\n");
local g = squares(2);
show(g.getstatus());
show(resume g);
show(resume g);
show(g.getstatus());
show(resume g);
show(g.getstatus());
try { resume g; } catch (e) { show("resuming a dead generator fails"); }
function two() {
  yield 1;
  return 2;
}
local t = two();
show(resume t);
show(resume t);
show(t.getstatus());
function fib() {
  local a = 0, b = 1;
  while (true) {
    yield a;
    local c = a + b;
    a = b;
    b = c;
  }
}
local f = fib();
for (local i = 0; i < 10; i++) print((resume f) + " ");
print("\n");
class Bag {
  items = null;
  constructor() { items = ["x", "y"]; }
  function each() { foreach (it in items) yield it + "!"; }
}
local bag = Bag();
foreach (it in bag.each()) print(it);
print("\n");
function fail_later() {
  yield 1;
  throw "generator failed";
}
local fl = fail_later();
resume fl;
try { resume fl; } catch (e) { show(e); }
show(fl.getstatus());
function geny(n) {
  for (local i = 1; i <= n; i += 1) yield i;
  return null;
}
local gtor = geny(3);
local x;
while (x = resume gtor) print(x + " ");
print("\n");
