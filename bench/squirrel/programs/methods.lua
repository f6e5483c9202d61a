-- Method calls on class instances, member reads and writes, and instance creation.
local Point = {}
Point.__index = Point
function Point.new(a, b) return setmetatable({ x = a, y = b }, Point) end
function Point:add(o) self.x = self.x + o.x; self.y = self.y + o.y end
function Point:sub(o) self.x = self.x - o.x; self.y = self.y - o.y end
function Point:len2() return self.x * self.x + self.y * self.y end
function main()
  local p, q = Point.new(0, 0), Point.new(1, 2)
  local s = 0
  for i = 0, 1000000 - 1 do
    p:add(q)
    s = s + p:len2()
    p:sub(q)
    if i % 10 == 0 then s = s + Point.new(i & 255, 1):len2() end
  end
  return s & 0xfffffff
end
