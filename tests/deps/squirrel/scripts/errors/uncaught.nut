// An uncaught error reaches the error handler, then ends the script.
seterrorhandler(function(e) { print("handler got: " + e + "\n"); });
print("before\n");
throw "fatal thing";
print("never\n");
