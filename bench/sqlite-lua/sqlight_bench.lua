-- The loops of rawsql_bench.lua through Lib.SQLight in a session: 100k inserts with bound parameters in one
-- transaction, then 100k rows read. Run by SessionRunner with the database path in Lib.Project.path.
local path = Lib.Project.path
os.remove(path)
local db = Lib.SQLight.Connection.new(path)
db:request("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER)")
local N = 100000
local t0 = os.clock()
db:request("BEGIN")
local sql = "INSERT INTO t (id, name, n) VALUES (?, ?, ?)"
for i = 1, N do db:request(sql, {i, "name" .. i, i * 7}) end
db:request("COMMIT")
local t1 = os.clock()
local acc, rows = 0, 0
local r = db:request("SELECT id, name, n FROM t")
while r:hasNext() do local row = r:next(); acc = acc + row.n + #row.name; rows = rows + 1 end
local t2 = os.clock()
db:close()
Lib.Project.report(string.format("insert=%.4f read=%.4f rows=%d acc=%d", t1 - t0, t2 - t1, rows, acc))
