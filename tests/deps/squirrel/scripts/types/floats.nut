// Floats are 32-bit; print shows them as C's "%g" does.
function show(x) { print(x); print("\n"); }
show(1.0);
show(0.5);
show(-0.5);
show(7 / 2.0);
show(7.0 / 2);
show(1 + 0.25);
show(1.0 / 3);
show(2.0 / 3);
show(1.5e3);
show(1.0e10);
show(123456.0);
show(1234567.0);
show(0.0001);
show(0.00001);
show(3.14159265358979);
show(-7.5 % 2);
show(typeof (1 + 1.0));
show(typeof (2 * 0.5));
show(1 == 1.0);
show(2 < 2.5);
// float32: 2^24 + 1 is not representable, and 0.1 + 0.2 rounds to 0.3
show(16777216.0 + 1.0 == 16777216.0);
show(0.1 + 0.2 == 0.3);
show((16777217).tofloat().tointeger());
show(0.1 * 3);
show(100.0 * 1.1);
show((3.9).tointeger());
show((-3.9).tointeger());
show((0.5).tointeger());
show((7).tofloat() / 2);
local f = 1.0;
f += 0.5;
f *= 3;
show(f);
f++;
show(f);
