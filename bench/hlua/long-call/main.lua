-- The main script of the long-call benchmark: it draws every frame and
-- measures the gaps between frames while a worker (worker.lua) makes its
-- call on data of its own. LONG_CALL names the call; the result line goes
-- to the file LONG_CALL_OUT:
--   <call> <ms the call took> <longest frame gap in ms> <frames meanwhile>
--   <longest frame gap in ms of the second before, the worker waiting>
-- The calls "loop" and "pages" keep the worker compressing and
-- uncompressing until told to stop; for "pages" the main script serves a
-- Lua page (LONG_CALL_PORT) that bench/hlua/long-call.sh asks before and
-- meanwhile: the worker starts when the file LONG_CALL_GO appears and stops
-- when LONG_CALL_STOP does. LONG_CALL_OUT .. ".ready" says the worker is
-- ready.
local M, Thread = Lib.Media, Lib.Sys.VM.Thread
local stage = M.Display.stage
local call = os.getenv("LONG_CALL")
local out = os.getenv("LONG_CALL_OUT")
local now = Lib.Sys.getTime

local square = M.Display.Sprite.new()
square.graphics.beginFill(0xff8800)
square.graphics.drawRect(0, 0, 24, 24)
stage.addChild(square)

if call == "pages" then
  local folder = os.getenv("LONG_CALL_DIR")
  Lib.Sys.IO.File._.saveContent(folder .. "/page.lua",
    'Lib.Web.Response.writeString("page " .. tostring(Lib.Web.Request.queryString.n))')
  Lib.WebServer.start("127.0.0.1", tonumber(os.getenv("LONG_CALL_PORT")), folder, function() end)
end

local worker = Thread.create("/worker.lua")
worker.sendMessage({parent = Thread._.current(), call = call})

local function exists(path)
  local f = path and io.open(path, "r")
  if f then f:close() end
  return f ~= nil
end

local state, warm, last, idle, longest, frames, result = "setup", 0, now(), 0, 0, 0, nil
stage.addEventListener(M.Events.Event.ENTER_FRAME, function()
  local t = now()
  square.x = (square.x + 4) % 600
  local m = Thread._.readMessage(false)
  if state == "setup" then
    if m == "ready" then
      state = "warm"
      local f = io.open(out .. ".ready", "w")
      f:write("ready\n")
      f:close()
    end
  elseif state == "warm" then
    -- A second of frames first, while the worker waits (the longest gap of
    -- which is the idle one); the pages wait for their first answers too.
    warm = warm + 1
    if warm > 1 and t - last > idle then idle = t - last end
    if warm >= 60 and (call ~= "pages" or exists(os.getenv("LONG_CALL_GO"))) then
      worker.sendMessage("go")
      state, longest, frames = "measure", 0, 0
    end
  elseif state == "measure" then
    frames = frames + 1
    if t - last > longest then longest = t - last end
    if call == "pages" and exists(os.getenv("LONG_CALL_STOP")) then worker.sendMessage("stop") end
    if m ~= nil then
      result = m
      state = "done"
      local f = io.open(out, "w")
      f:write(string.format("%s %.0f %.0f %d %.0f\n", call, result.ms, longest, frames, idle))
      f:close()
    end
  end
  last = t
end)
