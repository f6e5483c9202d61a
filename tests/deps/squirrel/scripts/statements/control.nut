// Statements: if/else, switch with fall-through, loops with break and continue, scopes.
function show(x) { print(x); print("\n"); }
function grade(n) {
  if (n >= 90) return "A";
  else if (n >= 80) return "B";
  else return "C";
}
show(grade(95) + grade(85) + grade(10));
function sw(v) {
  local out = "";
  switch (v) {
    case 1:
      out += "one";
      break;
    case 2:
      out += "two";
    case 3:
      out += "three";
      break;
    case "s":
      out += "string";
      break;
    default:
      out += "other";
  }
  return out;
}
show(sw(1) + "," + sw(2) + "," + sw(3) + "," + sw("s") + "," + sw(9));
local s = 0;
for (local i = 0; i < 10; i++) {
  if (i == 3) continue;
  if (i == 7) break;
  s += i;
}
show(s);
local w = 0, n = 0;
while (w < 100) {
  w += 7;
  n++;
}
show(w + " " + n);
local d = 0;
do {
  d++;
} while (d < 0);
show(d);
local found = null;
foreach (i, v in [5, 8, 13, 21]) {
  if (v % 2 == 0) continue;
  if (v > 10) {
    found = i;
    break;
  }
}
show(found);
local total = 0;
for (local i = 0; i < 3; i++)
  for (local j = 0; j < 3; j++) {
    if (j == i) continue;
    total += 10 * i + j;
  }
show(total);
local x = "outer";
{
  local x = "inner";
  show(x);
}
show(x);
for (local k = 0, m = 10; k < m; k += 3) print(k + ":" + m-- + " ");
print("\n");
local cnt = 0;
for (;;) {
  if (++cnt == 5) break;
}
show(cnt);
local r = "";
foreach (k, v in { only = 1 }) r = k + "=" + v;
show(r);
