/*
 * Dumps a session's Lib as text lines and compares them with a recorded text. The first lines come
 * from a script that walks Lib and prints to the console; walkValues then appends lines for the 3D
 * and media declarations, read directly in C++. The comparison goes by position, so the order of
 * these parts belongs to the record. With QN_WRITE_LIB_SHAPE set, the lines are written to the
 * fixture and nothing is compared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestUtil.h"
#include "hlua/SessionTestSupport.h"
#include "hlua/declare/LuaMedia.h"
#include "hlua/declare/LuaQ3D.h"
#include "rt/ClassInfo.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"

namespace {

// What a script can observe of Lib: every key path and the type of its
// value, and of each constructor what it makes without arguments; of the
// 3D and media tables also each function's arity and every field of the
// object a constructor makes without arguments. It is compared with the
// shape recorded in tests/fixtures/hlua/lib-shape.txt (QN_WRITE_LIB_SHAPE=1
// writes it anew after an intended change of Lib).
class LibShape : public qntest::SessionTest {
 protected:
  // Keys are sorted because pairs has no fixed order, and turned to text for that, so a number key
  // is looked up again through tonumber. A table is expanded at the first path that reaches it and
  // shown as "seen" after that. Text with "0x" is dropped, since addresses differ between runs.
  std::vector<std::string> walkInLua() {
    run(R"lua(
      local seen = {}
      local function plain(v)
        local s = tostring(v)
        if s:find("0x") then return "" end
        return " " .. s
      end
      local function walk(path, t)
        if seen[t] then print("=" .. path .. " seen") return end
        seen[t] = true
        local keys = {}
        for k in pairs(t) do keys[#keys + 1] = tostring(k) end
        table.sort(keys)
        for _, k in ipairs(keys) do
          local v = t[k]
          if v == nil then v = t[tonumber(k)] end
          local p = path .. "." .. k
          local ty = type(v)
          if ty == "table" then
            walk(p, v)
          elseif ty == "function" or ty == "userdata" then
            print("=" .. p .. " " .. ty)
          else
            print("=" .. p .. " " .. ty .. plain(v))
          end
          if k == "new" and ty == "function" then
            local ok, made = pcall(v)
            -- An error's first part only: what follows a colon may be the
            -- graphics driver's own words.
            local err = tostring(made):gsub("^[^:]*:%d+: ", ""):match("^[^:]*")
            print("=" .. p .. "() " .. (ok and (type(made) .. plain(made)) or ("error " .. err)))
          end
        end
      end
      walk("Lib", Lib)
    )lua");
    std::vector<std::string> lines;
    for (const std::string& line : console.lines()) {
      std::size_t at = line.find(": =");
      // A console line without the marker is kept as well, so stray output shows up as a
      // difference.
      lines.push_back(at == std::string::npos ? "console " + line : line.substr(at + 3));
    }
    return lines;
  }

  static std::string scalar(const rt::Dynamic& v) {
    if (v.isNull()) return "null";
    if (v.isBool() || v.isNumber() || v.isString()) return v.toString();
    if (v.isArray()) return "array";
    if (v.isObject()) {
      const rt::ClassInfo* c = rt::Type::getClass(v);
      return c ? c->name() : "object";
    }
    return "value";
  }

  static void walkValues(const std::string& path, const rt::Dynamic& v, std::vector<std::string>& out) {
    // Records give no line of their own, only their functions do. The recursion ends only if no
    // record contains itself.
    if (rt::Record* r = v.asRecord()) {
      for (const auto& [name, field] : r->entries()) walkValues(path + "." + name, field, out);
      return;
    }
    if (!v.isFunction()) return;
    auto* f = static_cast<rt::Function*>(v.asObject().get());
    out.push_back(path + " arity " + std::to_string(f->arity()));
    // The size test comes first because size() - 4 is unsigned and would wrap for a shorter path.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".new") != 0) return;
    rt::Dynamic made;
    try {
      made = v();
    } catch (const std::exception& e) {
      out.push_back(path + "() throws");
      return;
    }
    const rt::ClassInfo* c = made.isObject() ? rt::Type::getClass(made) : nullptr;
    if (!c) {
      out.push_back(path + "() " + scalar(made));
      return;
    }
    for (const rt::Member* m : c->fields()) {
      std::string shown;
      // A getter that throws is recorded as such, and the remaining fields are still read.
      try {
        shown = scalar(m->get(made.asObject().get()));
      } catch (const std::exception&) {
        shown = "throws";
      }
      out.push_back(path + "()." + m->name + " " + shown);
    }
  }
};

TEST_F(LibShape, ScriptsSeeTheLibTheyAlwaysSaw) {
  std::vector<std::string> lines = walkInLua();
  walkValues("Q3D", hlua::declare::LuaQ3D::getDeclaration(rt::Dynamic()), lines);
  auto record = make("shape");
  walkValues("Media", hlua::declare::LuaMedia::getDeclaration(manager, record), lines);
  std::string shape;
  for (const std::string& l : lines) shape += l + "\n";
  if (std::getenv("QN_WRITE_LIB_SHAPE")) {
    std::ofstream(std::string(QN_FIXTURES_DIR) + "/hlua/lib-shape.txt", std::ios::binary) << shape;
    // Skipping keeps a writing run from counting as a passed comparison.
    GTEST_SKIP() << "written";
  }
  std::string expected = qntest::readFixture("hlua/lib-shape.txt");
  ASSERT_FALSE(expected.empty());
  // Line by line, so that a failure names the paths that changed.
  std::istringstream want(expected), got(shape);
  std::string a, b;
  int shown = 0;
  // One inserted line shifts all that follow, so the report stops after 40 differences.
  while (shown < 40) {
    bool moreA = static_cast<bool>(std::getline(want, a)), moreB = static_cast<bool>(std::getline(got, b));
    if (!moreA && !moreB) break;
    // Comparing the flags too tells an ended text from an empty line.
    if (a != b || moreA != moreB) {
      ADD_FAILURE() << "recorded: " << (moreA ? a : "(end)") << "\n     now: " << (moreB ? b : "(end)");
      ++shown;
    }
    if (!moreA) a.clear();
    if (!moreB) b.clear();
  }
}

}  // namespace
