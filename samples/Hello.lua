-- The smallest program: text on the console.
print("Hello from Quarnel!")

-- Lib.Sys.trace writes to the same console as print, without the prefix.
Lib.Sys.trace("Lua version: " .. _VERSION)
