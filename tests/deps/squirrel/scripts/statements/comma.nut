// The comma operator evaluates left to right and gives the right-hand value.
local j = 0, k = 0;
for (local i = 0; i < 10; i++, j++) k = i + j;
print(k + " " + j + "\n");
local a, b;
a = (b = 1, b + 2);
print(a + " " + b + "\n");
local c = (1, 2, 3);
print(c + "\n");
for (local p = 0, q = 10; p < q; p += 3, q -= 1) print(p + ":" + q + " ");
print("\n");
