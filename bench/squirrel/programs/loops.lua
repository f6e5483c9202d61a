-- Integer and float arithmetic in counted loops.
function main()
  local s = 0
  for i = 0, 30000000 - 1 do
    s = s + (i % 7) * 3 + (i >> 2)
    s = s & 0xffffff
  end
  local x = 0.0
  for i = 0, 3000000 - 1 do x = x * 0.5 + 1.0 end
  local w = 0
  while w < 3000000 do w = w + 3 end
  return s + math.floor(x * 1000) + w
end
