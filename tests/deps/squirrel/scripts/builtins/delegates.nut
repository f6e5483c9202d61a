// The default delegates of every type, each function once, with the errors they raise.
function show(x) { print(x); print("\n"); }
function err(f) { try { f(); return "no error"; } catch (e) { return e; } }
// integer, float, bool
show((5).tofloat() + " " + (5).tostring() + " " + (5).tointeger() + " " + (65).tochar() + " " + (5).weakref());
show((2.75).tofloat() + " " + (2.75).tointeger() + " " + (-2.75).tointeger() + " " + (66.9).tochar() + " " + (1.5).tostring());
show(true.tofloat() + " " + false.tointeger() + " " + true.tostring() + " " + typeof true.weakref());
// string
show("hello".len() + " " + "hello".slice(1, 3) + " " + "hello".slice(-3) + " " + "hello".slice(1, -1));
show("hello".find("l") + " " + "hello".find("l", 3) + " " + "hello".find("z") + " " + "Hello".toupper() + " " + "Hello".tolower());
show("42".tointeger() + " " + "ff".tointeger(16) + " " + "-7".tointeger() + " " + "8 ".tointeger() + " " + "42\n".tointeger());
show("12abc".tointeger() + " " + "3.9".tointeger() + " " + "1.5".tofloat() + " " + "2.5xyz".tofloat() + " " + "7".tofloat());
show(err(function() { return "abc".tointeger(); }));
show(err(function() { return "".tofloat(); }));
show(err(function() { return "hello".slice(3, 1); }));
show(err(function() { return "hello".slice(0, 9); }));
show("s".tostring() + " " + typeof "s".weakref());
// table
local t = { a = 1, b = 2 };
show(t.len() + " " + t.rawget("a") + " " + t.rawin("b") + " " + t.rawin("len"));
show(err(function() { return t.rawget("zz"); }));
t.rawset("c", 3);
show(t.rawdelete("c") + " " + t.rawdelete("c") + " " + t.len());
local d = { x = 9 };
show(t.setdelegate(d) == t);
show(t.getdelegate() == d);
show(t.x);
show(typeof t.weakref() + " " + typeof t.tostring());
t.clear();
show(t.len());
// array
local a = [3, 1, 2];
show(a.len() + " " + a.append(4).len() + " " + a.push(5).len() + " " + a.extend([6, 7]).len());
show(a.pop() + " " + a.top() + " " + a.len());
a.insert(0, 0);
show(a[0] + " " + a.remove(0) + " " + a[0]);
show(a.resize(3).len() + " " + a.resize(5, "f")[4] + " " + a.resize(4).len());
show(a.slice(1).len() + " " + a.slice(1, 2)[0] + " " + a.slice(-2).len());
show(err(function() { return a.slice(2, 1); }));
show(err(function() { return a.slice(0, 10); }));
show(err(function() { return [].pop(); }));
show(err(function() { return [].top(); }));
show(err(function() { return [1].remove(5); }));
local s = [5, 2, 8, 1];
s.sort();
foreach (v in s) print(v + " ");
print("\n");
s.sort(function(x, y) { return y - x; });
foreach (v in s) print(v + " ");
print("\n");
s.sort(@(x, y) (x <=> y) * 1.0);
foreach (v in s) print(v + " ");
print("\n");
show(err(function() { [2, 1].sort(@(x, y) "no"); }));
show(s.reverse()[0] + " " + s.find(2) + " " + s.find(99));
show(s.map(@(v) v * 2)[0] + " " + s.apply(@(v) v + 1)[0] + " " + s.reduce(@(p, c) p + c) + " " + s.filter(@(i, v) v > 5).len());
show(typeof s.weakref() + " " + typeof s.tostring());
s.clear();
show(s.len());
// function
function f(x, y) { return this.k + x + y; }
show(f.call({ k = 1 }, 2, 3) + " " + f.pcall({ k = 2 }, 2, 3) + " " + f.acall([{ k = 3 }, 2, 3]) + " " + f.pacall([{ k = 4 }, 2, 3]));
local env = { k = 10 };
local bound = f.bindenv(env);
show(bound(1, 2));
env = null;
show(err(function() { return bound(1, 2); }));
show(f.getinfos().name + " " + f.getinfos().parameters.len() + " " + f.getinfos().varargs);
show(typeof f.weakref() + " " + typeof f.tostring());
// class and instance
class C { v = 1; </ note = "attr" /> w = 2; }
class D extends C {}
show(C.getattributes("w").note + " " + C.rawin("v") + " " + C.rawget("w") + " " + (D.getbase() == C));
C.setattributes("w", { note = "changed" });
show(C.getattributes("w").note);
local ci = C.instance();
show(ci.v + " " + (ci.getclass() == C));
show(ci.rawin("v") + " " + ci.rawget("w"));
ci.rawset("v", 5);
show(ci.v);
show(err(function() { return ci.rawget("nothere"); }));
show(typeof C.weakref() + " " + typeof ci.weakref() + " " + typeof ci.tostring());
// generator, thread, weak reference
function g() { yield 1; }
local gen = g();
show(gen.getstatus());
resume gen;
resume gen;
show(gen.getstatus() + " " + typeof gen.weakref() + " " + typeof gen.tostring());
local th = newthread(function(a) { return a * 2; });
show(th.getstatus() + " " + th.call(21) + " " + th.getstatus());
show(err(function() { return th.wakeup(); }));
show(typeof th.weakref() + " " + typeof th.tostring());
local w = a.weakref();
show(w.ref() == a);
show(typeof w.weakref() + " " + typeof w.tostring());
show(err(function() { return [1].insert("x", 2); }));
show(err(function() { return "abc".slice("x"); }));
show("99999999999".tointeger() + " " + "-99999999999".tointeger() + " " + "7fffffff".tointeger(16) + " " + "1e3".tointeger());
