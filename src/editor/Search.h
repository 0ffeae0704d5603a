#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "editor/EditorRequest.h"

namespace editor::search {

// The text as a pattern that matches it literally: \Q text \E, with each
// "\E" of the text closed, written as a literal and reopened. Empty for an
// empty text.
std::string quote(std::string_view text);
// The text a quoted pattern stands for (the inverse of quote).
std::string unquote(std::string_view pattern);

// Case-insensitive matches of pattern in text, without overlaps: their
// character indexes go to key 0 of result when there is at least one. False
// when shouldStop, asked after every match, ended the search (key 0 is then
// left unset). A pattern that does not compile or a failed match gives no
// matches.
bool findAll(const std::string& pattern, const std::string& text, SearchResult& result,
             const std::function<bool()>& shouldStop);

}  // namespace editor::search
