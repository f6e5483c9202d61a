// Tables also take JSON syntax: quoted keys with ':'.
local x = {
  "id": 1,
  "name": "Foo",
  "price": 123,
  "tags": ["Bar", "Eek"]
};
print(x.id + " " + x.name + " " + x.price + " " + x.tags[1] + " " + x.len() + "\n");
local mixed = { plain = 1, "quoted": 2, [3] = 3 };
print(mixed.plain + mixed.quoted + mixed[3] + "\n");
