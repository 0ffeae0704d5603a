#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/gfx/Gfx.h"
#include "nme/display/Enums.h"
#include "nme/utils/ByteArray.h"

namespace format::gfx {

// Records a command stream into a byte buffer that can be replayed into any
// sink and carried as text (zlib level 8 in the zlib wrapper, then Base64
// without "="). Bitmap fills, text and images are not recorded.
class GfxBytes : public Gfx {
  QN_OBJECT(GfxBytes)
 public:
  static constexpr int EOF_ = 0;  // EOF is a C macro; reflected as "EOF"
  static constexpr int SIZE = 1;
  static constexpr int BEGIN_FILL = 10;
  static constexpr int GRADIENT_FILL = 11;
  static constexpr int END_FILL = 12;
  static constexpr int LINE_STYLE = 20;
  static constexpr int END_LINE_STYLE = 21;
  static constexpr int MOVE = 30;
  static constexpr int LINE = 31;
  static constexpr int CURVE = 32;

  // The count of stops is one byte: a gradient keeps its first 255 stops.
  static constexpr std::size_t MAX_STOPS = 255;
  // fromString refuses texts that would inflate past this.
  static constexpr std::size_t MAX_RECORDING_SIZE = std::size_t(64) << 20;

  static constexpr std::string_view base64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

  // A given buffer is used at its position and in its own byte order.
  explicit GfxBytes(nme::utils::ByteArrayPtr buffer = nullptr);

  void size(double width, double height) override;
  void beginGradientFill(const std::shared_ptr<svg::element::Gradient>& grad) override;
  void beginFill(int color, double alpha) override;
  void endFill() override;
  void lineStyle(const std::shared_ptr<LineStyle>& style) override;
  void endLineStyle() override;
  void moveTo(double x, double y) override;
  void lineTo(double x, double y) override;
  void curveTo(double cx, double cy, double x, double y) override;
  void eof() override;

  // Replays the recording from its start up to its EOF command.
  void iterate(const std::shared_ptr<Gfx>& gfx);

  std::string toString() const override;
  static std::shared_ptr<GfxBytes> fromString(std::string_view text);

  void writeRGB(int color);
  int readRGB();
  void pushClipped(double x);

  // Enumerated values by their recorded index.
  static const std::vector<nme::display::SpreadMethod> spreadMethods;
  static const std::vector<nme::display::InterpolationMethod> interpolationMethods;
  static const std::vector<nme::display::LineScaleMode> scaleModes;
  static const std::vector<nme::display::CapsStyle> capsStyles;
  static const std::vector<nme::display::JointStyle> jointStyles;

  nme::utils::ByteArrayPtr buffer;
};

}  // namespace format::gfx
