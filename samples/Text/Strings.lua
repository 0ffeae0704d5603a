-- Lib.Str: text operations that count bytes from 0, and the string tools.
local S = Lib.Str
local text = "caf\195\169 au lait"
print(S.length(text), S.indexOf(text, "au"), S.substr(text, -4))
for i, part in ipairs(S.split("a,b,,c", ",")) do print(i, "[" .. part .. "]") end
print(S.parseInt("0x1F"), S.parseFloat("1e3"), S.fromCharCode(233))
print(S._.trim("   padded   "), S._.urlEncode("a b&c"))
local url = S.parseUrl("http://example.org:8080/docs/index.html?q=lua#top")
print(url.host, url.port, url.file, url.query)
print(Lib.Reflect.callMethod(url, "toString", {}))
