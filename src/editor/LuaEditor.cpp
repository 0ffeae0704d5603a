#include "editor/LuaEditor.h"

#include "rt/Bind.h"

namespace editor {

LuaEditor::LuaEditor(const std::string& fontName, const std::string& boldFontName, double fontSize, int textColor,
                     double margin, int commentColor, int stringColor, int keywordColor, int operatorColor)
    : TokenEditor(&scan::nextLuaToken, nullptr, fontName, boldFontName, fontSize, textColor, margin, commentColor,
                  stringColor, keywordColor, operatorColor) {}

QN_REGISTER_CLASS(LuaEditor, "editor.LuaEditor", Editor) {
  using T = LuaEditor;
  c.ctor<std::string, std::string, double, int, double, int, int, int, int>("_sans", "_sans", 14.0, 0, 2.0, 0x7F7F7F,
                                                                            0x008000, 0x000080, 0x0000FF);
  c.field("SINGLE_LINE_COMMENT", &T::SINGLE_LINE_COMMENT);
  c.field("MULTIPLE_LINE_COMMENT", &T::MULTIPLE_LINE_COMMENT);
  c.field("SINGLE_LINE_STRING1", &T::SINGLE_LINE_STRING1);
  c.field("SINGLE_LINE_STRING2", &T::SINGLE_LINE_STRING2);
  c.field("MULTIPLE_LINE_STRING3", &T::MULTIPLE_LINE_STRING3);
  c.field("KEYWORDS", &T::KEYWORDS);
  c.field("OPERATORS", &T::OPERATORS);
}

}  // namespace editor
