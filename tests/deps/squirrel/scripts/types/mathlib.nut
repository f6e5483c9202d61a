// The math library: float results, abs on integers, PI and a repeatable rand.
function show(x) { print(x); print("\n"); }
show(abs(-5));
show(abs(-5.7));
show(typeof abs(3));
show(fabs(-2));
show(typeof fabs(-2));
show(sqrt(16));
show(sqrt(2));
show(pow(2, 10));
show(typeof pow(2, 10));
show(floor(2.7));
show(floor(-2.5));
show(ceil(2.1));
show(ceil(-2.5));
show(typeof floor(3));
show(exp(0));
show(exp(1));
show(log(1));
show(log10(1000));
show(sin(0));
show(cos(0));
show(tan(0));
show(asin(1) * 2);
show(acos(1));
show(atan(0));
show(atan2(1, 1) * 4);
show(PI);
show(typeof PI);
show(RAND_MAX >= 32767);
srand(10);
local first = rand();
srand(10);
show(first == rand());
local inrange = true;
for (local i = 0; i < 1000; i++) {
  local r = rand();
  if (r < 0 || r > RAND_MAX) inrange = false;
}
show(inrange);
show(typeof rand());
try { sqrt("x"); } catch (e) { show("sqrt of a string fails"); }
try { pow(2); } catch (e) { show("pow needs two numbers"); }
