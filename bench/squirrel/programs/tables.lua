-- Table inserts and lookups by integer and string keys, and field updates.
function main()
  local t = {}
  for i = 0, 100000 - 1 do t[i] = i * 2 end
  local s = 0
  for r = 0, 19 do
    for i = 0, 100000 - 1 do s = (s + t[i]) & 0xffffff end
  end
  local p = { x = 1, y = 2, z = 3 }
  for i = 0, 3000000 - 1 do
    p.x = p.y + p.z
    p.y = p.x - p.z
  end
  local names = {}
  for i = 0, 100000 - 1 do names["n" .. (i % 1000)] = i end
  local n = 0
  for k, v in pairs(names) do n = n + v end
  return s + p.x + p.y + n
end
