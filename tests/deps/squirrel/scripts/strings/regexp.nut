// The regexp class: match, search, capture and subexpcount.
function show(x) { print(x); print("\n"); }
local ex = regexp(@"(\d+) ([a-zA-Z]+)(\p)");
local string = "stuff 123 Test;";
local res = ex.capture(string);
foreach (i, val in res) print(format("match number[%02d] %s\n", i, string.slice(val.begin, val.end)));
show(ex.subexpcount());
local word = regexp("[a-zA-Z]+");
local r = word.search("123 Test;");
show(r.begin + " " + r.end);
show("123 Test;".slice(r.begin, r.end));
show(word.search("123 Test; more", 8).begin);
show(word.search("1234") == null);
show(ex.capture("no digits") == null);
show(regexp(@"^\d+$").match("12345"));
show(regexp(@"^\d+$").match("123a"));
show(regexp(@"\d+").match("a123"));
show(regexp("a|b").match("b"));
show(typeof ex);
show(ex instanceof regexp);
local words = [];
local pos = 0;
local w = regexp(@"\w+");
local text = "the quick  brown_fox, 42";
while (true) {
  local m = w.search(text, pos);
  if (m == null) break;
  words.append(text.slice(m.begin, m.end));
  pos = m.end;
}
foreach (x in words) print(x + ",");
print("\n");
local date = regexp(@"(\d+)-(\d+)-(\d+)");
local c = date.capture("on 2024-03-15.", 3);
show(c.len());
show(c[1].begin + " " + c[3].end);
show(regexp("x*").search("abc").end);
show(regexp(@"\bis\b").search("this is").begin);
show(regexp("[^,]+").search(",,,val,").begin);
show(regexp("colou?r").match("color"));
show(regexp("a{2,3}").match("aaaa"));
show(regexp("(?:ab)+").subexpcount());
foreach (p in ["(unclosed", "[abc", "*x", "a{3,1}"]) {
  try { regexp(p); print("compiled?\n"); } catch (e) { show(p + " fails: " + typeof e); }
}
try { w.search("abc", 10); } catch (e) { show("start past the end fails"); }
