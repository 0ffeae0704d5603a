#pragma once

#include <string>

#include "editor/TokenEditor.h"

namespace editor {

// The code editor for JavaScript source: comments, strings, keywords and
// operators in their own formats. Regular-expression literals and template
// strings are not told apart from division and plain text.
class JavaScriptEditor : public TokenEditor {
  QN_OBJECT(JavaScriptEditor)
 public:
  explicit JavaScriptEditor(const std::string& fontName = "_sans", const std::string& boldFontName = "_sans",
                            double fontSize = 14, int textColor = 0, double margin = 2, int commentColor = 0x7F7F7F,
                            int stringColor = 0x008000, int keywordColor = 0x000080, int operatorColor = 0x0000FF);

  // The token expressions the scanner follows (kept for reading by name).
  std::string SINGLE_LINE_COMMENT = "(//.*)";
  std::string MULTIPLE_LINE_COMMENT = "\\/\\*(.|\\n)*?(\\*\\/|$)";
  std::string MULTIPLE_LINE_STRING1 = "('(?:\\\\(.|\\n)|[^\\\\'])*('|))";
  std::string MULTIPLE_LINE_STRING2 = "(\"(?:\\\\(.|\\n)|[^\\\\\"])*(\"|))";
  std::string KEYWORDS =
      "((?<!\\w)(?>abstract|boolean|break|byte|case|catch|char|class|const|continue|debugger|default|delete|"
      "do(?:uble)?|else|enum|export|extends|false|final(?:ly)?|float|for|function|goto|if|implements|import|"
      "in(?:stanceof|t(?:erface)?)?|long|native|new|null|package|private|protected|public|return|short|static|"
      "super|switch|synchronized|this|throws?|transient|true|try|typeof|var|void|volatile|while|with)(?!\\w))";
  std::string OPERATORS = "(!=|<=|>=|<|>|==|=|\\+|-|\\*|/|\\^|%|;|\\.|\\[|\\])";
};

}  // namespace editor
