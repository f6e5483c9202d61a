// String building by concatenation, numbers to strings, slices and format.
function main() {
  local s = "";
  for (local i = 0; i < 20000; i++) s += "x";
  local n = 0;
  for (local i = 0; i < 500000; i++) {
    local k = "item" + i;
    n += k.len();
  }
  for (local i = 0; i < 500000; i++) n += s.slice(i % 100, i % 100 + 5).len();
  for (local i = 0; i < 300000; i++) n += format("%d:%s", i, "ab").len();
  return n + s.len();
}
