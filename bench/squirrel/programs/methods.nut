// Method calls on class instances, member reads and writes, and instance creation.
class Point {
  x = 0;
  y = 0;
  constructor(a, b) { x = a; y = b; }
  function add(o) { x += o.x; y += o.y; }
  function sub(o) { x -= o.x; y -= o.y; }
  function len2() { return x * x + y * y; }
}
function main() {
  local p = Point(0, 0), q = Point(1, 2);
  local s = 0;
  for (local i = 0; i < 1000000; i++) {
    p.add(q);
    s += p.len2();
    p.sub(q);
    if (i % 10 == 0) s += Point(i & 255, 1).len2();
  }
  return s & 0xfffffff;
}
