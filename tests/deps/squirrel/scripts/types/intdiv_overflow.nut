// The one quotient that overflows 32 bits wraps instead of trapping.
local m = -2147483647 - 1;
local d = -1;
print(m / d); print("\n");
print(m % d); print("\n");
