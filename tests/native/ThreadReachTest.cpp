// What a call from a script reaches beyond what it is given (the output a
// writer keeps, the items a list holds, a tree's other nodes, what lies deep
// in a table argument) is used in the call's one turn as well: two scripts
// on two threads that meet on such objects get sound results, never a crash.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rt/Array.h"
#include "rt/Bytes.h"
#include "rt/ClassInfo.h"
#include "rt/List.h"
#include "rt/Record.h"
#include "rt/Xml.h"
#include "support/TwoEngines.h"

namespace {

using qntest::twoengines::Case;
using rt::Dynamic;

Dynamic make(const char* cls, std::vector<Dynamic> args = {}) {
  return Dynamic::fromObject(rt::ClassInfo::byName(cls)->createInstance(args));
}

Dynamic listOf(std::vector<Dynamic> items) {
  auto l = std::make_shared<rt::List>();
  for (Dynamic& v : items) l->add(v);
  return Dynamic::fromObject(l);
}

Dynamic numbers(int n) {
  std::vector<Dynamic> v;
  for (int k = 0; k < n; ++k) v.emplace_back(k);
  return listOf(std::move(v));
}

Dynamic element(const std::string& name, int children) {
  rt::Xml::Ptr e = rt::Xml::createElement(name);
  for (int k = 0; k < children; ++k) e->addChild(rt::Xml::createElement(name + std::to_string(k)));
  return Dynamic::fromObject(e);
}

// n lists of four numbers each, in an array the scripts read as a table.
Dynamic lists(int n) {
  std::vector<Dynamic> all;
  for (int k = 0; k < n; ++k) all.push_back(numbers(4));
  return rt::makeArray(std::move(all));
}

class ThreadReach : public ::testing::TestWithParam<Case> {};

TEST_P(ThreadReach, TwoThreadsMeetingOnWhatACallReachesGetSoundResults) { qntest::twoengines::expectSound(GetParam()); }

const Case CASES[] = {
    // A writer writes into the output it was made with; the other thread
    // writes that output directly. Nothing written is lost.
    {"AZipWriterAndTheOutputItWritesInto",
     [](rt::Record& g) {
       Dynamic out = make("sys.io.BytesOutput");
       g.set("out", out);
       g.set("writer", make("sys.zip.Writer", {out}));
       auto entry = [](const char* name) {
         return rt::makeRecord({{"fileName", Dynamic(name)},
                                {"data", Dynamic::fromObject(rt::Bytes::ofString(std::string(40, 'z')))},
                                {"compressed", Dynamic(false)}});
       };
       g.set("entries", listOf({entry("a"), entry("b"), entry("c")}));
       g.set("chunk", Dynamic::fromObject(rt::Bytes::alloc(256)));
     },
     {"", "writer.write(entries)"},
     {"", "out.writeByte(i % 256) out.writeBytes(chunk, 0, 256)"},
     "(function() local o = new('sys.io.BytesOutput') new('sys.zip.Writer', o).write(entries)"
     " return out.length == calls1 * o.length + calls2 * 257 end)()"},
    // A list of lists printed while the other thread changes the inner ones.
    {"AListOfListsPrintedWhileTheInnerOnesChange",
     [](rt::Record& g) {
       std::vector<Dynamic> inner;
       for (int k = 0; k < 32; ++k) inner.push_back(numbers(8));
       g.set("outer", listOf(inner));
       g.set("inner", rt::makeArray(inner));
     },
     {"", "if #outer.join(',') < 32 or #tostring(outer) < 32 then bad = bad + 1 end"},
     {"", "local l = inner[i % 32 + 1] l.add(i) l.pop() if i % 7 == 0 then l.clear() for k = 1, 8 do l.add(k) end end"},
     "(function() for k = 1, 32 do if inner[k].length ~= 8 then return false end end return true end)()"},
    // A list of XML elements printed while the other thread changes them.
    {"AListOfXmlElementsPrintedWhileTheElementsChange",
     [](rt::Record& g) {
       std::vector<Dynamic> elements;
       for (int k = 0; k < 16; ++k) elements.push_back(element("e", 6));
       g.set("outer", listOf(elements));
       g.set("elements", rt::makeArray(elements));
     },
     {"", "if #outer.join('') < 16 then bad = bad + 1 end"},
     {"",
      "local e = elements[i % 16 + 1] e.set('k', 'v' .. i) e.addChild(Xml.createElement('x' .. i))"
      " e.removeChild(e.firstChild())"},
     "(function() for k = 1, 16 do if #elements[k].children() ~= 6 then return false end end return true end)()"},
    // One thread moves a child to another parent and back to the front;
    // the other prints the first parent, which the move is not given, while
    // its other children shift.
    {"ATreeWhoseChildMovesToAnotherParent",
     [](rt::Record& g) {
       Dynamic p1 = element("p", 10), c = element("c", 20);
       p1.as<rt::Xml>()->insertChild(c.as<rt::Xml>(), 0);
       g.set("p1", p1);
       g.set("p2", element("q", 0));
       g.set("c", c);
     },
     {"", "if #p1.toString() < 20 or #tostring(p1) < 20 then bad = bad + 1 end"},
     {"", "p2.addChild(c) p1.insertChild(c, 0)"},
     "#p1.children() == 11 and p2.firstChild() == nil and #c.children() == 20"},
    // A table argument that holds 301 objects: the other thread changes
    // those past the 256th.
    {"JsonOfATableOf301ObjectsWhileTheLastOnesChange",
     [](rt::Record& g) { g.set("lists", lists(301)); },
     {"local t = {} for k = 1, 301 do t[k] = lists[k] end", "if #Json.stringify(t) < 301 then bad = bad + 1 end"},
     {"", "local l = lists[257 + i % 45] l.add(i) l.pop() if i % 5 == 0 then l.clear() for k = 1, 4 do l.add(k) end end"},
     "(function() for k = 1, 301 do if lists[k].length ~= 4 then return false end end return true end)()"},
    // A list twelve tables down in an argument, changed meanwhile.
    {"JsonOfAListTwelveTablesDownWhileItChanges",
     [](rt::Record& g) { g.set("l", numbers(16)); },
     {"local t = l for k = 1, 12 do t = {t} end", "if #Json.stringify(t) < 16 then bad = bad + 1 end"},
     {"", "l.add(i) l.pop() if i % 5 == 0 then l.clear() for k = 1, 16 do l.add(k) end end"},
     "l.length == 16"},
};

INSTANTIATE_TEST_SUITE_P(Reach, ThreadReach, ::testing::ValuesIn(CASES), qntest::twoengines::caseName);

}  // namespace
