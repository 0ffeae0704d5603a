#include "editor/JavaScriptEditor.h"

#include "nme/events/ReflectHelpers.h"
#include "rt/Bind.h"

namespace editor {

JavaScriptEditor::JavaScriptEditor(const std::string& fontName, const std::string& boldFontName, double fontSize, int textColor,
                     double margin, int commentColor, int stringColor, int keywordColor, int operatorColor)
    : Editor(fontName, boldFontName, fontSize, textColor, margin) {
  _comment_format = makeFormat(fontName, fontSize, commentColor, false);
  _string_format = makeFormat(fontName, fontSize, stringColor, false);
  _keyword_format = makeFormat(boldFontName, fontSize, keywordColor, true);
  _operator_format = makeFormat(fontName, fontSize, operatorColor, false);
}

JavaScriptEditor::~JavaScriptEditor() { endWorker(); }

bool JavaScriptEditor::highlightProcess(const std::string& processText, int beginIndex, int screenBegin, int screenEnd,
                                 const StopQuery& shouldStop, std::function<void()> onScreenDone) {
  return scanTokens(processText, beginIndex, screenBegin, screenEnd, shouldStop, std::move(onScreenDone),
                    &scan::nextJsToken, {_comment_format, _string_format, _keyword_format, _operator_format},
                    "editor.JavaScriptEditor");
}

QN_REGISTER_CLASS(JavaScriptEditor, "editor.JavaScriptEditor", Editor) {
  using nme::detail::argOr;
  using T = JavaScriptEditor;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<JavaScriptEditor>(argOr<std::string>(a, 0, "_sans"), argOr<std::string>(a, 1, "_sans"),
                                           argOr(a, 2, 14.0), argOr(a, 3, 0), argOr(a, 4, 2.0),
                                           argOr(a, 5, 0x7F7F7F), argOr(a, 6, 0x008000), argOr(a, 7, 0x000080),
                                           argOr(a, 8, 0x0000FF));
      },
      9);
  c.field("SINGLE_LINE_COMMENT", &T::SINGLE_LINE_COMMENT);
  c.field("MULTIPLE_LINE_COMMENT", &T::MULTIPLE_LINE_COMMENT);
  c.field("MULTIPLE_LINE_STRING1", &T::MULTIPLE_LINE_STRING1);
  c.field("MULTIPLE_LINE_STRING2", &T::MULTIPLE_LINE_STRING2);
  c.field("KEYWORDS", &T::KEYWORDS);
  c.field("OPERATORS", &T::OPERATORS);
}

}  // namespace editor
