#pragma once

namespace qntest {

// Calls of next, rawget, getmetatable and setmetatable, good and bad, each
// answered as "ok first second" lines: an engine whose raw functions were
// replaced must give the same text as one with Lua's own.
inline const char* const RAW_FUNCTIONS_SCRIPT = R"lua(
local out = {}
for _, f in ipairs({
  function() return next(nil) end,
  function() return next({}, 'nokey') end,
  function() return next({a = 1}) end,
  function() return rawget(1, 2) end,
  function() return rawget({}) end,
  function() return rawget({a = 1}, 'a') end,
  function() return getmetatable() end,
  function() return getmetatable(setmetatable({}, {__metatable = 'kept'})) end,
  function() return setmetatable(1, {}) end,
  function() return setmetatable({}, 1) end,
  function() return setmetatable(setmetatable({}, {__metatable = 1}), {}) end,
  function() local n = next; return n(nil) end,
}) do
  local ok, a, b = pcall(f)
  out[#out + 1] = tostring(ok) .. ' ' .. tostring(a) .. ' ' .. tostring(b)
end
out[#out + 1] = tostring(getmetatable('x').__index == string)
return table.concat(out, '\n')
)lua";

}  // namespace qntest
