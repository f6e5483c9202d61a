// Conversions between numbers, strings and booleans, and the types the typeof operator names.
function show(x) { print(x); print("\n"); }
show("12".tointeger() + 1);
show("1.5".tofloat() * 2);
show((65).tochar());
show((10).tostring() + "!");
show((1.5).tostring() + "!");
show("x" + 1.5);
show("n:" + null);
show("b:" + true);
show(1 + "a");
show(typeof (5).tostring());
show(true.tostring());
class C {}
function gen() { yield 1; }
local values = [1, 1.5, "s", null, true, [], {}, function() {}, print, C, C(), gen(),
                newthread(function() {})];
foreach (v in values) print(typeof v + " ");
print("\n");
show(typeof values.weakref());
foreach (v in [null, false, 0, 0.0, "", "0", [], {}, 1, -1, 0.5]) print(v ? "T" : "F");
print("\n");
show(1 && 2);
show(0 && 2);
show(null || "x");
show(3 || 4);
show(!0);
show(!"");
show(!null);
show(1 < 2);
show("abc" < "abd");
show(null == null);
show(1 == "1");
show(null == false);
