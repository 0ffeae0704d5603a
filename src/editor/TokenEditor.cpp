#include "editor/TokenEditor.h"

#include "app/Env.h"

namespace editor {

TokenEditor::TokenEditor(TokenFinder next, const char* guardClass, const std::string& fontName,
                         const std::string& boldFontName, double fontSize, int textColor, double margin,
                         int commentColor, int stringColor, int keywordColor, int operatorColor)
    : Editor(fontName, boldFontName, fontSize, textColor, margin), next_(next), guardClass_(guardClass) {
  _comment_format = makeFormat(fontName, fontSize, commentColor, false);
  _string_format = makeFormat(fontName, fontSize, stringColor, false);
  _keyword_format = makeFormat(boldFontName, fontSize, keywordColor, true);
  _operator_format = makeFormat(fontName, fontSize, operatorColor, false);
}

TokenEditor::~TokenEditor() { endWorker(); }

bool TokenEditor::highlightProcess(const std::string& text, int beginIndex, int screenBegin, int screenEnd,
                                   const StopQuery& shouldStop, std::function<void()> onScreenDone) {
  RunWriter w(*this, screenBegin, screenEnd, std::move(onScreenDone));
  w.restart(text, beginIndex, true);
  bool result = true;
  try {
    scan::Token t;
    while (next_(text, w.byte, t)) {
      const int start = w.pos + scan::countChars(text, w.byte, t.begin);
      const int end = start + scan::countChars(text, t.begin, t.end);
      if (w.pos < start) w.emit(w.pos, start, _default_format);
      const nme::text::TextFormatPtr* f = &_operator_format;
      switch (t.kind) {
        case scan::Kind::Keyword:
          f = &_keyword_format;
          break;
        case scan::Kind::Comment:
          f = &_comment_format;
          break;
        case scan::Kind::String:
          f = &_string_format;
          break;
        default:
          break;
      }
      w.emit(start, end, *f);
      w.pos = end;
      w.byte = t.end;
      if (shouldStop()) return false;
    }
  } catch (const std::exception& e) {
    if (!guardClass_) throw;
    app::Env::log(rt::Dynamic(std::string("Highlighting error: ") + e.what()),
                  rt::PosInfos{guardClass_, "highlightProcess", __LINE__, __FILE__});
    result = false;
  }
  w.finish(text);
  return result;
}

}  // namespace editor
