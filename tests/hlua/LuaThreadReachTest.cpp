// Objects of Lib that two scripts on two threads meet on: a socket's field
// that both write and read, and a database request given a list deep in a
// table that the other thread changes. Each use is whole, never a crash.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "db/SqliteConnection.h"
#include "hlua/LuaSocket.h"
#include "rt/List.h"
#include "rt/Record.h"
#include "support/TwoEngines.h"

namespace {

using qntest::twoengines::Case;
using rt::Dynamic;

Dynamic numbers(int n) {
  auto l = std::make_shared<rt::List>();
  for (int k = 0; k < n; ++k) l->add(Dynamic(k));
  return Dynamic::fromObject(l);
}

class LuaThreadReach : public ::testing::TestWithParam<Case> {};

TEST_P(LuaThreadReach, TwoThreadsMeetingOnALibObjectGetSoundResults) { qntest::twoengines::expectSound(GetParam()); }

const Case CASES[] = {
    // A socket's own field holds a table, a text or a list in turn, written
    // and read by both.
    {"ASocketsCustomFieldWrittenAndReadByBoth",
     [](rt::Record& g) {
       g.set("s", Dynamic::fromObject(std::make_shared<hlua::LuaSocket>()));
       g.set("l", numbers(4));
     },
     {"", "local k = i % 3 s.custom = (k == 0 and {n = i, t = {i}}) or (k == 1 and 'text' .. i) or l"},
     {"",
      "local c = s.custom if type(c) == 'table' and c.n == nil then bad = bad + 1 end"
      " local _ = tostring(c) s.custom = {n = -i}"},
     "s.custom ~= nil and l.length == 4", 100000},
    // A request's parameter holds a list twelve tables down, which the other
    // thread changes meanwhile.
    {"ARequestGivenAListTwelveTablesDownWhileItChanges",
     [](rt::Record& g) {
       g.set("conn", Dynamic::fromObject(std::make_shared<db::SqliteConnection>(":memory:")));
       g.set("l", numbers(16));
     },
     {"local t = l for k = 1, 12 do t = {t} end", "conn:request('SELECT ?', {t})"},
     {"", "l.add(i) l.pop() if i % 5 == 0 then l.clear() for k = 1, 16 do l.add(k) end end"},
     "l.length == 16", 5000},
};

INSTANTIATE_TEST_SUITE_P(Reach, LuaThreadReach, ::testing::ValuesIn(CASES), qntest::twoengines::caseName);

}  // namespace
