#pragma once

#include <memory>
#include <optional>
#include <string>

#include "nme/display/Sprite.h"
#include "rt/Dynamic.h"

namespace rt {
class Xml;
}

namespace ui::button {

class Icon;

// The clickable button of every screen: a rectangle with an optional
// border and a white background of adjustable transparency, with an SVG
// icon centred in it. An icon is given as the SVG text, a template whose
// placeholders (::color::) come from svgTemplateContext. In toggle mode
// each click flips `toggle`, and while it is on the toggle icon shows.
class Button : public nme::display::Sprite {
  QN_OBJECT(Button)
 public:
  explicit Button(const rt::Dynamic& svgTemplateContext = rt::Dynamic());
  ~Button() override;

  double _width = 60;
  double _height = 40;
  bool toggleMode = false;
  bool toggle = false;
  int borderColor = 0;
  double borderThick = 2;
  double backgroundAlpha = 0;
  rt::Dynamic svgTemplateContext;
  // Margins between the shorter side and each icon.
  double svgBorder = 1;
  double svgToggleBorder = 1;
  bool preventDraving = false;

  const std::optional<std::string>& get_svg() const { return svg_; }
  std::optional<std::string> set_svg(const std::optional<std::string>& text);
  const std::optional<std::string>& get_svgToggle() const { return svgToggle_; }
  std::optional<std::string> set_svgToggle(const std::optional<std::string>& text);
  bool set_toggle(bool value);
  int set_borderColor(int value);
  double set_borderThick(double value);
  double set_backgroundAlpha(double value);
  double get_width() override { return _width; }
  double set_width(double value) override;
  double get_height() override { return _height; }
  double set_height(double value) override;
  // A button in a row panel has the panel close up when it is shown or hidden.
  bool set_visible(bool value);

  // The rendered icons (null while absent) and the sizes they were drawn at.
  nme::display::SpritePtr get_svgSprite() const;
  nme::display::SpritePtr get_svgToggleSprite() const;
  double get_svgMinWidth() const;
  double get_svgMinHeight() const;
  double get_svgToggleMinWidth() const;
  double get_svgToggleMinHeight() const;

  void draw();
  // Shows the icon the toggle state calls for, laid out at the current
  // size, and hides the other.
  void renderSVG();
  void centerSvg();
  // The XML of an icon text with its placeholders filled.
  std::shared_ptr<rt::Xml> getSVGXML(const std::string& text) const;
  void destroy();

 private:
  std::optional<std::string> setIcon(std::unique_ptr<Icon>& icon, std::optional<std::string>& current,
                                     const std::optional<std::string>& text, double border, bool visible);
  int iconSize(double border) const;
  std::optional<std::string> svg_;
  std::optional<std::string> svgToggle_;
  std::unique_ptr<Icon> icon_;
  std::unique_ptr<Icon> toggleIcon_;
};

using ButtonPtr = std::shared_ptr<Button>;

}  // namespace ui::button
