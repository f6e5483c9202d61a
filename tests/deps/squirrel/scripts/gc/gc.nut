// Reference counting frees acyclic values at once; collectgarbage frees cycles.
function show(x) { print(x); print("\n"); }
function acyclic() {
  local t = { data = [1, 2, 3] };
  return t.weakref();
}
local w = acyclic();
show(w.ref() == null);
function table_cycle() {
  local a = {}, b = {};
  a.other <- b;
  b.other <- a;
  return a.weakref();
}
local wc = table_cycle();
show(wc.ref() == null);
collectgarbage();
show(wc.ref() == null);
function self_array() {
  local arr = [];
  arr.append(arr);
  return arr.weakref();
}
local wa = self_array();
collectgarbage();
show(wa.ref() == null);
class Node { next = null; }
function instance_cycle() {
  local n1 = Node(), n2 = Node();
  n1.next = n2;
  n2.next = n1;
  return n1.weakref();
}
local wn = instance_cycle();
collectgarbage();
show(wn.ref() == null);
function closure_cycle() {
  local f = null;
  f = function() { return f; };
  return f.weakref();
}
local wf = closure_cycle();
collectgarbage();
show(wf.ref() == null);
function kept_cycle() {
  local a = {}, b = {};
  a.other <- b;
  b.other <- a;
  return a;
}
local kept = kept_cycle();
local wk = kept.weakref();
collectgarbage();
show(wk.ref() == null);
show(kept.other.other == kept);
kept = null;
collectgarbage();
show(wk.ref() == null);
for (local i = 0; i < 2000; i++) table_cycle();
show(collectgarbage() >= 2000);
show(typeof collectgarbage());
function gen_cycle() {
  local t = {};
  local function g() { yield t; }
  t.gen <- g();
  return t.weakref();
}
local wg = gen_cycle();
collectgarbage();
show(wg.ref() == null);
