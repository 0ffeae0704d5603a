/*
 * Searches texts for literal phrases by quoting the phrase into a pattern, running it without
 * regard to case and reading the starts of the matches, counted in characters, under key 0 of the
 * result. The return value of a search tells whether it ran to its end, not whether it found
 * anything.
 */
#include <gtest/gtest.h>

#include <random>

#include "editor/Search.h"

namespace {

using editor::SearchResult;
namespace search = editor::search;

std::optional<std::vector<int>> find(const std::string& what, const std::string& text) {
  SearchResult r;
  EXPECT_TRUE(search::findAll(search::quote(what), text, r, [] { return false; }));
  // Finding nothing leaves no entry under 0, which becomes nullopt here.
  if (!r.count(0)) return std::nullopt;
  return r[0];
}

TEST(SearchTest, FindsLiterallyIgnoringCaseInCharacters) {
  EXPECT_EQ(find("ab", "xAbxab"), (std::vector<int>{1, 4}));
  EXPECT_EQ(find("aa", "aaaaa"), (std::vector<int>{0, 2}));  // no overlaps
  EXPECT_EQ(find("b", "ééb中b"), (std::vector<int>{2, 4}));
  EXPECT_EQ(find("É", "xé"), (std::vector<int>{1}));
  EXPECT_EQ(find("(*", "a(*b"), (std::vector<int>{1}));
  EXPECT_EQ(find("a\\Eb", "xa\\Ebx"), (std::vector<int>{1}));
  EXPECT_EQ(find("\\E", "\\E\\e"), (std::vector<int>{0, 2}));
  EXPECT_EQ(find("\\", "a\\b"), (std::vector<int>{1}));
  EXPECT_EQ(find("zz", "abc"), std::nullopt);
}

TEST(SearchTest, QuotingRoundTripsAnyText) {
  EXPECT_EQ(search::quote(""), "");
  // A "\E" in the phrase would end the quoting early, so it is closed first, the pair is written
  // as an escaped backslash and E, and quoting opens again.
  EXPECT_EQ(search::quote("a\\Eb"), "\\Qa\\E\\\\E\\Qb\\E");
  std::mt19937 rng(7);
  const std::string alphabet = "\\EQe*(a";
  for (int i = 0; i < 2000; ++i) {
    std::string s;
    int n = std::uniform_int_distribution<int>(1, 10)(rng);
    for (int k = 0; k < n; ++k) s += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    ASSERT_EQ(search::unquote(search::quote(s)), s);
    ASSERT_EQ(find(s, "<" + s + ">"), std::vector<int>{1}) << s;
  }
}

TEST(SearchTest, AStopLeavesNoMatchesAndABadPatternFindsNothing) {
  SearchResult r;
  int asked = 0;
  // The callback answers true the second time it is asked.
  EXPECT_FALSE(search::findAll("\\Qa\\E", "aaaa", r, [&] { return ++asked == 2; }));
  EXPECT_EQ(r.count(0), 0u);
  EXPECT_TRUE(search::findAll("(", "((", r, [] { return false; }));
  EXPECT_EQ(r.count(0), 0u);
  EXPECT_TRUE(search::findAll("", "abc", r, [] { return false; }));
  EXPECT_EQ(r.count(0), 0u);
}

}  // namespace
