// Ordinary scripts that take two steps to reach a fault: a count or cursor
// the engine keeps, written and then used; a parser stepped again after its
// step raised; a container made its own parent. Each ends with an error the
// script catches, and the object stays usable.

#include <gtest/gtest.h>

#include "hlua/ExpressionCases.h"

namespace {

class LuaScriptSequences : public qntest::ExpressionTest {};

TEST_F(LuaScriptSequences, CountsAndCursorsTheEngineKeepsAreReadOnly) {
  expectAll({
      {R"((function()
         local t = Q.Core.Managers.Touch3DManager.new()
         local written = pcall(function() t._numTouchPoints = 3 end)
         t.updateCollider()
         t.fireTouchEvents()
         return tostring(written) .. " " .. t._numTouchPoints
       end)())",
       "false 0"},
      {R"((function()
         local p = Q.Loaders.Parsers.OBJParser.new()
         p.parseAsync("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 100000)
         p.proceedParsing()
         local refused = {}
         for _, name in ipairs({"_oldIndex", "_charIndex", "_stringLength", "_textData"}) do
           refused[#refused + 1] = tostring(not pcall(function() p[name] = 1e9 end))
         end
         p.proceedParsing()
         return table.concat(refused, " ") .. " " .. p._stringLength
       end)())",
       "true true true true 32"},
  });
}

// Each parser's first step raises on its input; the next step raises again
// instead of running on from the half-done one.
TEST_F(LuaScriptSequences, AParserSteppedAfterItRaisedRaisesAgain) {
  const char* const step = R"((function()
         local p = Q.Loaders.Parsers.%s.new()
         p.parseAsync(%s, 100000)
         local first = pcall(p.proceedParsing)
         local ok, again = pcall(p.proceedParsing)
         return tostring(first) .. " " .. tostring(ok) .. " " .. tostring(again):gsub("^[^:]*:%%d+: ", "")
       end)())";
  const char* const parsers[][2] = {
      {"MD2Parser", "nil"},
      {"Max3DSParser", "nil"},
      {"OBJParser", R"("f 1 2 3\n")"},
      {"MD5MeshParser", R"("MD5Version 9\n")"},
      {"MD5AnimParser", R"("MD5Version 9\n")"},
  };
  qntest::Cases cases;
  for (const auto& [parser, data] : parsers) {
    char script[1024];
    std::snprintf(script, sizeof script, step, parser, data);
    cases.push_back({script, "false false The parse has ended: it failed or was cancelled"});
  }
  expectAll(cases);
}

TEST_F(LuaScriptSequences, AContainerTakesNeitherItselfNorADescendantAsParent) {
  expectAll({
      {R"((function()
         local a = Q.Containers.ObjectContainer3D.new()
         local b = Q.Containers.ObjectContainer3D.new()
         a.addChild(b)
         local self = pcall(a.setParent, a)
         local child = pcall(a.setParent, b)
         local p = a.scenePosition
         local again = pcall(b.addChild, a)
         return tostring(self) .. " " .. tostring(child) .. " " .. p.x .. " " .. tostring(again) .. " " .. tostring(b.parent == a)
       end)())",
       "false false 0 false true"},
  });
}

}  // namespace
