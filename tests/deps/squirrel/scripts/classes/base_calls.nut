// A derived class reaches its base class's constructor and methods through `base`.
class Base {
  name = null;
  constructor(n) { name = n; ::print("Base constructor\n"); }
  function speak() { return name + " speaks"; }
}
class Child extends Base {
  constructor(n) {
    base.constructor(n);
    ::print("Child constructor\n");
  }
  function speak() { return "child: " + base.speak(); }
}
class GrandChild extends Child {
  function speak() { return "grandchild, " + base.speak(); }
}
print(Child("c").speak() + "\n");
print(GrandChild("g").speak() + "\n");
