-- Array appends, indexed reads and writes, iteration and a sort with a script comparison.
function main()
  local a = {}
  for i = 0, 1000000 - 1 do a[#a + 1] = i end
  local n = #a
  local s = 0
  for r = 0, 19 do
    for i = 1, n do s = s + a[i] end
  end
  for i = 1, n do a[i] = (((i - 1) % 10007) * 7919) % 10007 end
  for _, v in ipairs(a) do s = s + v end
  local b = table.move(a, 1, 100000, 1, {})
  table.sort(b, function(x, y) return x > y end)
  return (s & 0xffffff) + b[1] + b[100000]
end
