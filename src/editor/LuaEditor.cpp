/*
 * Sets up a token editor for Lua by giving the base class the scanner nextLuaToken, and publishes
 * the class with its token expressions. Highlighting follows the scanner, so the expressions and
 * the scanner have to be changed together.
 */
#include "editor/LuaEditor.h"

#include "rt/Bind.h"

namespace editor {

LuaEditor::LuaEditor(const std::string& fontName, const std::string& boldFontName, double fontSize, int textColor,
                     double margin, int commentColor, int stringColor, int keywordColor, int operatorColor)
    : TokenEditor(&scan::nextLuaToken, nullptr, fontName, boldFontName, fontSize, textColor, margin, commentColor,
                  stringColor, keywordColor, operatorColor) {}

// A long bracket of any level closes at the same level; a string escape
// takes any character, a line feed too, and "\\z" the white space after it.
const std::string LuaEditor::SINGLE_LINE_COMMENT = "(--(?!\\[=*\\[).*)";
// The relative reference \g{-1} means the nearest group before it, here the equals signs, however
// many groups an enclosing expression adds in front. After --[==[ a plain ]] is passed over and
// only ]==] closes.
const std::string LuaEditor::MULTIPLE_LINE_COMMENT = "(--\\[(=*)\\[(?:.|\\n)*?(?:\\]\\g{-1}\\]|$))";
// The \z alternative has to come before the general escape, which would take just the two
// characters and let a following line feed end the string.
const std::string LuaEditor::SINGLE_LINE_STRING1 = "('(?:\\\\z[ \\t\\n\\r\\f\\v]*|\\\\(?:.|\\n)|[^\\\\\\n'])*('|))";
const std::string LuaEditor::SINGLE_LINE_STRING2 = "(\"(?:\\\\z[ \\t\\n\\r\\f\\v]*|\\\\(?:.|\\n)|[^\\\\\\n\"])*(\"|))";
const std::string LuaEditor::MULTIPLE_LINE_STRING3 = "(\\[(=*)\\[(?:.|\\n)*?(?:\\]\\g{-1}\\]|$))";
// In the atomic group elseif has to precede else, or it would never match.
const std::string LuaEditor::KEYWORDS =
    "((?<!\\w)(?>and|break|do|end|elseif|else|false|for|function|if|in|local|nil|not|or|repeat|return|then|true|"
    "until|while|goto)(?!\\w))";
// A lone ~ is no token, and .. gives two.
const std::string LuaEditor::OPERATORS = "(~=|<=|>=|<|>|==|=|\\+|-|\\*|/|\\^|%|;|,|\\.|\\#|\\[|\\])";

QN_REGISTER_CLASS(LuaEditor, "editor.LuaEditor", Editor) {
  using T = LuaEditor;
  c.ctor<std::string, std::string, double, int, double, int, int, int, int>(
      T::DEFAULT_FONT_NAME, T::DEFAULT_FONT_NAME, T::DEFAULT_FONT_SIZE, rt::declared, T::DEFAULT_MARGIN,
      T::DEFAULT_COMMENT_COLOR, T::DEFAULT_STRING_COLOR, T::DEFAULT_KEYWORD_COLOR, rt::declared);
  c.staticField("SINGLE_LINE_COMMENT", &T::SINGLE_LINE_COMMENT);
  c.staticField("MULTIPLE_LINE_COMMENT", &T::MULTIPLE_LINE_COMMENT);
  c.staticField("SINGLE_LINE_STRING1", &T::SINGLE_LINE_STRING1);
  c.staticField("SINGLE_LINE_STRING2", &T::SINGLE_LINE_STRING2);
  c.staticField("MULTIPLE_LINE_STRING3", &T::MULTIPLE_LINE_STRING3);
  c.staticField("KEYWORDS", &T::KEYWORDS);
  c.staticField("OPERATORS", &T::OPERATORS);
}

}  // namespace editor
