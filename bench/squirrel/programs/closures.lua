-- Calls of closures over outer locals, and closure creation.
function make_adder(k) return function(v) return v + k end end
function main()
  local s = 0
  local add3 = make_adder(3)
  for i = 0, 5000000 - 1 do s = add3(s) & 0xffffff end
  local count = 0
  local bump = function() count = count + 1 end
  for i = 0, 5000000 - 1 do bump() end
  for i = 0, 500000 - 1 do
    local f = make_adder(i)
    s = (s + f(1)) & 0xffffff
  end
  return s + count
end
