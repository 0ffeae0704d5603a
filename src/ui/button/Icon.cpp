#include "ui/button/Icon.h"

#include "rt/Xml.h"

namespace ui::button {

struct Icon::Document {
  std::shared_ptr<rt::Xml> xml;
};

Icon::Icon(const std::string& svgText) : sprite(std::make_shared<nme::display::Sprite>()) {
  document_ = std::make_unique<Document>();
  document_->xml = rt::Xml::parse(svgText);
}

Icon::~Icon() = default;

void Icon::render(int size) {
  sprite->set_cacheAsBitmap(renderedSize_ < 0);
  renderedSize_ = size;
  minWidth = size;
  minHeight = size;
}

void Icon::terminate() {}

}  // namespace ui::button
