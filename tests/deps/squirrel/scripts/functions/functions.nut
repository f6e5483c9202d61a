// Functions: declarations (global, local, namespaced), default parameters, varargs, how calls
// pass 'this', free variables, lambda expressions, tail calls and deep recursion, getinfos.
function show(x) { print(x); print("\n"); }
function err(f) { try { f(); return "no error"; } catch (e) { return e; } }
function ciao(a, b, c) { return a + b - c; }
show(ciao(1, 2, 3));
local function tuna(a, b, c) { return a * b * c; }
show(tuna(2, 3, 4));
T <- {};
function T::ciao(a) { return "T " + a; }
show(T.ciao(1));
// a local function does not see its own name: the body finds the global of that name
local function fact(n) { return n < 2 ? 1 : n * fact(n - 1); }
show(err(function() { return fact(5); }));
function fact(n) { return n < 2 ? 1 : n * fact(n - 1); }
show(fact(5));
function test(a, b, c = 10, d = 20) { return a + b + c + d; }
show(test(1, 2) + " " + test(1, 2, 3) + " " + test(1, 2, 3, 4));
show(err(function() { return test(1); }));
function vtest(a, ...) {
  local s = a + ":";
  foreach (i, v in vargv) s += i + "=" + v + " ";
  return s + vargv.len();
}
show(vtest(1, "x", "y"));
show(vtest(2));
local env = { name = "env", f = function() { return this.name; } };
name <- "root";
show(env.f());
local g = env.f;
show(g());
local x = 10, y = 20;
function addxy(a) { return a + x + y; }
show(addxy(1));
x = 100;
show(addxy(1));
// lambda expressions
local add = @(a, b) a + b;
show(add(2, 3));
local k = 7;
local addk = @(v) v + k;
show(addk(1));
local def = @(a, b = 4) a * b;
show(def(2) + " " + def(2, 5));
local va = @(...) vargv.len();
show(va(1, 2, 3));
local curry = @(p) @(q) p * 10 + q;
show(curry(4)(2));
local arr = [2, 3, 5, 8, 3, 5, 1, 2, 6];
arr.sort(@(a, b) a <=> b);
foreach (v in arr) print(v);
print("\n");
arr.sort(@(a, b) -(a <=> b));
foreach (v in arr) print(v);
print("\n");
show(typeof @() null);
show([1, 2, 3].map(@(v) v * v).reduce(@(p, c) p + c));
show(err(function() { return compilestring("local f = @(a, b = 1, ...) a;"); }));
// only `return f(...)` is a tail call: the frame of `local r = f(); return r` stays
function depth() {
  local n = 0;
  while (getstackinfos(n + 1)) n++;
  return n;
}
function tail() { return depth(); }
function kept() { local r = depth(); return r; }
show(kept() - tail());
function loopy(n) { if (n > 0) return loopy(n - 1); return "done"; }
show(loopy(1000000));
function deep(n) { return n == 0 ? 0 : 1 + deep(n - 1); }
show(deep(100000));
function forever(n) { return 1 + forever(n + 1); }
show(err(function() { return forever(0); }));
local infos = vtest.getinfos();
show(infos.name + " " + infos.native + " " + infos.varargs + " " + infos.parameters.len() + " " + infos.defparams.len());
show(test.getinfos().varargs + " " + test.getinfos().defparams[1]);
show(typeof add.getinfos().name);
show(print.getinfos().native);
