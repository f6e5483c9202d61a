// Out-of-range and empty-array operations raise errors the script can catch.
function show(x) { print(x); print("\n"); }
local cases = [
  function() { return [1, 2].insert(5, 0); },
  function() { return [].pop(); },
  function() { return [].top(); },
  function() { return [1].remove(3); },
  function() { return "abc".slice(2, 1); },
  function() { return "abc".slice(0, 10); },
  function() { return [1, 2, 3].slice(2, 1); },
  function() { local a = [1]; a[-1] = 0; },
];
foreach (i, f in cases) {
  try { f(); show(i + ": no error"); } catch (e) { show(i + ": " + typeof e); }
}
local a = [1, 2, 3];
a.insert(3, 4);
show(a.len() + " " + a[3]);
show([1, 2, 3].slice(1, 1).len());
show("abc".slice(3).len());
show([1, 2, 3].slice(-1)[0]);
show((1 in [5, 6]) + " " + (2 in [5, 6]));
