// format follows printf: flags, width, precision and the integer, float and string conversions.
function show(x) { print(x); print("\n"); }
show(format("%d|%5d|%-5d|%05d", 42, 42, 42, 42));
show(format("%i %+d %+d", 7, 5, -5));
show(format("%x %X %o %#x", 255, 255, 8, 255));
show(format("%u", -1));
show(format("%c%c", 72, 105));
show(format("%.2f", 3.14159));
show(format("%8.3f|", 2.5));
show(format("%e", 12345.678));
show(format("%g %g %G", 0.0001, 1000000.0, 0.000001));
show(format("%s and %s", "this", "that"));
show(format("[%6s][%-6s][%.2s]", "ab", "ab", "abcdef"));
show(format("100%%"));
show(format("%d", 3.9));
show(format("%f", 2));
show(format("%f", 0.1));
show(format("%s %d 0x%02X", "this is a test :", 123, 10));
show(format("no conversions"));
show(format("%d%s", 1, "x", "extra arguments are ignored"));
show(format("%s", "a\0b").len());
foreach (f in ["%d", "%y", "%", "%123d", "%.123f"]) {
  try { format(f); } catch (e) { show(f + ": " + e); }
}
try { format("%d", "x"); } catch (e) { show(e); }
try { format("%f", "x"); } catch (e) { show(e); }
try { format("%s", 1); } catch (e) { show(e); }
