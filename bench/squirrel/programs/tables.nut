// Table inserts and lookups by integer and string keys, and field updates.
function main() {
  local t = {};
  for (local i = 0; i < 100000; i++) t[i] <- i * 2;
  local s = 0;
  for (local r = 0; r < 20; r++)
    for (local i = 0; i < 100000; i++) s = (s + t[i]) & 0xffffff;
  local p = { x = 1, y = 2, z = 3 };
  for (local i = 0; i < 3000000; i++) {
    p.x = p.y + p.z;
    p.y = p.x - p.z;
  }
  local names = {};
  for (local i = 0; i < 100000; i++) names["n" + (i % 1000)] <- i;
  local n = 0;
  foreach (k, v in names) n += v;
  return s + p.x + p.y + n;
}
