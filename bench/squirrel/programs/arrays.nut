// Array appends, indexed reads and writes, iteration and a sort with a script comparison.
function main() {
  local a = [];
  for (local i = 0; i < 1000000; i++) a.append(i);
  local n = a.len();
  local s = 0;
  for (local r = 0; r < 20; r++)
    for (local i = 0; i < n; i++) s += a[i];
  for (local i = 0; i < n; i++) a[i] = ((i % 10007) * 7919) % 10007;
  foreach (v in a) s += v;
  local b = a.slice(0, 100000);
  b.sort(function(x, y) { return y <=> x; });
  return (s & 0xffffff) + b[0] + b[99999];
}
