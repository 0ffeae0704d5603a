-- A small web app on this machine: a page with a form and a Lua page that
-- the server runs for every request. The server stops when the program ends.
local FileSystem, File = Lib.Sys.FileSystem._, Lib.Sys.IO.File._
local HOST, PORT = "127.0.0.1", 8642

local folder = Lib.Media.FileSystem.File._.applicationStorageDirectory.nativePath .. "/webapp"
FileSystem.createDirectory(folder)

File.saveContent(folder .. "/index.html", [[<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Guest book</title></head>
<body><h1>Guest book</h1>
<form method="post" action="/sign.lua">
  <input name="name" placeholder="Your name"> <button>Sign</button>
</form></body></html>
]])

-- The Lua page: it reads the form (or the query string) and writes the answer.
File.saveContent(folder .. "/sign.lua", [[
local request, response = Lib.Web.Request, Lib.Web.Response
local name = request.form.name or request.queryString.name or "stranger"
local escapes = { ["<"] = "&lt;", [">"] = "&gt;", ["&"] = "&amp;", ['"'] = "&quot;", ["'"] = "&#39;" }
response.addHeader("Content-Type", "text/html; charset=utf-8")
response.writeString("<p>Thank you, " .. name:gsub("[<>&\"']", escapes) .. "!</p><a href='/'>Back</a>")
]])

Lib.WebServer.start(HOST, PORT, folder, function(path, code, text)
  print("answered /" .. path .. " with " .. code .. " " .. text)
end)

-- The server comes up on a thread of its own: ask it a few times.
local answer, problem
for _ = 1, 40 do
  local http = Lib.Sys.Net.Http.new("http://" .. HOST .. ":" .. PORT .. "/sign.lua")
  http.setParameter("name", "Ada")
  http.onData = function(body) answer = body end
  http.onError = function(message) problem = message end
  http.request(false)
  if answer then break end
  Lib.Sys.sleep(0.05)
end

if answer then
  print("The app answered: " .. answer)
  print("Open http://" .. HOST .. ":" .. PORT .. "/ in a browser; leave the program to stop the server.")
else
  print("The server did not answer (" .. tostring(problem) .. "); is port " .. PORT .. " taken?")
end
