#pragma once

#include <string>

#include "editor/TokenEditor.h"

namespace editor {

// The code editor for JavaScript source: comments, strings, keywords and
// operators in their own formats; regular-expression literals and template
// literals in the string format, the code of a template's substitutions
// highlighted as code.
class JavaScriptEditor : public TokenEditor {
  QN_OBJECT(JavaScriptEditor)
 public:
  explicit JavaScriptEditor(const std::string& fontName = DEFAULT_FONT_NAME,
                            const std::string& boldFontName = DEFAULT_FONT_NAME, double fontSize = DEFAULT_FONT_SIZE,
                            int textColor = 0, double margin = DEFAULT_MARGIN, int commentColor = DEFAULT_COMMENT_COLOR,
                            int stringColor = DEFAULT_STRING_COLOR, int keywordColor = DEFAULT_KEYWORD_COLOR,
                            int operatorColor = 0x0000FF);

  // The token expressions the scanner follows, in the order of their
  // alternation. A regular-expression literal (where the token before lets
  // one stand) and a template literal with its substitutions are found by
  // the scan beyond them, as strings.
  static const std::string SINGLE_LINE_COMMENT;
  static const std::string MULTIPLE_LINE_COMMENT;
  static const std::string MULTIPLE_LINE_STRING1;
  static const std::string MULTIPLE_LINE_STRING2;
  static const std::string KEYWORDS;
  static const std::string OPERATORS;
};

}  // namespace editor
