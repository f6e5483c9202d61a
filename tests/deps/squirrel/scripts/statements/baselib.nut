// Base library functions: root table access, type, callee, array, assert and compilestring.
function show(x) { print(x); print("\n"); }
show(getroottable() == ::getroottable());
g_value <- 5;
show(getroottable().g_value);
show(::g_value);
show("g_value" in getroottable());
show(type(1) + " " + type("s") + " " + type([]));
function who_am_i() { return callee() == who_am_i; }
show(who_am_i());
local arr = array(3);
show(arr.len() + " " + arr[0]);
show(array(2, "x")[1]);
assert(1 == 1);
local code = compilestring("return 6 * 7");
show(code());
local withparams = compilestring("return this.k");
show(withparams.call({ k = "env" }));
local root = getroottable();
local saved = setroottable({ print = print, show = show });
show(typeof saved);
setroottable(root);
show(::g_value);
