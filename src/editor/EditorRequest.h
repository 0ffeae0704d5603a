#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace editor {

// Matches of a search: key 0 holds the character indexes of all matches in
// text order (present only when there is one); the main thread adds key
// line + 1 for the matches it has delivered on that line.
using SearchResult = std::map<int, std::vector<int>>;
using SearchResultPtr = std::shared_ptr<SearchResult>;

// One request to an editor's worker. An edit has beginIndex >= 0; the other
// kinds are told by negative indexes. Never changed after it is posted.
struct EditorRequest {
  static constexpr int EXIT = -1;
  static constexpr int SEARCH = -2;
  static constexpr int CANCEL = -4;

  int beginIndex = 0;
  int endIndex = 0;
  // An edit's inserted text ("" for a removal); a search's quoted pattern
  // ("" clears the search); none for cancel and exit.
  std::optional<std::string> commandText;
  // The whole text to process (edits and searches).
  std::string processText;

  bool isSearch() const { return beginIndex == SEARCH && endIndex == SEARCH; }
  bool isExit() const { return beginIndex == EXIT && endIndex == EXIT; }
};

using EditorRequestPtr = std::shared_ptr<const EditorRequest>;

// The worker's answer to a batch of requests.
struct EditorReply {
  // Edit and search requests taken since the previous reply.
  int ready = 0;
  // The search result of the latest pass, or null when that pass ran none.
  SearchResultPtr search;
};

}  // namespace editor
