#pragma once

#include <map>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "env/Env.h"

namespace edtest {

// The runs of an editor as "kind:text" items, kinds named by the caller's
// format table (the default format is "d").
inline std::vector<std::string> runs(editor::Editor& e, const std::string& text,
                                     const std::map<const nme::text::TextFormat*, std::string>& kinds) {
  std::vector<std::string> out;
  if (!e.textRuns_) return out;
  e.settleRuns();
  for (const auto& r : *e.textRuns_) {
    std::string kind = e.runFormat(r) == e._default_format ? "d" : "?";
    auto it = kinds.find(e.runFormat(r).get());
    if (it != kinds.end()) kind = it->second;
    out.push_back(kind + ":" + env::Env::uSubstr(text, r.beginIndex, r.endIndex - r.beginIndex));
  }
  return out;
}

// A full scan on the calling thread, as the worker runs it.
inline bool scanAll(editor::Editor& e, const std::string& text, int beginIndex = -1) {
  return e.highlightProcess(
      text, beginIndex, -1, -1, [] { return false; }, nullptr);
}

inline bool contiguous(editor::Editor& e, int length) {
  e.settleRuns();
  int at = 0;
  for (const auto& r : *e.textRuns_) {
    if (r.beginIndex != at || r.endIndex < r.beginIndex) return false;
    at = r.endIndex;
  }
  return at == length;
}

}  // namespace edtest
