// Metamethods of class instances: arithmetic, comparison, _get/_set, _call, _nexti, _cloned,
// _tostring, _typeof and _inherited.
function show(x) { print(x); print("\n"); }
class Vec {
  x = 0;
  y = 0;
  constructor(a, b) { x = a; y = b; }
  function _add(o) { return Vec(x + o.x, y + o.y); }
  function _sub(o) { return Vec(x - o.x, y - o.y); }
  function _mul(s) { return Vec(x * s, y * s); }
  function _div(s) { return Vec(x / s, y / s); }
  function _modulo(s) { return Vec(x % s, y % s); }
  function _unm() { return Vec(-x, -y); }
  function _cmp(o) { return (x * x + y * y) <=> (o.x * o.x + o.y * o.y); }
  function _tostring() { return "(" + x + "," + y + ")"; }
}
show(Vec(1, 2) + Vec(3, 4));
show(Vec(5, 5) - Vec(1, 2));
show(Vec(1, 2) * 3);
show(Vec(9, 6) / 3);
show(Vec(7, 8) % 3);
show(-Vec(1, -2));
show(Vec(1, 1) < Vec(2, 2));
show(Vec(3, 0) > Vec(0, 1));
show(Vec(3, 4) <= Vec(4, 3));
show("v=" + Vec(0, 1));
local acc = Vec(0, 0);
acc += Vec(1, 1);
acc += Vec(2, 2);
show(acc);
class Props {
  data = null;
  constructor() { data = {}; }
  function _get(k) {
    if (k in data) return data[k];
    throw null;
  }
  function _set(k, v) { data[k] <- v; }
}
local pr = Props();
pr.foo = 5;
show(pr.foo);
show(pr.data.foo);
try { local z = pr.missing; } catch (e) { show("throw null in _get is a missing member"); }
class Doubler { function _call(env, v) { return v * 2; } }
show(Doubler()(21));
class Squares {
  n = 0;
  constructor(k) { n = k; }
  function _nexti(prev) {
    if (prev == null) return n > 0 ? 0 : null;
    return prev + 1 < n ? prev + 1 : null;
  }
  function _get(i) { return i * i; }
}
foreach (i, v in Squares(4)) print(i + ":" + v + " ");
print("\n");
class Cl {
  id = 0;
  function _cloned(orig) { id = orig.id + 100; }
}
local cl1 = Cl();
cl1.id = 1;
local cl2 = clone cl1;
show(cl2.id + " " + cl1.id);
class Typed { function _typeof() { return "typed"; } }
show(typeof Typed());
class Parent { function _inherited(attr) { ::print("inherited by a new class\n"); } }
class Child extends Parent {}
show(Child() instanceof Parent);
