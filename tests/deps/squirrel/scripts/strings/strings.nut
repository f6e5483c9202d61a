// String literals, escapes and the string default delegate.
function show(x) { print(x); print("\n"); }
local s = "Hello, World";
show(s.len());
show(s.slice(0, 5));
show(s.slice(7));
show(s.slice(-5));
show(s.slice(-5, -1));
show(s.find("o"));
show(s.find("o", 5));
show(s.find("xyz"));
show(s.tolower());
show(s.toupper());
show(s[0]);
show(typeof s[0]);
show("a" + "b" + 1 + 2);
show(1 + 2 + "a");
show("abc" == "abc");
show("abc" < "abd");
show("b" > "abc");
show(@"verbatim \n no escape");
show(@"quote "" inside");
show("tab\tend");
show("\x41\x42");
show("esc: \\ \" \'");
local multi = @"a
b";
show(multi.len());
show("".len());
foreach (i, c in "abc") print(i + ":" + c + " ");
print("\n");
show("[" + "abc".slice(1, 1) + "]");
local built = "";
for (local i = 0; i < 5; i++) built += i;
show(built);
show("a\0b".len());
