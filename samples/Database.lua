-- Lib.SQLight: a database of the program's own, closed at the end of the
-- run if the program forgets.
local path = os.tmpname() .. ".db"
local db = Lib.SQLight.Connection.new(path)
db.request("CREATE TABLE scores (name TEXT, points INTEGER)")
db.request("INSERT INTO scores VALUES (" .. db.quote("Ada") .. ", 42)")
db.request("INSERT INTO scores VALUES (" .. db.quote("O'Brien") .. ", 7)")
local rows = db.request("SELECT name, points FROM scores ORDER BY points DESC")
while rows.hasNext() do
  local row = rows.next()
  print(row.name, row.points)
end
db.close()
os.remove(path)
