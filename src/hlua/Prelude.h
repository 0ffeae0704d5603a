#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace hlua {

// Run in every session's engine before its script, as the chunk "system":
// require of a name that begins with "/" loads a project file once per
// engine (a file that is missing or does not compile is an error at the
// line that required it); print writes its arguments, tab-separated, after the prefix
// "[print <source>]:<line>: ", through Lib.Sys.trace. Off the main thread,
// where the 3D engine is not, Lib.Q3D is a table that refuses every use.
inline constexpr const char* PRELUDE = R"(if Lib.Q3D == nil then
  local function refuse()
    error("3D is available on the main thread only", 2)
  end
  Lib.Q3D = setmetatable({}, {__index = refuse, __newindex = refuse, __call = refuse, __metatable = false})
end
)"
                                       R"(package['___luarequire'] = require
package['___luaprint'] = print
local luarequire = require
require = function(modname)
  if string.sub(modname, 1, 1) ~= "/" then
    return luarequire(modname)
  end
  if not package.loaded[modname] then
    local found, text = pcall(Lib.Project.getText, modname)
    if not found then
      error(text, 2)
    end
    local chunk, err = load(text, modname, "t")
    if not chunk then
      error(err, 2)
    end
    local result = chunk()
    if result then
      package.loaded[modname] = result
    else
      package.loaded[modname] = true
    end
  end
  return package.loaded[modname]
end
print = function(...)
  local n = select("#", ...)
  local info = debug.getinfo(2)
  local message = string.format("[print %s]:%d: ", info.source, info.currentline)
  for i = 1, n do
    local v = select(i, ...)
    if v == nil then
      message = message .. "nil"
    else
      message = message .. tostring(v)
    end
    if i < n then
      message = message .. "\t"
    end
  end
  Lib.Sys.trace(message)
end
)";

// The prelude where Lib has its 3D table: the first lines would only read
// it (building it for nothing when the script never uses 3D), so they are
// left blank and the rest keeps its lines.
inline constexpr std::size_t PRELUDE_GUARD = std::string_view(PRELUDE).find("package['___luarequire']");
static_assert(PRELUDE_GUARD == 223);
inline std::string preludeWith3D() {
  std::string_view guard = std::string_view(PRELUDE).substr(0, PRELUDE_GUARD);
  return std::string(std::count(guard.begin(), guard.end(), '\n'), '\n') + (PRELUDE + PRELUDE_GUARD);
}

}  // namespace hlua
