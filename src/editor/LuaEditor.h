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

  // The token expressions the scanner follows, in the order of their
  // alternation; the scan itself is compiled in.
  static const std::string SINGLE_LINE_COMMENT;
  static const std::string MULTIPLE_LINE_COMMENT;
  static const std::string SINGLE_LINE_STRING1;
  static const std::string SINGLE_LINE_STRING2;
  static const std::string MULTIPLE_LINE_STRING3;
  static const std::string KEYWORDS;
  static const std::string OPERATORS;
};

}  // namespace editor
