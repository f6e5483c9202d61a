// Classes: members, constructors, inheritance, base calls, statics, attributes and instanceof.
function show(x) { print(x); print("\n"); }
class Animal {
  name = null;
  legs = 4;
  static KINGDOM = "animalia";
  constructor(n) { name = n; }
  function speak() { return name + " makes a sound"; }
  function describe() { return name + " has " + legs + " legs"; }
}
class Dog extends Animal {
  constructor(n) { name = n; }
  function speak() { return name + " barks"; }
}
class Bird extends Animal {
  legs = 2;
}
local d = Dog("Rex"), a = Animal("Generic"), b = Bird("Tweety");
show(a.speak());
show(d.speak());
show(b.describe());
show(d.describe());
show(d instanceof Dog);
show(d instanceof Animal);
show(a instanceof Dog);
show(typeof d);
show(typeof Dog);
show(d.getclass() == Dog);
show(Animal.KINGDOM);
show(d.KINGDOM);
d.legs = 3;
show(d.describe());
show(Dog("Other").legs);
class Holder { list = []; count = 0; }
local h1 = Holder(), h2 = Holder();
h1.list.append(1);
h1.count++;
show(h2.list.len() + " " + h2.count);
class Attr {
  </ tag = "x", weight = 2 />
  member = 1;
}
show(Attr.getattributes("member").tag);
show(Attr.getattributes("member").weight);
class Late {}
Late.hi <- function() { return "hi from " + typeof this; };
show(Late().hi());
class NoCtor { v = 7; }
show(NoCtor().v);
try { d.unknown <- 1; } catch (e) { show("instances take no new slots"); }
try { local z = d.unknown; } catch (e) { show("missing member fails"); }
local inst = Animal.instance();
show(inst.name);
local Anon = class { function f() { return "anonymous"; } };
show(Anon().f());
class Counter {
  n = 0;
  function inc() { n++; return this; }
}
show(Counter().inc().inc().inc().n);
show(d.rawin("name"));
show(Dog.rawin("speak"));
