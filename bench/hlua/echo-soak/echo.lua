-- An echo server of a thread per connection: the main script accepts in a
-- loop of its own, never returning to the event loop, and hands each
-- connection to a Lua thread that echoes its lines until the peer closes.
-- It writes its port to the file named by ECHO_PORT_FILE.
local Thread = Lib.Sys.VM.Thread
local server = Lib.Sys.Net.Socket.new()
server.bind("127.0.0.1", 0)
server.listen(512)
server.setTimeout(0.5)
local f = io.open(os.getenv("ECHO_PORT_FILE"), "w")
f:write(tostring(server.host().port))
f:close()
local echo = [==[
  local c = Lib.Sys.VM.Thread._.readMessage(true)
  c.setTimeout(120)
  while true do
    local ok, line = pcall(c.readLine)
    if not ok then break end
    c.write(line .. "\n")
  end
  c.close()
]==]
while true do
  local ok, c = pcall(server.accept)
  if ok and c then Thread.create(echo).sendMessage(c) end
end
