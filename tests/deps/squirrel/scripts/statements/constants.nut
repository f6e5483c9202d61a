// Constants and enumerations are compile-time values; the const table holds them.
function show(x) { print(x); print("\n"); }
const foobar = 100;
const floatbar = 1.5;
const stringbar = "I'm a constant string";
show(foobar * 2);
show(floatbar);
show(stringbar);
enum Stuff {
  first,
  second,
  third
}
show(Stuff.first + " " + Stuff.second + " " + Stuff.third);
enum Mixed {
  a = 10,
  b = "string",
  c = 1.25
}
show(Mixed.a + " " + Mixed.b + " " + Mixed.c);
show(typeof Mixed.b);
show(getconsttable().foobar);
function uses_const() { return foobar + 1; }
show(uses_const());
::foobar <- "global slot";
show(foobar);
show(::foobar);
local ct = getconsttable();
show(ct.Stuff.third);
// the automatic counter advances only for entries without a value
enum Counted { A = 10, B, C = "c", D, E = 2.5, F }
show(Counted.A + " " + Counted.B + " " + Counted.C + " " + Counted.D + " " + Counted.E + " " + Counted.F);
getconsttable()["runtime"] <- 10;
show(compilestring("return runtime * 2")());
