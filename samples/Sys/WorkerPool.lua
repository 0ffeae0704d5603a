-- A pool of worker threads. Each worker runs in a Lua engine of its own and
-- talks to this script only through messages: it learns whom to answer,
-- then takes jobs until it is told to stop.
local Thread = Lib.Sys.VM.Thread
local WORKERS, JOBS = 3, 9

local worker = [[
local Thread = Lib.Sys.VM.Thread._
local boss = Thread.readMessage(true)
local number = Thread.readMessage(true)
while true do
  local job = Thread.readMessage(true)
  -- nil arrives when the program ends while the worker waits
  if job == nil or job == "stop" then break end
  local sum = 0
  for i = 1, job do sum = sum + i * i end
  boss.sendMessage(number .. " " .. job .. " " .. string.format("%.0f", sum))
end
]]

local me = Thread._.current()
local pool = {}
for i = 1, WORKERS do
  local t = Thread.create(worker)
  t.sendMessage(me)
  t.sendMessage(i)
  pool[i] = t
end

for j = 1, JOBS do
  pool[(j - 1) % WORKERS + 1].sendMessage(j * 1000)
end

-- Answers come in the order the workers finish.
for _ = 1, JOBS do
  local w, n, sum = Thread._.readMessage(true):match("(%d+) (%d+) (%d+)")
  print("worker " .. w .. ": the squares up to " .. n .. " add up to " .. sum)
end

for i = 1, WORKERS do pool[i].sendMessage("stop") end
print("All " .. JOBS .. " jobs done by " .. WORKERS .. " workers.")
