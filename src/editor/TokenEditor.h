#pragma once

#include <string>

#include "editor/Editor.h"
#include "editor/Scan.h"

namespace editor {

// What the Lua and JavaScript editors share: four token formats and a scan
// that takes one token at a time from one run before the change to the end
// of the text, the text between tokens in the default format.
class TokenEditor : public Editor {
 public:
  using TokenFinder = bool (*)(std::string_view text, std::size_t from, scan::Token& token, scan::State& state);

  ~TokenEditor() override;

  nme::text::TextFormatPtr _comment_format;
  nme::text::TextFormatPtr _string_format;
  nme::text::TextFormatPtr _keyword_format;
  nme::text::TextFormatPtr _operator_format;

  bool highlightProcess(const std::string& processText, int beginIndex, int screenBegin, int screenEnd,
                        const StopQuery& shouldStop, std::function<void()> onScreenDone) override;
  bool highlightText(const ScanText& text, int beginIndex, int screenBegin, int screenEnd, const StopQuery& shouldStop,
                     std::function<void()> onScreenDone) override;

 protected:
  // With a guard class, an error ends the scan with the rest of the text as
  // one default run (and false), logged as from that class; without one it
  // reaches the caller.
  TokenEditor(TokenFinder next, const char* guardClass, const std::string& fontName, const std::string& boldFontName,
              double fontSize, int textColor, double margin, int commentColor, int stringColor, int keywordColor,
              int operatorColor);

 private:
  TokenFinder next_;
  const char* guardClass_;
};

}  // namespace editor
