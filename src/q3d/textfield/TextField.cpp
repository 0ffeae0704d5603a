/*
 * Turns a string and a bitmap font into mesh geometry. The constructor sets up a sub-geometry and
 * a coloured material, then updateText has the font fill the shared vertex and index lists and
 * passes them to the sub-geometry. The layout setters run updateText again when their value
 * changes, whereas colour and alpha live in the material's colour transform and need no new
 * layout. Sizes are read back from the mesh bounds, so they describe the glyphs placed, not the
 * width and height asked for.
 */
#include "q3d/textfield/TextField.h"

#include <cmath>

#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/core/base/Geometry.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::textfield {

// The Mesh base is built first, so a null font fails here before any member exists. An empty
// hAlign falls back to LEFT.
TextField::TextField(double width, double height, const std::string& text, const BitmapFontPtr& font, double size,
                     int color, bool bold, const std::string& hAlign)
    : Mesh(std::make_shared<core::base::Geometry>(), rt::deref(font).getMaterialClone()),
      vertexData(std::make_shared<std::vector<double>>()),
      indexData(std::make_shared<std::vector<std::uint32_t>>()),
      mText(text),
      mBitmapFont(font),
      mFontSize(size),
      mColor(color),
      mHAlign(hAlign.empty() ? std::string(HAlign::LEFT) : hAlign),
      mBold(bold),
      mWidth(width),
      mHeight(height),
      _boundsRect(std::make_shared<nme::geom::Rectangle>()) {
  _subGeometry = std::make_shared<core::base::CompactSubGeometry>();
  _subGeometry->set_autoDeriveVertexNormals(true);
  _subGeometry->set_autoDeriveVertexTangents(true);
  // This is the clone the initializer list gave to Mesh, so the transform changes below stay with
  // this field.
  textureMaterial = std::static_pointer_cast<materials::TextureMaterial>(get_material());
  const auto rgb = HexToRGB(mColor);
  if (!textureMaterial->get_colorTransform())
    textureMaterial->set_colorTransform(std::make_shared<nme::geom::ColorTransform>());
  auto& transform = *textureMaterial->get_colorTransform();
  // Each channel is scaled to 0..1: colour 0xFF8000 gives 255, 128, 0 and so multipliers 1.0,
  // about 0.502 and 0. They multiply the glyph pixels, so white glyphs take on exactly this
  // colour.
  transform.redMultiplier = rgb[0] / 255.0;
  transform.greenMultiplier = rgb[1] / 255.0;
  transform.blueMultiplier = rgb[2] / 255.0;
  // The opacity the font's material came with becomes the starting value of get_alpha.
  transform.alphaMultiplier = textureMaterial->get_alpha();
  textureMaterial->set_alphaPremultiplied(true);
  textureMaterial->set_alphaBlending(true);
  // The glyphs lie flat in y = 0 facing −y (the side they read right
  // from): drawn one-sided, the text would vanish for any camera above it.
  textureMaterial->set_bothSides(true);
  // Must come last: updateText writes into _subGeometry, which has to exist by then.
  updateText();
}

void TextField::updateText() {
  // The font refills both lists from the current fields. Code that writes mText or mFontSize
  // directly has to call updateText itself to see the change.
  rt::deref(mBitmapFont)
      .fillBatched(vertexData, indexData, mWidth, mHeight, mText, mFontSize, mHAlign, mVAlign, mAutoScale, mKerning,
                   mLetterSpacing);
  auto& geometry = rt::deref(get_geometry());
  if (rt::deref(vertexData).empty()) {
    // Nothing to draw: the mesh goes without its sub-geometry until glyphs
    // come back.
    if (_subGeometryShown) geometry.removeSubGeometry(_subGeometry);
    // The sub-geometry object is kept for reuse; the flag records that the geometry no longer
    // holds it, so a second empty text does not remove it twice.
    _subGeometryShown = false;
    // The size getters read the mesh bounds, which must not go on describing the previous text.
    invalidateBounds();
    return;
  }
  // Data goes in before the sub-geometry is added, so the geometry does not receive it empty on
  // the first layout.
  _subGeometry->updateData(vertexData);
  _subGeometry->updateIndexData(indexData);
  // Added only on the step from no glyphs to some; later layouts update the same object in place.
  if (!_subGeometryShown) geometry.addSubGeometry(_subGeometry);
  _subGeometryShown = true;
}

