#pragma once

#include <memory>
#include <string>

#include "nme/display/Sprite.h"

namespace ui::button {

// One icon of a button: the SVG document made from the filled icon text,
// and the sprite it is drawn into.
class Icon {
 public:
  // Throws the parser's or the document's error for a text that is no SVG.
  explicit Icon(const std::string& svgText);
  ~Icon();
  Icon(const Icon&) = delete;
  Icon& operator=(const Icon&) = delete;

  // Draws the document into the sprite, size × size pixels; the first
  // drawing is cached as a bitmap, later ones are not.
  void render(int size);
  // Ends the document's script engine, if it has one.
  void terminate();

  nme::display::SpritePtr sprite;
  double minWidth = 0;
  double minHeight = 0;

 private:
  struct Document;
  std::unique_ptr<Document> document_;
  int renderedSize_ = -1;
};

}  // namespace ui::button
