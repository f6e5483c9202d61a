// Weak references: ref(), containers that dereference them, and values passed by value.
function show(x) { print(x); print("\n"); }
local t = { v = 1 };
local w = t.weakref();
show(typeof w);
show(w.ref().v);
show(w.ref() == t);
t = null;
show(w.ref());
show((5).weakref());
show((2.5).weakref());
show(true.weakref());
local holder = {};
local a = ["first", "second", "third"];
holder.thearray <- a.weakref();
show(holder.thearray[0]);
show(typeof holder.thearray);
a = 123;
show(typeof holder.thearray);
local list = [];
local obj = { name = "kept" };
list.append(obj.weakref());
show(list[0].name);
obj = null;
show(list[0]);
class Thing { n = 3; }
local inst = Thing();
local wi = inst.weakref();
show(wi.ref().n);
inst = null;
show(wi.ref());
local f = function() { return "fn"; };
local wf = f.weakref();
show(wf.ref()());
local s = "text";
local ws = s.weakref();
show(typeof ws.ref());
local cache = {};
function remember(key, value) { cache[key] <- value.weakref(); }
local big = [1, 2, 3];
remember("big", big);
show(cache.big.len());
big = null;
show(cache.big);
show(cache.rawin("big"));
// foreach over a container yields the object a weak reference points to, null once it died
local held = [1, 2];
local dying = { n = 3 };
local holder = [held.weakref(), dying.weakref()];
dying = null;
foreach (v in holder) print(typeof v + " ");
print("\n");
local byname = { w = held.weakref() };
foreach (k, v in byname) show(k + " " + typeof v + " " + v.len());
// what a call held is released when it returns, however many registers its caller has
function takes(x) { local copy = x; return 1; }
function caller() {
  local a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, g = 7, h = 8, i = 9, j = 10;
  local arr = [1];
  local w = arr.weakref();
  takes(arr);
  arr = null;
  return w.ref();
}
show(caller());
