// Literals and comments: escapes, character constants, hexadecimal and floats, three comment forms.
function show(x) { print(x); print("\n"); }
show("\a\b\f\v\r\n\t\0".len());
show('\x41' + " " + '\\' + " " + '\'' + " " + '"');
show(0x7F + 0x10);
show(1.5e2 + 2.5E-1);
show("hash");  # hash comments run to the end of the line
/* block comments
   span lines */
show(0.125);
show(@"two
lines".find("\n"));
