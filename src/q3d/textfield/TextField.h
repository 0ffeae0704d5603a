#pragma once

#include <array>
#include <memory>
#include <string>

#include "nme/display/DisplayObjectContainer.h"
#include "nme/geom/Rectangle.h"
#include "nme/text/Enums.h"
#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/entities/Mesh.h"
#include "q3d/materials/methods/ColorTransformMethod.h"
#include "q3d/textfield/BitmapFont.h"
#include "q3d/textfield/VAlign.h"

namespace q3d::textfield {

// A mesh showing one block of text in a bitmap font: one quad per visible
// glyph, all in one compact sub-geometry, in the plane y = 0 (the text runs
// along +x, lines along +z). The field draws with a material of its own over
// the font's texture (BitmapFont::getMaterialClone), coloured through its
// colour transform, so fields of one font colour and dispose independently.
// A text that places no glyph leaves the mesh without a sub-geometry.
class TextField : public entities::Mesh {
  QN_OBJECT(TextField)
 public:
  // A null font, or a font without material, fails (null object).
  static constexpr double DEFAULT_SIZE = 12;

  TextField(double width, double height, const std::string& text, const BitmapFontPtr& font, double size = DEFAULT_SIZE,
            int color = 0, bool bold = false, const std::string& hAlign = HAlign::LEFT);

  // Lays the text out again from the fields and replaces the geometry's data.
  void updateText();
  static std::array<int, 3> HexToRGB(int hex);

  bool get_bold() const { return mBold; }
  bool set_bold(bool v);
  bool get_italic() const { return mItalic; }
  bool set_italic(bool v);
  bool get_underline() const { return mUnderline; }
  bool set_underline(bool v);
  bool get_kerning() const { return mKerning; }
  bool set_kerning(bool v);
  bool get_autoScale() const { return mAutoScale; }
  bool set_autoScale(bool v);
  double get_letterSpacing() const { return mLetterSpacing; }
  double set_letterSpacing(double v);
  nme::text::TextFieldAutoSize get_autoSize() const { return mAutoSize; }
  nme::text::TextFieldAutoSize set_autoSize(nme::text::TextFieldAutoSize v);
  // From the mesh's local bounds: x extent, z extent, and both as a
  // rectangle (always the same object).
  double get_textWidth();
  double get_textHeight();
  const nme::geom::RectanglePtr& get_boundsRect();
  // The alpha multiplier of the material's colour transform.
  double get_alpha() const;
  double set_alpha(double v);

  void dispose() override;

  core::base::FloatList vertexData;
  core::base::IndexList indexData;
  std::string mText;
  BitmapFontPtr mBitmapFont;
  double mFontSize;
  int mColor;
  std::string mHAlign;
  std::string mVAlign = VAlign::TOP;
  bool mBold;
  bool mItalic = false;
  bool mUnderline = false;
  bool mAutoScale = false;
  nme::text::TextFieldAutoSize mAutoSize = nme::text::TextFieldAutoSize::NONE;
  bool mKerning = true;
  double mLetterSpacing = 0;
  nme::display::DisplayObjectContainerPtr mBorder;
  double mWidth;
  double mHeight;
  bool disposeMaterial = true;
  nme::geom::RectanglePtr _boundsRect;
  double _textHeight = 0;
  double _textWidth = 0;
  core::base::CompactSubGeometryPtr _subGeometry;
  materials::methods::ColorTransformMethodPtr colorTransformMethod;
  materials::TextureMaterialPtr textureMaterial;

 private:
  bool _subGeometryShown = false;
};

using TextFieldPtr = std::shared_ptr<TextField>;

}  // namespace q3d::textfield
