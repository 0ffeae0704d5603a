#pragma once

#include <memory>

#include "format/gfx/Gfx.h"

namespace format::gfx {

// Keeps the first text element it is given.
class GfxTextFinder : public Gfx {
  QN_OBJECT(GfxTextFinder)
 public:
  GfxTextFinder() = default;

  bool geometryOnly() override { return true; }
  void renderText(const std::shared_ptr<svg::element::Text>& element) override {
    if (!text) text = element;
  }

  std::shared_ptr<svg::element::Text> text;
};

}  // namespace format::gfx
