#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Object.h"

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace rt {

// A Perl-compatible regular expression over UTF-8 text. Options: "i" ignores
// case, "g" makes split, replace and map act on every match, "m" makes ^ and $
// match at line ends, "s" lets "." match line ends, "u" is accepted (the text
// is always UTF-8, with Unicode character properties). Positions are bytes.
// Text that is not valid UTF-8 never faults: no part of a pattern matches
// an ill-formed byte.
// A pattern that would run away on some text fails with an error instead,
// within one search and over a whole split, replace or map.
// An EReg keeps the state of its last match, so one thread uses it at a time.
// A search over a long text runs without the turn on a state of its own,
// which becomes the EReg's once it is done (rt/OwnWork.h); map, which calls
// back into a script, searches in place.
class EReg : public Object {
  QN_OBJECT(EReg)
 public:
  struct Pos {
    int pos = 0;
    int len = 0;
  };

  EReg(std::string_view pattern, std::string_view options = "");
  ~EReg() override;
  EReg(const EReg&) = delete;
  EReg& operator=(const EReg&) = delete;

  bool match(std::string_view text);
  // Matches within text's bytes [pos, pos + len) (len < 0: to the end); the
  // bytes before pos still count for look-behind, and matchedLeft/Right
  // refer to the whole text.
  bool matchSub(std::string_view text, int pos, int len = -1);
  // Group n of the last match (0 is the whole match); empty when the group
  // took no part. Without a last match, or for a group the pattern does not
  // have, an error.
  std::optional<std::string> matched(int n) const;
  std::string matchedLeft() const;
  std::string matchedRight() const;
  Pos matchedPos() const;
  int groupCount() const { return groups_; }

  // Empty matches split between characters, never at the start of a piece
  // or at the end of the text.
  std::vector<std::string> split(std::string_view text);
  // split as scripts call it: over a long text the pieces become values
  // without the turn too.
  Dynamic splitToValues(std::string_view text);
  // In by, $1 to $9 stand for a group's text and $$ for "$".
  std::string replace(std::string_view text, std::string_view by);
  // Each match is replaced by what f returns; f sees this EReg on that match.
  std::string map(std::string_view text, const std::function<std::string(EReg&)>& f);

 private:
  // A state of its own for a search without the turn: the same compiled
  // pattern (which threads may share), match data and subject of its own.
  struct Aside {};
  EReg(const EReg& from, Aside);
  // work(EReg&) on this EReg, or, over a long text, on a state of its own
  // without the turn, which then becomes this EReg's.
  template <class Work>
  auto aside(std::string_view text, Work work) -> decltype(work(*this));

  // Every operation starts here, so that a walk over matches notices when a
  // callback has run another operation on this EReg.
  void setSubject(std::string_view text);
  // A walk over matches passes its remaining budget of match steps.
  bool exec(size_t start, size_t end, uint64_t* walkBudget = nullptr);
  void requireMatch() const;
  size_t matchStart() const;
  size_t matchEnd() const;
  template <class OnMatch>
  void eachMatch(std::string_view text, OnMatch onMatch);
  std::vector<std::string> splitHere(std::string_view text);

  std::shared_ptr<pcre2_real_code_8> code_;
  pcre2_real_match_data_8* data_ = nullptr;
  int groups_ = 0;
  bool global_ = false;
  bool hasMatch_ = false;
  unsigned generation_ = 0;  // counts setSubject calls
  std::string subject_;
};

}  // namespace rt
