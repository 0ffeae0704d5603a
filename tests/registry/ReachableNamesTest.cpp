// The names scripts and tools reach by reflection, class by class, kept in
// tests/fixtures/registry/names.txt: a name that goes missing from the
// registry fails here.
//
// A line of the list is `class: name name ...` for members (instance ones,
// inherited ones included, or statics of the class or a super class),
// `class static: name ...` for names that must be statics, and
// `enum name: Case Case ...` for the cases of a reflected enum.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rt/ClassInfo.h"
#include "rt/Enum.h"

namespace {

struct Line {
  int number;
  std::string owner;
  bool statics = false;
  bool isEnum = false;
  std::vector<std::string> names;
};

std::vector<Line> readList() {
  std::ifstream in(QN_FIXTURES_DIR "/registry/names.txt");
  std::vector<Line> lines;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (text.empty() || text[0] == '#') continue;
    auto colon = text.find(':');
    if (colon == std::string::npos) {
      ADD_FAILURE() << "line " << number << " has no colon: " << text;
      continue;
    }
    Line line{number, {}, false, false, {}};
    std::istringstream head(text.substr(0, colon));
    std::string word;
    std::vector<std::string> words;
    while (head >> word) words.push_back(word);
    for (const std::string& w : words) {
      if (w == "enum") line.isEnum = true;
      else if (w == "static") line.statics = true;
      else line.owner = w;
    }
    std::istringstream rest(text.substr(colon + 1));
    while (rest >> word) line.names.push_back(word);
    lines.push_back(std::move(line));
  }
  return lines;
}

const rt::Member* staticOf(const rt::ClassInfo* c, const std::string& name) {
  for (; c; c = c->super())
    if (const rt::Member* m = c->findStatic(name)) return m;
  return nullptr;
}

TEST(ReachableNames, EveryListedNameIsRegisteredOnItsClass) {
  std::vector<Line> lines = readList();
  ASSERT_FALSE(lines.empty()) << "the list of names was not found";
  for (const Line& line : lines) {
    if (line.isEnum) {
      const rt::EnumInfo* e = rt::EnumInfo::byName(line.owner);
      if (!e) {
        ADD_FAILURE() << "line " << line.number << ": no enum " << line.owner;
        continue;
      }
      for (const std::string& name : line.names) {
        EXPECT_GE(e->indexOf(name), 0) << line.owner << " has no case " << name;
      }
      continue;
    }
    const rt::ClassInfo* c = rt::ClassInfo::byName(line.owner);
    if (!c) {
      ADD_FAILURE() << "line " << line.number << ": no class " << line.owner;
      continue;
    }
    for (const std::string& name : line.names) {
      const rt::Member* found = line.statics ? staticOf(c, name) : c->find(name);
      if (!found && !line.statics) found = staticOf(c, name);
      EXPECT_NE(found, nullptr) << line.owner << (line.statics ? " has no static " : " has no member ") << name;
    }
  }
}

}  // namespace
