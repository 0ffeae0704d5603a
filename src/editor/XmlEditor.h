#pragma once

#include <string>

#include "editor/Editor.h"

namespace editor {

// The code editor for XML: comments, CDATA sections and closing tags as
// one run each; opening tags dissected into name, attribute names, equal
// signs, quoted values and tail. All runs of one dissected tag carry the
// number of its name run, so a later scan restarts at the tag's "<".
class XmlEditor : public Editor {
  QN_OBJECT(XmlEditor)
 public:
  static constexpr int DEFAULT_ATTRIBUTE_COLOR = 0x810C79;

  explicit XmlEditor(const std::string& fontName = DEFAULT_FONT_NAME,
                     const std::string& boldFontName = DEFAULT_FONT_NAME, double fontSize = DEFAULT_FONT_SIZE,
                     int textColor = 0, double margin = DEFAULT_MARGIN, int commentColor = DEFAULT_COMMENT_COLOR,
                     int stringColor = DEFAULT_STRING_COLOR, int tagColor = DEFAULT_KEYWORD_COLOR,
                     int attributeColor = DEFAULT_ATTRIBUTE_COLOR, int cdataColor = 0x964B00);
  ~XmlEditor() override;

  // The expressions the scanner follows: a comment, a CDATA section or a
  // tag, whose quoted values may hold a ">"; an attribute inside a tag.
  static const std::string TAG;
  static const std::string ATTR;

  nme::text::TextFormatPtr _comment_format;
  nme::text::TextFormatPtr _cdata_format;
  nme::text::TextFormatPtr _attribute_format;
  nme::text::TextFormatPtr _string_format;
  nme::text::TextFormatPtr _eq_format;
  nme::text::TextFormatPtr _tag_format;

  bool highlightProcess(const std::string& processText, int beginIndex, int screenBegin, int screenEnd,
                        const StopQuery& shouldStop, std::function<void()> onScreenDone) override;
  bool highlightText(const ScanText& text, int beginIndex, int screenBegin, int screenEnd, const StopQuery& shouldStop,
                     std::function<void()> onScreenDone) override;

 private:
  // The runs of an opening tag's attributes and tail; false when a stop
  // was asked for.
  bool dissectAttributes(RunWriter& w, std::string_view text, std::size_t from, std::size_t tagEnd, int tagStart,
                         int p, int tagNumber, const StopQuery& shouldStop);
};

}  // namespace editor
