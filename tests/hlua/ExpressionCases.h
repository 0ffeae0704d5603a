#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hlua/SessionTestSupport.h"

namespace qntest {

// Lua expressions and the text each shows.
using Cases = std::vector<std::pair<std::string, std::string>>;

// Evaluates expressions in one script of a real session. Each shows as
// text: nil as "nil", a list as its elements in braces joined by "|", an
// error as "error: " and its message without its position. M is Lib.Media,
// Q is Lib.Q3D.
class ExpressionTest : public SessionTest {
 protected:
  std::vector<std::string> evaluate(const Cases& cases) {
    std::string script = R"lua(
      local function show(ok, v)
        if not ok then return "error: " .. tostring(v):gsub("^[^:]*:%d+: ", "") end
        if type(v) == "table" then
          local parts = {}
          for i = 1, #v do parts[i] = tostring(v[i]) end
          return "{" .. table.concat(parts, "|") .. "}"
        end
        return tostring(v)
      end
      function check(f) print("=" .. show(pcall(f))) end
      M = Lib.Media
      Q = Lib.Q3D
    )lua";
    for (const auto& c : cases) script += "check(function() return " + c.first + " end)\n";
    run(script);
    std::vector<std::string> shown;
    for (const std::string& line : console.lines()) {
      std::size_t at = line.find(": =");
      shown.push_back(at == std::string::npos ? "unexpected: " + line : line.substr(at + 3));
    }
    return shown;
  }

  void expectAll(const Cases& cases) {
    std::vector<std::string> shown = evaluate(cases);
    ASSERT_EQ(shown.size(), cases.size()) << console.all();
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(shown[i], cases[i].second) << cases[i].first;
  }
};

}  // namespace qntest
