// The collector never frees what is still reachable: locals, outers, suspended generators and
// threads, delegates, class members and values on a running call's stack.
function show(x) { print(x); print("\n"); }
function cycle() {
  local a = { name = "a" }, b = { name = "b" };
  a.other <- b;
  b.other <- a;
  return a;
}
local kept = cycle();
local held_by_outer = cycle();
local reader = function() { return held_by_outer.other.name; };
held_by_outer = cycle();
function gen_keep() {
  local c = cycle();
  yield c.name;
  yield c.other.name;
}
local g = gen_keep();
resume g;
local th = newthread(function() {
  local c = cycle();
  suspend(c.name);
  return c.other.other.name;
});
th.call();
local proto = cycle();
local child = {}.setdelegate(proto);
class Holder { static shared = cycle(); item = null; }
local h = Holder();
h.item = cycle();
function collect_mid_call(t) {
  collectgarbage();
  return t.other.name;
}
for (local i = 0; i < 3; i++) collectgarbage();
show(kept.other.other.name);
show(reader());
show(resume g);
show(th.wakeup());
show(child.other.name);
show(Holder.shared.other.name + h.item.other.name);
show(collect_mid_call(cycle()));
local arr = [cycle(), cycle()];
arr[0].link <- arr;
collectgarbage();
show(arr[0].link[1].other.name);
