/*
 * Turns literal text into a regular expression and back, and lists where a pattern matches.
 * Matches come as byte offsets, which findAll converts to character indexes during the walk, and a
 * private exception type carries a stop request out of the callback.
 */
#include "editor/Search.h"

#include <memory>
#include <vector>

#include "editor/Scan.h"
#include "rt/EReg.h"

namespace editor::search {

namespace {

constexpr std::string_view QUOTED_END = "\\E\\\\E\\Q";

struct Stopped {};

}  // namespace

std::string quote(std::string_view text) {
  if (text.empty()) return "";
  std::string out = "\\Q";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // This pair inside the text would end the quoting early, so a\Eb becomes \Qa\E\\E\Qb\E.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'E') {
      out += QUOTED_END;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out + "\\E";
}

std::string unquote(std::string_view pattern) {
  // The quoting takes two bytes at each end; anything shorter, such as quote's result for an empty
  // text, gives an empty text.
  if (pattern.size() < 4) return "";
  std::string_view body = pattern.substr(2, pattern.size() - 4);
  std::string out;
  for (std::size_t i = 0; i < body.size();) {
    if (body.compare(i, QUOTED_END.size(), QUOTED_END) == 0) {
      out += "\\E";
      i += QUOTED_END.size();
    } else {
      out += body[i++];
    }
  }
  return out;
}

bool findAll(const std::string& pattern, const std::string& text, SearchResult& result,
             const std::function<bool()>& shouldStop) {
  if (pattern.empty()) return true;
  std::unique_ptr<rt::EReg> re;
  try {
    re = std::make_unique<rt::EReg>(pattern, "gi");
  } catch (const std::exception&) {
    return true;
  }
  std::vector<int> positions;
  std::size_t lastByte = 0;
  int lastChar = 0;
  try {
    // One walk over all matches of one copy of the text; a stop request
    // leaves it by the exception.
    re->map(text, [&](rt::EReg& r) {
      auto p = std::size_t(r.matchedPos().pos);
      // Counts on from the previous match instead of from the start: in "é a" the "a" at byte 3
      // gets index 2.
      lastChar += scan::countChars(text, lastByte, p);
      lastByte = p;
      positions.push_back(lastChar);
      if (shouldStop()) throw Stopped{};
      return std::string();
    });
  } catch (const Stopped&) {
    return false;
  } catch (const std::exception&) {
    return true;
  }
  if (!positions.empty()) result[0] = std::move(positions);
  return true;
}

}  // namespace editor::search
