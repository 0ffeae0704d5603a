#pragma once

#include "rt/Object.h"

namespace format::svg::element {

// Base of every element object of an SVG document.
class Element : public rt::Object {
  QN_OBJECT(Element)
 public:
  Element() = default;

  bool isLoaded = false;
  bool isDirty = false;
};

}  // namespace format::svg::element
