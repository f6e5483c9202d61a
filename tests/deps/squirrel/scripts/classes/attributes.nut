// Attributes of classes and members, read and replaced at run time; static members.
function show(x) { print(x); print("\n"); }
class Foo </ version = 3, name = "Foo" /> {
  </ editable = true />
  size = 10;
  </ hidden = 1 />
  function draw() { return "draw"; }
  static LIMIT = 99;
}
show(Foo.getattributes(null).version + " " + Foo.getattributes(null).name);
show(Foo.getattributes("size").editable);
show(Foo.getattributes("draw").hidden);
Foo.setattributes("size", { editable = false });
show(Foo.getattributes("size").editable);
show(Foo.LIMIT + " " + Foo().LIMIT);
class Plain { v = 1; }
show(Plain.getattributes("v"));
