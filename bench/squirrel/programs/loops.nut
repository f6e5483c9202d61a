// Integer and float arithmetic in counted loops.
function main() {
  local s = 0;
  for (local i = 0; i < 30000000; i++) {
    s += (i % 7) * 3 + (i >> 2);
    s = s & 0xffffff;
  }
  local x = 0.0;
  for (local i = 0; i < 3000000; i++) x = x * 0.5 + 1.0;
  local w = 0;
  while (w < 3000000) w += 3;
  return s + (x * 1000).tointeger() + w;
}
