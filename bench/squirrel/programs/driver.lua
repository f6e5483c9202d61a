-- lua5.4 driver.lua PROGRAM.lua: best CPU time of three calls of the program's main, then its result.
dofile(arg[1])
local best, result = math.huge, nil
for _ = 1, 3 do
  local t0 = os.clock()
  result = main()
  local t = os.clock() - t0
  if t < best then best = t end
end
print(string.format("%.6f %s", best, tostring(result)))
