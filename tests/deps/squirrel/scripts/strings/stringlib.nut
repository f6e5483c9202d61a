// strip, lstrip, rstrip and split.
function show(x) { print(x); print("\n"); }
show("[" + strip("  \t hi there \n ") + "]");
show("[" + lstrip("  x  ") + "]");
show("[" + rstrip("  x  ") + "]");
show("[" + strip("   ") + "]");
show("[" + strip("") + "]");
show("[" + strip("none") + "]");
function join(a) {
  local s = "";
  foreach (p in a) s += "<" + p + ">";
  return s;
}
show(join(split("1.2-3;;4/5", ".-/;")));
show(split("", ",").len());
show(join(split(",a,,b,", ",")));
show(join(split("no separators here", ";")));
show(join(split("a b\tc", " \t")));
try { split("a"); } catch (e) { show("split needs separators"); }
try { strip(5); } catch (e) { show("strip needs a string"); }
try { split("abc", ""); } catch (e) { show(e); }
