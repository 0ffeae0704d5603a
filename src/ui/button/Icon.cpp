/*
 * Holds one SVG document and redraws it into a sprite at the size asked for.
 */
#include "ui/button/Icon.h"

#include "format/SVG.h"
#include "hlua/LuaLib.h"

namespace ui::button {

// Kept behind a pointer so that the header does not need format/SVG.h.
struct Icon::Document {
  explicit Document(const std::string& text) : svg(text) {}
  format::SVG svg;
};

Icon::Icon(const std::string& svgText)
    : sprite(std::make_shared<nme::display::Sprite>()), document_(std::make_unique<Document>(svgText)) {}

Icon::~Icon() = default;

void Icon::render(int size) {
  // renderedSize_ starts at -1, so the first call finds it negative and turns caching on.
  sprite->set_cacheAsBitmap(renderedSize_ < 0);
  renderedSize_ = size;
  auto g = sprite->get_graphics();
  g->clear();
  if (size > 0) document_->svg.render(*g, 0, 0, size, size);
  // The whole icon area catches the mouse, not only its strokes.
  g->beginFill(0, 0);
  g->drawRect(0, 0, size, size);
  g->endFill();
  minWidth = size;
  minHeight = size;
}

void Icon::terminate() {
  if (auto lua = document_->svg.data ? document_->svg.data->getLua() : nullptr) lua->terminate();
}

}  // namespace ui::button
