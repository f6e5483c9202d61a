-- String building by concatenation, numbers to strings, slices and format.
function main()
  local s = ""
  for i = 0, 20000 - 1 do s = s .. "x" end
  local n = 0
  for i = 0, 500000 - 1 do
    local k = "item" .. i
    n = n + #k
  end
  for i = 0, 500000 - 1 do n = n + #s:sub(i % 100 + 1, i % 100 + 5) end
  for i = 0, 300000 - 1 do n = n + #string.format("%d:%s", i, "ab") end
  return n + #s
end
