// Objects of Lib that two scripts on two threads meet on: a socket's field
// that both write and read, and a database request given a list deep in a
// table that the other thread changes. Each use is whole, never a crash.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "db/SqliteConnection.h"
#include "hlua/LuaSocket.h"
#include "nme/geom/Matrix3D.h"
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
    // A matrix that one thread sets to one of two whole matrices while both
    // have it fill their own tables and one List they share: every table
    // and the List hold what one of the two matrices gives, whole.
    {"AMatrixFillingTablesAndASharedListWhileItChanges",
     [](rt::Record& g) {
       auto m = std::make_shared<nme::geom::Matrix3D>();
       m->appendTranslation(1, 2, 3);  // a, as the other side sets it
       g.set("m", Dynamic::fromObject(m));
       g.set("l", numbers(16));
     },
     {"",
      "local out = {} m.transformVectors({1, 1, 1}, out)"
      " if not (out[1] == 2 and (out[2] == 3 and out[3] == 4 or out[2] == 2 and out[3] == 2)) then bad = bad + 1 end"
      " m.copyRawDataTo(l) if l.length ~= 16 or l.last() ~= 1 then bad = bad + 1 end"},
     {"local a = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1} local b = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}",
      "m.copyRawDataFrom(i % 2 == 0 and a or b) local raw = {} m.copyRawDataTo(raw)"
      " if #raw ~= 16 or raw[1] + raw[13] ~= 2 then bad = bad + 1 end"
      " m.copyRawDataTo(l) if l.length ~= 16 then bad = bad + 1 end"},
     "l.length == 16 and l.first() ~= nil", 20000},
};

INSTANTIATE_TEST_SUITE_P(Reach, LuaThreadReach, ::testing::ValuesIn(CASES), qntest::twoengines::caseName);

}  // namespace
