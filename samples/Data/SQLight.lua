-- A database in memory: a table, a few rows and a query with parameters.
local db = Lib.SQLight.Connection.new(":memory:")

db.request("CREATE TABLE fruit (name TEXT, price REAL)")
for _, row in ipairs({ {"apple", 0.5}, {"pear", 0.75}, {"plum", 0.25} }) do
  db.request("INSERT INTO fruit (name, price) VALUES (?, ?)", row)
end

local result = db.request("SELECT name, price FROM fruit WHERE price < ? ORDER BY name", {0.6})
while result.hasNext() do
  local fruit = result.next()
  print(fruit.name, fruit.price)
end

db.close()
