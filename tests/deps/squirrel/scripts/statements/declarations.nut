// What the compiler refuses, with its messages: expressions where a value is missing, class
// names, parameter lists, assignments and statement ends.
function show(x) { print(x); print("\n"); }
function compiles(text) {
  try { compilestring(text); return "ok"; } catch (e) { return e; }
}
show(compiles("local a = ;"));
show(compiles("local a = (1 + );"));
show(compiles("f(1, );"));
show(compiles("f(1, 2);"));
show(compiles("local a = [1, 2,];"));
show(compiles("class 5 {}"));
show(compiles("class foo() {}"));
show(compiles("class A.B { x = 1 }"));
show(compiles("function f(a b) {}"));
show(compiles("function f(a, b = 1, c) {}"));
show(compiles("function f(a, ... b) {}"));
show(compiles("1 = 2;"));
show(compiles("local x; x <- 1;"));
show(compiles("local a = 1 local b = 2"));
show(compiles("local a = 1\nlocal b = 2"));
show(compiles("if (1) { local q = 1 } else { local q = 2 }"));
show(compiles("break;"));
show(compiles("while (1) { continue; }"));
show(compiles("switch (1) { case 1: continue; }"));
show(compiles("{ local a = 1 }}"));
show(compiles("local t = { a = 1 b = 2 };"));
show(compiles("const c = -\"s\";"));
show(compiles("enum E { A = B }"));
show(compiles("x++ ++;"));
