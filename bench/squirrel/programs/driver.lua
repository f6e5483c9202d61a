-- lua5.4 driver.lua PROGRAM.lua: CPU time of one call of the program's main, then its result.
dofile(arg[1])
local t0 = os.clock()
local result = main()
print(string.format("%.6f %s", os.clock() - t0, tostring(result)))
