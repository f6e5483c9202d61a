// Class members: adding them before the first instance, statics, getbase, newmember and
// rawnewmember, the _newmember and _inherited metamethods, and what cannot be assigned.
function show(x) { print(x); print("\n"); }
function err(f) { try { f(); return "no error"; } catch (e) { return e; } }
class Foo {
  testy = null;
  static classname = "foo";
  constructor(a) { testy = a; }
  function get() { return testy; }
}
Foo.stuff <- 10;
Foo.testy <- "default";
function Foo::twice() { return testy + testy; }
local f = Foo("x");
show(f.get() + " " + f.twice() + " " + f.stuff + " " + Foo.classname + " " + f.classname);
show(err(function() { Foo.more <- 1; }));
show(err(function() { Foo.stuff = 5; }));
show(err(function() { f.nothere = 1; }));
show(err(function() { f.newone <- 1; }));
f.testy = "y";
show(f.get());
class SuperFoo extends Foo {
  constructor() { base.constructor("super"); }
}
show(SuperFoo.getbase() == Foo);
show(Foo.getbase());
show(SuperFoo().get());
// members a class body declares go through _newmember when the class has one
class Recorder {
  static log = [];
  function _newmember(key, value, attrs, isstatic) {
    log.append(key + (isstatic ? " static" : "") + (attrs ? " " + attrs.tag : ""));
    rawnewmember(key, value, attrs, isstatic);
  }
}
class Recorded extends Recorder {
  a = 1;
  </ tag = "marked" />
  b = 2;
  static c = 3;
  function m() { return a + b + c; }
}
foreach (entry in Recorder.log) show(entry);
show(Recorded().m());
show(Recorded.getattributes("b").tag);
class Swallow {
  function _newmember(key, value, attrs, isstatic) {}
}
class Empty extends Swallow {
  x = 1;
}
show("x" in Empty);
Empty.newmember("y", 5);
show("y" in Empty);
Empty.rawnewmember("z", 6, { note = "raw" }, false);
show(Empty.z + " " + Empty.getattributes("z").note);
class Plain {}
Plain.newmember("v", 7, null, true);
show(Plain.v + " " + Plain().v);
class Parent {
  function _inherited(attrs) { ::inherited_by <- attrs ? attrs.who : "none"; }
}
class Child extends Parent </ who = "child" /> {}
show(inherited_by);
// constructors nest as deep as other script calls, and a call of a class gives the instance
class Node { child = null; constructor(n) { if (n > 0) child = Node(n - 1); } }
local node = Node(1000), depth = 0;
while (node) { depth++; node = node.child; }
show(depth);
function five() { return 5; }
class Returns { x = 1; constructor() { return five(); } }
show(typeof Returns());
