/*
 * Declares the text format scripts and C++ share, the alignment names and the measures of a line.
 * A format adds object identity to the plain attribute record it inherits, so code that needs only
 * the attributes takes them through data(), and a record becomes a format again through the
 * explicit constructor. clone() is those two steps in a row.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "nme/backend/text/CharFormat.h"
#include "rt/Object.h"

namespace nme::text {

// Text attributes, each one unset (null) unless given. Applied to a range,
// a format changes only the attributes it sets.
class TextFormat : public rt::Object, public backend::text::TextFormatData {
  QN_OBJECT(TextFormat)
 public:
  // Each constant is a separate bit, so a combination such as 16 | 64 = 80 still shows which ones
  // went into it.
  static constexpr int OUTLINE_END_SQUARE = 16;
  static constexpr int OUTLINE_EDGE_BEVEL = 32;
  static constexpr int OUTLINE_EDGE_MITER = 64;

  TextFormat() = default;
  // font has no default, so that a call without arguments can mean only the constructor above.
  TextFormat(std::optional<std::string> font, std::optional<double> size = std::nullopt,
             std::optional<int> color = std::nullopt, std::optional<bool> bold = std::nullopt,
             std::optional<bool> italic = std::nullopt, std::optional<bool> underline = std::nullopt,
             std::optional<std::string> url = std::nullopt, std::optional<std::string> target = std::nullopt,
             std::optional<std::string> align = std::nullopt, std::optional<double> leftMargin = std::nullopt,
             std::optional<double> rightMargin = std::nullopt, std::optional<double> indent = std::nullopt,
             std::optional<double> leading = std::nullopt);
  explicit TextFormat(const backend::text::TextFormatData& d) : backend::text::TextFormatData(d) {}

  // A view of this object's own base part, not a copy: it is valid only while the format lives.
  const backend::text::TextFormatData& data() const { return *this; }
  // Copies the attribute record alone, including attributes the long constructor doesn't take; the
  // rt::Object part of the copy starts fresh.
  std::shared_ptr<TextFormat> clone() const { return std::make_shared<TextFormat>(data()); }
};

using TextFormatPtr = std::shared_ptr<TextFormat>;

// The alignments a format's `align` takes.
class TextFormatAlign : public rt::Object {
  QN_OBJECT(TextFormatAlign)
 public:
  // These are C strings: compare them with a std::string by content, not by pointer.
  static constexpr const char* CENTER = "center";
  static constexpr const char* JUSTIFY = "justify";
  static constexpr const char* LEFT = "left";
  static constexpr const char* RIGHT = "right";
};

// The measures of one line of a text field (TextField.getLineMetrics).
class TextLineMetrics : public rt::Object {
  QN_OBJECT(TextLineMetrics)
 public:
  TextLineMetrics(double x = 0, double width = 0, double height = 0, double ascent = 0, double descent = 0,
                  double leading = 0)
      : x(x), width(width), height(height), ascent(ascent), descent(descent), leading(leading) {}
  double x, width, height, ascent, descent, leading;
};

}  // namespace nme::text
