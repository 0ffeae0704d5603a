/*
 * Fills a text format from constructor arguments and registers the format, its alignment names and
 * the line measures with the script run-time. Each registration sets the main-thread-only rule and
 * then lists what scripts reach by name. Fields are bound straight to the C++ members, so a script
 * assignment changes the same value that C++ code reads.
 */
#include "nme/text/TextFormat.h"

#include "rt/Bind.h"

namespace nme::text {

TextFormat::TextFormat(std::optional<std::string> font, std::optional<double> size, std::optional<int> color,
                       std::optional<bool> bold, std::optional<bool> italic, std::optional<bool> underline,
                       std::optional<std::string> url, std::optional<std::string> target,
                       std::optional<std::string> align, std::optional<double> leftMargin,
                       std::optional<double> rightMargin, std::optional<double> indent,
                       std::optional<double> leading) {
  // These members are inherited, and an initialiser list can name only the class's own members and
  // its bases, so they are assigned in the body. blockIndent, letterSpacing and kerning have no
  // parameter and keep what the base gives them.
  this->font = std::move(font);
  this->size = size;
  this->color = color;
  this->bold = bold;
  this->italic = italic;
  this->underline = underline;
  this->url = std::move(url);
  this->target = std::move(target);
  this->align = std::move(align);
  this->leftMargin = leftMargin;
  this->rightMargin = rightMargin;
  this->indent = indent;
  this->leading = leading;
}

QN_REGISTER_CLASS(TextFormat, "nme.text.TextFormat", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = TextFormat;
  using O = std::optional<std::string>;
  using D = std::optional<double>;
  using B = std::optional<bool>;
  // The types must follow the order of the C++ constructor's parameters: font, size, color, three
  // flags, three strings, four numbers.
  c.ctor<O, D, std::optional<int>, B, B, B, O, O, O, D, D, D, D>();
  c.field("font", &T::font);
  c.field("size", &T::size);
  c.field("color", &T::color);
  c.field("bold", &T::bold);
  c.field("italic", &T::italic);
  c.field("underline", &T::underline);
  c.field("url", &T::url);
  c.field("target", &T::target);
  c.field("align", &T::align);
  c.field("leftMargin", &T::leftMargin);
  c.field("rightMargin", &T::rightMargin);
  c.field("indent", &T::indent);
  c.field("blockIndent", &T::blockIndent);
  c.field("leading", &T::leading);
  c.field("letterSpacing", &T::letterSpacing);
  c.field("kerning", &T::kerning);
  c.method("clone", &T::clone);
  // Addresses are passed below, so the values sit in statics that live until the program ends, not
  // in locals that end with this body.
  static const int square = T::OUTLINE_END_SQUARE, bevel = T::OUTLINE_EDGE_BEVEL, miter = T::OUTLINE_EDGE_MITER;
  c.staticField("OUTLINE_END_SQUARE", &square);
  c.staticField("OUTLINE_EDGE_BEVEL", &bevel);
  c.staticField("OUTLINE_EDGE_MITER", &miter);
}

QN_REGISTER_CLASS(TextFormatAlign, "nme.text.TextFormatAlign", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.constants({{"CENTER", TextFormatAlign::CENTER},
               {"JUSTIFY", TextFormatAlign::JUSTIFY},
               {"LEFT", TextFormatAlign::LEFT},
               {"RIGHT", TextFormatAlign::RIGHT}});
}

QN_REGISTER_CLASS(TextLineMetrics, "nme.text.TextLineMetrics", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  // Six numbers in the C++ order: x, width, height, ascent, descent, leading.
  c.ctor<double, double, double, double, double, double>();
  c.field("x", &TextLineMetrics::x);
  c.field("width", &TextLineMetrics::width);
  c.field("height", &TextLineMetrics::height);
  c.field("ascent", &TextLineMetrics::ascent);
  c.field("descent", &TextLineMetrics::descent);
  c.field("leading", &TextLineMetrics::leading);
}

}  // namespace nme::text
