#pragma once

#include <string>

#include "editor/TokenEditor.h"

namespace editor {

// The code editor for Lua source: comments, strings (long brackets
// included), keywords and operators in their own formats.
class LuaEditor : public TokenEditor {
  QN_OBJECT(LuaEditor)
 public:
  explicit LuaEditor(const std::string& fontName = "_sans", const std::string& boldFontName = "_sans",
                     double fontSize = 14, int textColor = 0, double margin = 2, int commentColor = 0x7F7F7F,
                     int stringColor = 0x008000, int keywordColor = 0x000080, int operatorColor = 0x0000FF);

  // The token expressions the scanner follows (kept for reading by name;
  // the scan itself is compiled in).
  std::string SINGLE_LINE_COMMENT = "(--(?!\\[\\[).*)";
  std::string MULTIPLE_LINE_COMMENT = "(--\\[\\[(.|\\n)*?(\\]\\]|$))";
  std::string SINGLE_LINE_STRING1 = "('(?:\\\\.|[^\\\\\\n'])*('|))";
  std::string SINGLE_LINE_STRING2 = "(\"(?:\\\\.|[^\\\\\\n\"])*(\"|))";
  std::string MULTIPLE_LINE_STRING3 = "(\\[\\[(.|\\n)*?(\\]\\]|$))";
  std::string KEYWORDS =
      "((?<!\\w)(?>and|break|do|end|elseif|else|false|for|function|if|in|local|nil|not|or|repeat|return|then|true|"
      "until|while|goto)(?!\\w))";
  std::string OPERATORS = "(~=|<=|>=|<|>|==|=|\\+|-|\\*|/|\\^|%|;|,|\\.|\\#|\\[|\\])";
};

}  // namespace editor
