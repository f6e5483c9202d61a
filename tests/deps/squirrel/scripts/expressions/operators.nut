// Expressions: assignment and new slot, the operators (arithmetic, relational with null below
// every value, three-way compare, logical, in as a raw lookup, instanceof, typeof, comma,
// bitwise), precedence, and the table, array and clone expressions.
function show(x) { print(x); print("\n"); }
function err(f) { try { f(); return "no error"; } catch (e) { return e; } }
local t = {};
t.a <- 10;
t.a = 11;
show(t.a);
show(err(function() { t.nothere = 1; }));
show(1 < 2 ? "yes" : "no");
show(7 + 2.5);
show(7 / 2 + " " + 7.0 / 2 + " " + 7 % 3 + " " + -7 % 3 + " " + 7.5 % 2);
show("n" + 1 + 2);
show(1 + 2 + "n");
show(err(function() { return 1 / 0; }));
show(err(function() { return 1 % 0; }));
show(err(function() { return [] + 1; }));
show(err(function() { return -{}; }));
// null orders below every other value
show((null < 1) + " " + (null > 1) + " " + (1 > null) + " " + (null <= null) + " " + ("a" > null));
local best = null;
foreach (v in [3, 9, 4]) if (v > best) best = v;
show(best);
show(null <=> 5);
show(5 <=> null);
show((1 <=> 2) + " " + (2 <=> 2) + " " + (3 <=> 2) + " " + ("b" <=> "a") + " " + (1.5 <=> 1));
show(err(function() { return 1 < "a"; }));
show(err(function() { return [] < 2.5; }));
show(err(function() { return {} >= "x"; }));
show((1 == 1.0) + " " + (1 != "1") + " " + ([] == []) + " " + (null == false));
show((1 && 2) + " " + (null && 2) + " " + (0 || "x") + " " + (!1) + " " + (!null));
// in looks at the object's own slots only
local proto = { inherited = 1 };
local child = { own = 2 }.setdelegate(proto);
show(("own" in child) + " " + ("inherited" in child) + " " + ("len" in {}) + " " + ("append" in []));
show((0 in [5]) + " " + (1 in [5]) + " " + (0 in "ab") + " " + ("x" in "ab"));
class Base { v = 1; function m() {} }
class Derived extends Base {}
local d = Derived();
show(("v" in d) + " " + ("m" in d) + " " + ("getclass" in d) + " " + ("m" in Derived));
show((d instanceof Derived) + " " + (d instanceof Base) + " " + (1 instanceof Base));
show(err(function() { return d instanceof 1; }));
show(typeof d + " " + typeof Base + " " + typeof 1.5 + " " + typeof show);
local k;
local a = (k = 1, k + 2);
show(a);
show((5 & 3) + " " + (5 | 3) + " " + (5 ^ 3) + " " + (~5) + " " + (1 << 4) + " " + (-16 >> 2) + " " + (-16 >>> 28));
show(err(function() { return 1.5 & 1; }));
show(err(function() { return ~"x"; }));
show(1 + 2 * 3 - 4 / 2 + " " + (1 + 2) * 3 + " " + (1 < 2 == true) + " " + (6 & 3 ^ 1));
local json = { "id": 1, "name": "Foo", "tags": ["Bar", "Eek"] };
show(json.id + json.name + json.tags[1]);
local mixed = { a = 10, b = "s", [10] = {}, function bau(x, y) { return x + y; } };
show(mixed.bau(1, 2) + " " + typeof mixed[10]);
local arr = [1, "string!", [], {}];
show(arr.len() + " " + typeof arr[2]);
local orig = { x = 1 }.setdelegate(proto);
local copy = clone orig;
copy.x = 2;
show(orig.x + " " + copy.x + " " + copy.inherited);
local ca = clone [1, [2]];
show(ca.len() + " " + ca[1][0]);
foreach (v in [1, 1.5, "s", null, true, show, Base, newthread(show)]) show(err(function() { return clone v; }));
show(err(function() { local a = [1]; delete a[0]; }));
show(err(function() { local s = "abc"; s[0] = 'x'; }));
show(err(function() { local n = 5; n.field = 1; }));
