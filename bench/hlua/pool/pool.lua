-- A pool of Lua threads, each on objects of its own, run by the real
-- program: POOL_THREADS threads each make POOL_STEPS steps of the shape
-- POOL_SHAPE, and the main script writes "<steps a second>" to POOL_OUT
-- once every thread said it was done. The clock starts when every thread
-- has made its objects and stops when the last one ends.
local Thread = Lib.Sys.VM.Thread
local shape = os.getenv("POOL_SHAPE")
local threads = tonumber(os.getenv("POOL_THREADS"))
local steps = tonumber(os.getenv("POOL_STEPS"))

local shapes = {
  -- Arithmetic alone: no call into the program.
  lua = [[
    local x = 0
    go()
    for i = 1, STEPS do x = (x + i * 7) % 1000003 end
    done(x)
  ]],
  -- One call of the thread's own list a step.
  list = [[
    local l = Lib.Sys.List.new()
    go()
    for i = 1, STEPS do
      l.add(i)
      if i % 1000 == 0 then l.clear() end
    end
    done(l.length)
  ]],
  -- A small record written as Json and read back.
  json = [[
    local t = {name = "pool", n = 42, items = {1, 2, 3, 4, 5, 6, 7, 8}, nested = {a = true, b = "text"}}
    local Json = Lib.Sys.Json
    go()
    local n = 0
    for i = 1, STEPS do
      local v = Json.parse(Json.stringify(t))
      n = n + v.n
    end
    done(n)
  ]],
  -- 16 KB compressed and uncompressed.
  zlib = [[
    local parts = {}
    for i = 1, 1638 do parts[i] = string.format("%09d,", (i * 7919) % 1000000007) end
    local bytes = Lib.Sys.IO.Bytes.ofString(table.concat(parts):sub(1, 16384))
    local Zip = Lib.Sys.Zip
    go()
    local n = 0
    for i = 1, STEPS do
      local c = Zip.Compress.run(bytes, 6)
      n = n + Zip.Uncompress.run(c).length
    end
    done(n)
  ]],
  -- An insert and a read by key on the thread's own database in memory.
  sql = [[
    local db = Lib.SQLight.Connection.new(":memory:")
    db.request("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)")
    go()
    local n = 0
    for i = 1, STEPS do
      db.request("INSERT INTO t (k, v) VALUES (?, ?)", {i, "value"})
      local r = db.request("SELECT v FROM t WHERE k = ?", {i}):next()
      if r then n = n + 1 end
    end
    done(n)
  ]],
}

local prelude = [[
  local parent = Lib.Sys.VM.Thread._.readMessage(true)
  local function go()
    parent.sendMessage("ready")
    Lib.Sys.VM.Thread._.readMessage(true)
  end
  local function done(x) parent.sendMessage("done " .. tostring(x)) end
]]
-- A shape that fails says why in place of its figure.
local body = prelude .. "local ok, err = pcall(function() " .. shapes[shape]:gsub("STEPS", tostring(steps)) ..
  " end) if not ok then parent.sendMessage('failed: ' .. tostring(err)) end"
local me = Thread._.current()
local pool = {}
for i = 1, threads do
  pool[i] = Thread.create(body)
  pool[i].sendMessage(me)
end
for i = 1, threads do Thread._.readMessage(true) end
local started = Lib.Sys.getStamp()
for i = 1, threads do pool[i].sendMessage("go") end
local failure
for i = 1, threads do
  local said = Thread._.readMessage(true)
  if said:sub(1, 6) == "failed" then failure = said end
end
local seconds = Lib.Sys.getStamp() - started
local f = io.open(os.getenv("POOL_OUT"), "w")
f:write(failure or string.format("%.0f", threads * steps / seconds), "\n")
f:close()
