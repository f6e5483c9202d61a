// The base library's global symbols: what each returns, and getstackinfos' view of a frame.
function show(x) { print(x); print("\n"); }
function err(f) { try { f(); return "no error"; } catch (e) { return e; } }
show(array(3).len() + " " + array(2, 7)[1] + " " + typeof array(0));
show(err(function() { assert(false, "custom message"); }));
show(err(function() { assert(null); }));
show(type(1) + " " + type(1.5) + " " + type("s") + " " + type(null) + " " + type({}) + " " + type(show));
class Typed { function _typeof() { return "typed"; } }
show(typeof Typed() + " " + type(Typed()));
show(_versionnumber_ + " " + _version_ + " " + _charsize_ + " " + _intsize_ + " " + _floatsize_);
function me() { return callee(); }
show(me() == me);
print("printed\n");
error("to the error output\n");
local code = compilestring("return 1 + 1", "named");
show(code() + " " + code.getinfos().src);
local saved = getconsttable();
setconsttable({ K = 5 });
show(compilestring("return K")());
setconsttable(saved);
local cycle = {};
cycle.self <- cycle;
cycle = null;
show(collectgarbage() > 0);
show(resurrectunreachable());
function where(a) {
  local before = 1;
  local info = getstackinfos(1);
  local names = [];
  foreach (k, v in info.locals) names.append(k);
  names.sort();
  local s = info.func + " " + info.src + " " + info.line + ":";
  foreach (n in names) s += " " + n;
  return s;
}
show(where(0));
show(getstackinfos(0).func);
show(getstackinfos(100));
local handled = "";
seterrorhandler(function(e) { ::handled_error <- e; });
show(err(function() { throw "caught"; }));
local th = newthread(function() { return suspend("half"); });
show(th.call() + " " + th.getstatus() + " " + th.wakeup("done") + " " + th.getstatus());
local lines = [];
setdebughook(function(type, src, line, name) { if (type == 'l') lines.append(line); });
enabledebuginfo(true);
local traced = compilestring("local a = 1\nlocal b = 2\n");
enabledebuginfo(false);
traced();
setdebughook(null);
foreach (l in lines) print(l + " ");
print("\n");
