-- A program reads the other files of its own project by their paths.
local ok, text = pcall(Lib.Project.getText, "/Hello.lua")
if ok then
  print("/Hello.lua holds " .. #text .. " characters; its first line is")
  print(text:match("[^\n]*"))
else
  print("This program runs outside a project: " .. tostring(text))
end
