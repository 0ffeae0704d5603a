/*
 * Sets up a token editor for JavaScript by giving the base class the scanner nextJsToken, and
 * publishes the class with its token expressions. The scanner is handwritten and does not read
 * these strings, so a change to an expression needs the same change in the scanner.
 */
#include "editor/JavaScriptEditor.h"

#include "rt/Bind.h"

namespace editor {

JavaScriptEditor::JavaScriptEditor(const std::string& fontName, const std::string& boldFontName, double fontSize,
                                   int textColor, double margin, int commentColor, int stringColor, int keywordColor,
                                   int operatorColor)
    : TokenEditor(&scan::nextJsToken, "editor.JavaScriptEditor", fontName, boldFontName, fontSize, textColor, margin,
                  commentColor, stringColor, keywordColor, operatorColor) {}

// A quoted string goes on past a line end only where a backslash escapes it.
const std::string JavaScriptEditor::SINGLE_LINE_COMMENT = "(//.*)";
const std::string JavaScriptEditor::MULTIPLE_LINE_COMMENT = "\\/\\*(.|\\n)*?(\\*\\/|$)";
// The empty last alternative lets an unclosed string match up to the line end, so 'ab without its
// closing quote is still a token of three characters.
const std::string JavaScriptEditor::MULTIPLE_LINE_STRING1 = "('(?:\\\\(.|\\n)|[^\\\\'\\n])*('|))";
const std::string JavaScriptEditor::MULTIPLE_LINE_STRING2 = "(\"(?:\\\\(.|\\n)|[^\\\\\"\\n])*(\"|))";
// The atomic group keeps the first alternative that fits, so longer words need to come before
// their prefixes: with a plain "in" ahead of "int", the word int would fail at the closing
// lookahead.
const std::string JavaScriptEditor::KEYWORDS =
    "((?<!\\w)(?>abstract|boolean|break|byte|case|catch|char|class|const|continue|debugger|default|delete|"
    "do(?:uble)?|else|enum|export|extends|false|final(?:ly)?|float|for|function|goto|if|implements|import|"
    "in(?:stanceof|t(?:erface)?)?|long|native|new|null|package|private|protected|public|return|short|static|"
    "super|switch|synchronized|this|throws?|transient|true|try|typeof|var|void|volatile|while|with)(?!\\w))";
// Two-character operators stand before their first characters; === gives == and then =.
const std::string JavaScriptEditor::OPERATORS = "(!=|<=|>=|<|>|==|=|\\+|-|\\*|/|\\^|%|;|\\.|\\[|\\])";

QN_REGISTER_CLASS(JavaScriptEditor, "editor.JavaScriptEditor", Editor) {
  using T = JavaScriptEditor;
  c.ctor<std::string, std::string, double, int, double, int, int, int, int>(
      T::DEFAULT_FONT_NAME, T::DEFAULT_FONT_NAME, T::DEFAULT_FONT_SIZE, rt::declared, T::DEFAULT_MARGIN,
      T::DEFAULT_COMMENT_COLOR, T::DEFAULT_STRING_COLOR, T::DEFAULT_KEYWORD_COLOR, rt::declared);
  c.staticField("SINGLE_LINE_COMMENT", &T::SINGLE_LINE_COMMENT);
  c.staticField("MULTIPLE_LINE_COMMENT", &T::MULTIPLE_LINE_COMMENT);
  c.staticField("MULTIPLE_LINE_STRING1", &T::MULTIPLE_LINE_STRING1);
  c.staticField("MULTIPLE_LINE_STRING2", &T::MULTIPLE_LINE_STRING2);
  c.staticField("KEYWORDS", &T::KEYWORDS);
  c.staticField("OPERATORS", &T::OPERATORS);
}

}  // namespace editor
