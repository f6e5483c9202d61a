// Calls of closures over outer locals, and closure creation.
function make_adder(k) { return function(v) { return v + k; }; }
function main() {
  local s = 0;
  local add3 = make_adder(3);
  for (local i = 0; i < 5000000; i++) s = add3(s) & 0xffffff;
  local count = 0;
  local bump = function() { count++; };
  for (local i = 0; i < 5000000; i++) bump();
  for (local i = 0; i < 500000; i++) {
    local f = make_adder(i);
    s = (s + f(1)) & 0xffffff;
  }
  return s + count;
}
