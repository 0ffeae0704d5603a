#pragma once

#include <memory>

#include "format/svg/element/Element.h"

namespace format::svg::element {

// The text element of a document.
class Text : public Element {
  QN_OBJECT(Text)
 public:
  Text() = default;
};

using TextPtr = std::shared_ptr<Text>;

}  // namespace format::svg::element
