#pragma once

#include <string>

#include "editor/TokenEditor.h"

namespace editor {

// The code editor for Lua source: comments, strings (long brackets
// included), keywords and operators in their own formats.
class LuaEditor : public TokenEditor {
  QN_OBJECT(LuaEditor)
 public:
  explicit LuaEditor(const std::string& fontName = DEFAULT_FONT_NAME,
                     const std::string& boldFontName = DEFAULT_FONT_NAME, double fontSize = DEFAULT_FONT_SIZE,
                     int textColor = 0, double margin = DEFAULT_MARGIN, int commentColor = DEFAULT_COMMENT_COLOR,
                     int stringColor = DEFAULT_STRING_COLOR, int keywordColor = DEFAULT_KEYWORD_COLOR,
                     int operatorColor = 0x0000FF);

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
