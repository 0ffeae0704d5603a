-- The worker of the long-call benchmark: it makes its data, says "ready",
-- makes the call named once told "go", answers with the time it took, and
-- waits.
-- "loop" and "pages" compress and uncompress 100 MB again and again: "loop"
-- for 10 s, "pages" until told to stop.
local Thread = Lib.Sys.VM.Thread._
local job = Thread.readMessage(true)
local S, U = Lib.Sys, Lib.Media.Utils
local MB = 1024 * 1024

-- Numbered lines of a text, about 700 KB, that compress about ten to one.
local function piece()
  local lines = {}
  for i = 1, 12000 do lines[i] = "line " .. i .. ": the quick brown fox jumps over the lazy dog" end
  return table.concat(lines, "\n")
end

local function byteArray(size)
  local b, p = U.ByteArray.new(), piece()
  while b.length < size do b.writeUTFBytes(p) end
  b.length = size
  return b
end

local function bytes(size) return S.IO.Bytes._.ofString(byteArray(size).toString()) end

local function loop(until_)
  local b = byteArray(100 * MB)
  return function()
    repeat
      b.compress()
      b.uncompress()
    until until_()
  end
end

local setups = {
  compress = function()
    local b = byteArray(200 * MB)
    return function() b.compress() end
  end,
  json = function()
    local record = '{"id":123456,"name":"a name of some length","tags":["red","green",1.5,true,null],"at":{"x":1,"y":2}},'
    local text = "[" .. string.rep(record, math.floor(40 * MB / #record)) .. "0]"
    return function() S.Json._.parse(text) end
  end,
  xml = function()
    local element = '<item id="123456" kind="thing">a text of some length &amp; more<b>bold</b></item>'
    local text = "<root>" .. string.rep(element, math.floor(38 * MB / #element)) .. "</root>"
    return function() S.Xml._.parse(text) end
  end,
  sha256 = function()
    local b = bytes(50 * MB)
    return function() S.Crypto.Sha256._.make(b) end
  end,
  base64 = function()
    local b = bytes(100 * MB)
    return function() S.Crypto.Base64._.encode(b) end
  end,
  zip = function()
    local entries = {}
    for i = 1, 10 do entries[i] = {fileName = "member" .. i .. ".txt", data = bytes(5 * MB)} end
    return function() S.Zip.Writer.new(S.IO.BytesOutput.new()).write(entries) end
  end,
  getString = function()
    local b = bytes(200 * MB)
    return function() b.getString(0, b.length) end
  end,
  loop = function()
    local stop
    local run = loop(function() return S.getTime() >= stop end)
    return function()
      stop = S.getTime() + 10000
      run()
    end
  end,
  pages = function()
    return loop(function() return Thread.readMessage(false) == "stop" end)
  end,
}

local call = setups[job.call]()
job.parent.sendMessage("ready")
Thread.readMessage(true)
local t0 = S.getTime()
call()
job.parent.sendMessage({ms = S.getTime() - t0})
-- Kept until the program ends: the end of a thread and the freeing of all
-- it made are no part of the call.
Thread.readMessage(true)
