// tostring of every type: values print themselves, references print "(type : address)".
function kind(v) {
  local s = v.tostring();
  return s.slice(0, s.find(":") + 1);
}
class C {}
function gen() { yield 1; }
foreach (v in [{}, [], function() {}, C, C(), gen(), newthread(gen)]) print(kind(v) + "\n");
print(kind([].weakref()) + "\n");
print((-5).tostring() + " " + (1.0 / 3).tostring() + " " + null + " " + true + "\n");
print(("x".tostring() == "x") + "\n");
