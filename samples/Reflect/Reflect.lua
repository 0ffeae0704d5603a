-- Calling by name: Lib.Reflect finds an object's method from its name and
-- calls it with a list of arguments.
local Point = Lib.Media.Geom.Point

local a = Point.new(3, 4)
print("a = (" .. a.x .. ", " .. a.y .. "), length " .. a.length)

for _, name in ipairs({ "add", "subtract" }) do
  local r = Lib.Reflect.callMethod(a, name, { Point.new(1, 2) })
  print(name .. " (1, 2) gives (" .. r.x .. ", " .. r.y .. ")")
end

-- A name the object does not have is an error that the script can catch.
local ok, err = pcall(Lib.Reflect.callMethod, a, "fly", {})
print("calling fly: " .. (ok and "worked" or "failed: " .. tostring(err)))
