// Lexical structure: identifiers, keywords, operators, every literal form, comments, and the
// errors the lexer reports (with the compiler's message, as compilestring raises it).
function show(x) { print(x); print("\n"); }
function compiles(text) {
  try { compilestring(text); return "ok"; } catch (e) { return e; }
}
local Foo = 1, foo = 2, fOo = 3, _x9 = 4;
show(Foo + " " + foo + " " + fOo + " " + _x9);
show(34 + " " + 0xFF00A120 + " " + 0753 + " " + 'a');
show(1.52 + " " + 1.e2 + " " + 1.e-2 + " " + 0.5e1);
show(0x7fffffff + " " + 0xFFFFFFFF + " " + 0x00000001);
show("I'm a string\t|");
show(@"I'm a verbatim string\n");
show(@"a ""quoted"" word");
show(@"
multi".len());
show("\x41\x42" + "\\" + "\"" + "\'" + "\0".len());
show('\n' + " " + '\t' + " " + '\x7f');
show(__LINE__);
show(__FILE__);
# a hash comment
// a line comment
/* a block
   comment */
show(1 /* inline */ + 2);
show(compiles("local x = 0x123456789;"));
show(compiles("local c = 'ab';"));
show(compiles("local c = '';"));
show(compiles("local s = \"open"));
show(compiles("local s = \"a\\qb\";"));
show(compiles("local s = \"line\nbreak\";"));
show(compiles("local while = 1;"));
show(compiles("/* never closed"));
show(compiles("local x = 5 $ 3;"));
show(compiles("local x = \x01;"));
show(compiles("local f = 1.e;"));
