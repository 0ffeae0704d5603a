-- An OAuth 2 exchange with a pretend service on this machine: two Lua pages
-- play the service's token endpoint and an API that wants the token. A real
-- service works the same way, with its own addresses and your client id.
local FileSystem, File = Lib.Sys.FileSystem._, Lib.Sys.IO.File._
local HOST, PORT = "127.0.0.1", 8643
local base = "http://" .. HOST .. ":" .. PORT

local folder = Lib.Media.FileSystem.File._.applicationStorageDirectory.nativePath .. "/oauth-service"
FileSystem.createDirectory(folder)

-- The token endpoint: it trades the authorisation code for tokens.
File.saveContent(folder .. "/token.lua", [[
local form, response = Lib.Web.Request.form, Lib.Web.Response
response.addHeader("Content-Type", "application/json")
if form.grant_type == "authorization_code" and form.code == "sample-code" then
  response.writeString('{"access_token":"sample-access","expires_in":3600,"refresh_token":"sample-refresh"}')
else
  response.writeString('{"error":"invalid_grant"}')
end
]])

-- The API: it answers only a request that carries the access token.
File.saveContent(folder .. "/me.lua", [[
local headers, response = Lib.Web.Request.headers, Lib.Web.Response
local authorization
for name, value in pairs(headers) do
  if name:lower() == "authorization" then authorization = value end
end
response.addHeader("Content-Type", "application/json")
if authorization == "Bearer sample-access" then
  response.writeString('{"name":"Ada","plan":"free"}')
else
  response.writeString('{"error":"invalid_token"}')
end
]])

Lib.WebServer.start(HOST, PORT, folder, nil)

local consumer = Lib.OAuth.Consumer.new("sample-client", "sample-secret")
local client = Lib.OAuth.OAuth2.connect(consumer, nil, nil)

-- The server comes up on a thread of its own: ask it a few times.
local ok, authorised
for _ = 1, 40 do
  ok, authorised = pcall(client.getAccessToken2, base .. "/token.lua", "sample-code", base .. "/callback", true)
  if ok then break end
  Lib.Sys.sleep(0.05)
end

if not ok then
  print("The pretend service did not answer (" .. tostring(authorised) .. "); is port " .. PORT .. " taken?")
else
  -- Tokens are secrets: show what they are good for, never the tokens themselves.
  print("Got an access token, good for " .. authorised.accessToken.expires .. " seconds, and a refresh token")
  local me = authorised.requestJSON(base .. "/me.lua")
  print("The API knows us as " .. tostring(me.name) .. " (" .. tostring(me.plan) .. " plan)")
  local stranger = Lib.OAuth.OAuth2.connect(consumer, nil, nil)
  print("Without the token it says: " .. stranger.request(base .. "/me.lua"))
end

Lib.WebServer.stop(HOST, PORT)
