#pragma once

#include <memory>

#include "format/svg/element/Element.h"

namespace format::svg::element {

// The text element of a document.
class Text : public Element {
  QN_OBJECT(Text)
 public:
  Text() = default;

  // The measured size of the text, in whole pixels.
  int offsetWidth = 0;
  int offsetHeight = 0;

  int getDOMOffsetWidth() const { return offsetWidth; }
  int getDOMOffsetHeight() const { return offsetHeight; }
};

using TextPtr = std::shared_ptr<Text>;

}  // namespace format::svg::element
