#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nme/backend/text/CharFormat.h"

namespace nme::backend::text {

class TextDocument;

// A piece of marked-up text and the attributes its tags give it.
struct HtmlSpan {
  std::string text;
  TextFormatData format;
};

// Reads the mark-up of text fields: <b> <i> <u> <s> <br> <p align>
// <font color face size> <a href target> <textformat>, character entities
// and numeric references. Unknown tags are dropped with their content kept;
// a "<" that opens no tag and an unknown entity stay as text. `base` is the
// format relative font sizes ("+2") start from.
std::vector<HtmlSpan> parseHtml(std::string_view html, const CharFormat& base);

// The document as mark-up, one <p> per paragraph.
std::string toHtml(TextDocument& doc);

}  // namespace nme::backend::text