// Splits 0xRRGGBB: 0x336699 gives 51, 102, 153. Bits above the low 24, such as an alpha byte, are
// masked off.
std::array<int, 3> TextField::HexToRGB(int hex) { return {(hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF}; }

namespace {

// Shared body of the layout setters. The stored reference must be a member of the same field,
// since updateText reads the new value from there. An equal value skips the costly layout, and the
// value is returned either way.
template <class T>
T change(TextField& field, T& stored, T value) {
  if (stored == value) return value;
  stored = value;
  field.updateText();
  return value;
}

}  // namespace

bool TextField::set_bold(bool v) { return change(*this, mBold, v); }
bool TextField::set_italic(bool v) { return change(*this, mItalic, v); }
bool TextField::set_underline(bool v) { return change(*this, mUnderline, v); }
bool TextField::set_kerning(bool v) { return change(*this, mKerning, v); }
bool TextField::set_autoScale(bool v) { return change(*this, mAutoScale, v); }
double TextField::set_letterSpacing(double v) { return change(*this, mLetterSpacing, v); }
nme::text::TextFieldAutoSize TextField::set_autoSize(nme::text::TextFieldAutoSize v) { return change(*this, mAutoSize, v); }

// Measured on each call; _textWidth merely keeps the last result. A text spanning x from 2 to 50
// gives 48.
double TextField::get_textWidth() {
  const auto& bounds = rt::deref(get_bounds());
  return _textWidth = std::abs(bounds.get_min()->x - bounds.get_max()->x);
}

// Lines advance along z, so the height is the z extent; y is flat.
double TextField::get_textHeight() {
  const auto& bounds = rt::deref(get_bounds());
  return _textHeight = std::abs(bounds.get_min()->z - bounds.get_max()->z);
}

// The rectangle is overwritten on each call, so a caller that keeps it sees later values too. Its
// y and height come from the z axis.
const nme::geom::RectanglePtr& TextField::get_boundsRect() {
  const auto& bounds = rt::deref(get_bounds());
  const auto &min = *bounds.get_min(), &max = *bounds.get_max();
  _boundsRect->x = min.x;
  _boundsRect->y = min.z;
  _boundsRect->width = max.x - min.x;
  _boundsRect->height = max.z - min.z;
  return _boundsRect;
}

double TextField::get_alpha() const { return rt::deref(rt::deref(textureMaterial).get_colorTransform()).alphaMultiplier; }

// Takes effect through the transform alone: no layout is run, and the material's own alpha keeps
// its value.
double TextField::set_alpha(double v) {
  rt::deref(rt::deref(textureMaterial).get_colorTransform()).alphaMultiplier = v;
  return v;
}

void TextField::dispose() {
  // The material goes first, while the mesh can still name it. Clear disposeMaterial when
  // something else goes on using the material.
  if (disposeMaterial && get_material()) get_material()->dispose();
  Mesh::dispose();
}

QN_REGISTER_CLASS(TextField, "q3d.textfield.TextField", entities::Mesh) {
  c.ctor<double, double, std::string, BitmapFontPtr, double, int, bool, std::string>(
      TextField::DEFAULT_SIZE, rt::declared, rt::declared, rt::declared);
  c.method("updateText", &TextField::updateText);
  c.staticMethod("HexToRGB", +[](int hex) {
    const auto rgb = TextField::HexToRGB(hex);
    return std::vector<int>(rgb.begin(), rgb.end());
  });
  // These properties go through the setters and so lay the text out again; the plain fields below
  // are written without a layout.
  c.prop("bold", &TextField::get_bold, &TextField::set_bold);
  c.prop("italic", &TextField::get_italic, &TextField::set_italic);
  c.prop("underline", &TextField::get_underline, &TextField::set_underline);
  c.prop("kerning", &TextField::get_kerning, &TextField::set_kerning);
  c.prop("autoScale", &TextField::get_autoScale, &TextField::set_autoScale);
  c.prop("letterSpacing", &TextField::get_letterSpacing, &TextField::set_letterSpacing);
  c.prop("autoSize", &TextField::get_autoSize, &TextField::set_autoSize);
  c.prop("textWidth", &TextField::get_textWidth);
  c.prop("textHeight", &TextField::get_textHeight);
  c.prop("boundsRect", &TextField::get_boundsRect);
  c.prop("alpha", &TextField::get_alpha, &TextField::set_alpha);
  c.field("mText", &TextField::mText);
  c.field("mBitmapFont", &TextField::mBitmapFont);
  c.field("mFontSize", &TextField::mFontSize);
  c.field("mColor", &TextField::mColor);
  c.field("mHAlign", &TextField::mHAlign);
  c.field("mVAlign", &TextField::mVAlign);
  c.field("mBold", &TextField::mBold);
  c.field("mItalic", &TextField::mItalic);
  c.field("mUnderline", &TextField::mUnderline);
  c.field("mAutoScale", &TextField::mAutoScale);
  c.field("mAutoSize", &TextField::mAutoSize);
  c.field("mKerning", &TextField::mKerning);
  c.field("mLetterSpacing", &TextField::mLetterSpacing);
  c.field("mBorder", &TextField::mBorder);
  c.field("mWidth", &TextField::mWidth);
  c.field("mHeight", &TextField::mHeight);
  c.field("disposeMaterial", &TextField::disposeMaterial);
  c.field("_textHeight", &TextField::_textHeight);
  c.field("_textWidth", &TextField::_textWidth);
  // Offered without a setter, because _subGeometryShown tracks this very object and a replacement
  // would break that link.
  c.prop("_subGeometry", [](TextField* t) { return t->_subGeometry; });
  c.field("colorTransformMethod", &TextField::colorTransformMethod);
  c.field("textureMaterial", &TextField::textureMaterial);
}

}  // namespace q3d::textfield
