// A generator and a thread see themselves running; try/catch works inside a generator.
function show(x) { print(x); print("\n"); }
function g() { yield self_gen.getstatus(); }
self_gen <- g();
show(resume self_gen);
local th = null;
th = newthread(function() { return th.getstatus(); });
show(th.call());
function guarded() {
  try { throw "inside"; } catch (e) { yield "caught " + e; }
  yield "after";
}
local gg = guarded();
show(resume gg);
show(resume gg);
function counter() {
  local i = 0;
  while (true) {
    yield i;
    i++;
  }
}
local c = counter();
resume c;
resume c;
show(resume c);
