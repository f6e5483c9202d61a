// Delegates: lookup falls through to the delegate; _get, _set, _newslot and _delslot.
function show(x) { print(x); print("\n"); }
local proto = { kind = "proto", function hello() { return "hello from " + name; } };
local t = { name = "t" }.setdelegate(proto);
show(t.hello());
show(t.kind);
show(t.rawin("kind"));
show(t.getdelegate() == proto);
show({}.getdelegate());
local dyn = {}.setdelegate({ _get = function(key) { return "virtual " + key; } });
show(dyn.anything);
local setter = {}.setdelegate({ _set = function(k, v) { print("set " + k + "=" + v + "\n"); } });
setter.x = 5;
show(setter.rawin("x"));
local ns = {}.setdelegate({ _newslot = function(k, v) { print("newslot " + k + "\n"); } });
ns.z <- 1;
show(ns.rawin("z"));
local ds = { y = 1 }.setdelegate({ _delslot = function(k) { print("delslot " + k + "\n"); } });
delete ds.y;
show(ds.rawin("y"));
local miss = {}.setdelegate({ _get = function(key) { throw null; } });
try { local x = miss.absent; } catch (e) { show("throw null in _get is a missing slot"); }
local cmp = { _cmp = function(o) { return rank - o.rank; } };
local lo = { rank = 1 }.setdelegate(cmp), hi = { rank = 2 }.setdelegate(cmp);
show(lo < hi);
show(hi <= lo);
local counter = { state = { n = 0 }, _call = function(env, add) { state.n += add; return state.n; } };
local callable = {}.setdelegate(counter);
callable(3);
show(callable(4));
local named = {}.setdelegate({ _typeof = function() { return "named"; },
                               _tostring = function() { return "I am named"; } });
show(typeof named);
show(named);
show("<" + named + ">");
// a _get answers only for what neither the delegates nor the default delegate have
local lazy = { real = 1 }.setdelegate({ kind = "proto", _get = function(key) { return "made " + key; } });
show(lazy.len() + " " + lazy.real + " " + lazy.kind + " " + lazy.other);
// a write to a key only a delegate holds goes to the delegate
local parent = { shared = 1 };
local user = {}.setdelegate(parent);
user.shared = 2;
show(parent.shared + " " + user.rawin("shared"));
try { user.fresh = 1; } catch (e) { show(e); }
local guarded = {}.setdelegate({ _set = function(k, v) { if (k != "ok") throw null; print("set " + k + "\n"); } });
guarded.ok = 1;
try { guarded.bad = 1; } catch (e) { show(e); }
show(("shared" in user) + " " + user.rawin("shared") + " " + ("shared" in parent));
