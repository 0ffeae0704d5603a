/*
 * Writes each drawing command as a one-byte code followed by its operands, and iterate reads the
 * same layout back and calls the matching command on another sink. Writer and reader must
 * therefore change together, field by field. Both work through the buffer's single position.
 * toString and fromString carry the whole buffer as compressed text. fillRule and
 * lineGradientStyle keep their empty base bodies, so a replay does not reproduce them.
 */
#include "format/gfx/GfxBytes.h"

#include <algorithm>
#include <initializer_list>

#include "format/gfx/LineStyle.h"
#include "format/svg/element/Gradient.h"
#include "rt/Base64.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Zlib.h"

namespace format::gfx {

using namespace nme::display;

// In this table and the four below, an entry's position is the byte stored in recordings.
// Reordering or inserting entries would change the meaning of texts already saved; new values
// belong at the end.
const std::vector<SpreadMethod> GfxBytes::spreadMethods = {SpreadMethod::PAD, SpreadMethod::REPEAT,
                                                           SpreadMethod::REFLECT};
const std::vector<InterpolationMethod> GfxBytes::interpolationMethods = {InterpolationMethod::RGB,
                                                                         InterpolationMethod::LINEAR_RGB};
const std::vector<LineScaleMode> GfxBytes::scaleModes = {LineScaleMode::NORMAL, LineScaleMode::NONE,
                                                         LineScaleMode::VERTICAL, LineScaleMode::HORIZONTAL};
const std::vector<CapsStyle> GfxBytes::capsStyles = {CapsStyle::ROUND, CapsStyle::NONE, CapsStyle::SQUARE};
const std::vector<JointStyle> GfxBytes::jointStyles = {JointStyle::ROUND, JointStyle::MITER, JointStyle::BEVEL};

namespace {

// The recorded index of a value; a missing one is the null-reference error.
template <class E>
int indexIn(const std::vector<E>& table, const std::optional<E>& value) {
  if (!value) rt::throwNullReference();
  // A value not in the table yields the table's size, an index that fromTable reads back as empty.
  return static_cast<int>(std::find(table.begin(), table.end(), *value) - table.begin());
}

// The reverse of indexIn. An index outside the table, negative ones included, gives an empty value
// instead of an error, and the receiving sink decides what to do with it.
template <class E>
std::optional<E> fromTable(const std::vector<E>& table, int index) {
  if (index < 0 || index >= static_cast<int>(table.size())) return std::nullopt;
  return table[static_cast<std::size_t>(index)];
}

}  // namespace

// A null argument is replaced by a new empty buffer, so the other methods can use buffer without
// checking it.
GfxBytes::GfxBytes(nme::utils::ByteArrayPtr b) : buffer(b ? std::move(b) : std::make_shared<nme::utils::ByteArray>()) {}

// Stores the red, green and blue bytes in that order whatever the buffer's byte order: 0x336699 is
// written as 0x33, 0x66, 0x99. Bits above the low 24 are dropped.
void GfxBytes::writeRGB(int color) {
  buffer->writeByte((color >> 16) & 0xFF);
  buffer->writeByte((color >> 8) & 0xFF);
  buffer->writeByte(color & 0xFF);
}

int GfxBytes::readRGB() {
  // Three separate statements fix the order of the reads; inside one expression the compiler could
  // evaluate them in any order. Bytes 51, 102 and 153 give 3368601, which is 0x336699.
  int r = buffer->readUnsignedByte();
  int g = buffer->readUnsignedByte();
  int b = buffer->readUnsignedByte();
  return r * 65536 + g * 256 + b;
}

// Limits a value to one unsigned byte and drops the fraction: an alpha of 0.5 arrives as 127.5 and
// is stored as 127, -3 becomes 0 and 300 becomes 255.
void GfxBytes::pushClipped(double x) {
  // NaN is neither below 0 nor above 255: it becomes 0 like any fraction.
  int v = x < 0 ? 0 : x > 255 ? 255 : x >= 0 ? static_cast<int>(x) : 0;
  buffer->writeByte(v);
}

void GfxBytes::size(double width, double height) {
  // The code byte comes first because iterate chooses the operands to read by it.
  buffer->writeByte(SIZE);
  buffer->writeFloat(width);
  buffer->writeFloat(height);
}

void GfxBytes::beginGradientFill(const std::shared_ptr<svg::element::Gradient>& grad) {
  buffer->writeByte(GRADIENT_FILL);
  const svg::element::Gradient& g = rt::deref(grad);
  // The type is needed to choose the byte below, so a gradient without one is refused here rather
  // than given a default.
  if (!g.type) rt::throwNullReference();
  buffer->writeByte(*g.type == GradientType::RADIAL ? 0 : 1);
  // The number of colours decides the number of stops; surplus alphas and ratios are ignored.
  std::size_t stops = std::min(g.colors.size(), MAX_STOPS);
  buffer->writeByte(static_cast<int>(stops));
  for (std::size_t i = 0; i < stops; ++i) {
    writeRGB(g.colors[i]);
    // A stop with no alpha or ratio of its own gets 0, so each stop takes exactly five bytes and
    // the reader stays aligned.
    pushClipped(i < g.alphas.size() ? g.alphas[i] * 255 : 0);
    pushClipped(i < g.ratios.size() ? g.ratios[i] : 0);
  }
  const nme::geom::Matrix& m = rt::deref(g.matrix);
  for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) buffer->writeFloat(v);
  // An empty spread or interpolation is an error when recording, though replaying can produce one
  // from an unknown index.
  buffer->writeByte(indexIn(spreadMethods, g.spread));
  buffer->writeByte(indexIn(interpolationMethods, g.interp));
  buffer->writeFloat(g.focus);
}

void GfxBytes::beginFill(int color, double alpha) {
  buffer->writeByte(BEGIN_FILL);
  writeRGB(color);
  buffer->writeFloat(alpha);
}

void GfxBytes::endFill() { buffer->writeByte(END_FILL); }

void GfxBytes::lineStyle(const std::shared_ptr<LineStyle>& style) {
  buffer->writeByte(LINE_STYLE);
  const LineStyle& s = rt::deref(style);
  buffer->writeFloat(s.thickness);
  writeRGB(s.color);
  buffer->writeFloat(s.alpha);
  // Written as 0 or 1; the reader accepts any value from 1 to 127 as true.
  buffer->writeByte(s.pixelHinting ? 1 : 0);
  buffer->writeByte(indexIn(scaleModes, s.scaleMode));
  buffer->writeByte(indexIn(capsStyles, s.capsStyle));
  buffer->writeByte(indexIn(jointStyles, s.jointStyle));
  buffer->writeFloat(s.miterLimit);
}

void GfxBytes::endLineStyle() { buffer->writeByte(END_LINE_STYLE); }

void GfxBytes::moveTo(double x, double y) {
  buffer->writeByte(MOVE);
  buffer->writeFloat(x);
  buffer->writeFloat(y);
}

void GfxBytes::lineTo(double x, double y) {
  buffer->writeByte(LINE);
  buffer->writeFloat(x);
  buffer->writeFloat(y);
}

void GfxBytes::curveTo(double cx, double cy, double x, double y) {
  buffer->writeByte(CURVE);
  buffer->writeFloat(cx);
  buffer->writeFloat(cy);
  buffer->writeFloat(x);
  buffer->writeFloat(y);
}

// Marks the end of the recording. iterate returns normally only on this code, so it must be
// written before a replay.
void GfxBytes::eof() { buffer->writeByte(EOF_); }

void GfxBytes::iterate(const std::shared_ptr<Gfx>& gfx) {
  nme::utils::ByteArray& b = *buffer;
  // Rewinds whatever the position was, so a recording can be replayed repeatedly. The sink must
  // not read or write this same buffer, since that would move the position between commands.
  b.set_position(0);
  while (true) {
    int code = b.readByte();
    if (code == EOF_) return;
    switch (code) {
      case SIZE: {
        // Operands are read into locals before the call because C++ does not fix the order in
        // which arguments are evaluated. The other cases follow the same pattern.
        double w = b.readFloat();
        double h = b.readFloat();
        rt::deref(gfx).size(w, h);
        break;
      }
      case BEGIN_FILL: {
        int color = readRGB();
        double alpha = b.readFloat();
        rt::deref(gfx).beginFill(color, alpha);
        break;
      }
      case GRADIENT_FILL: {
        auto grad = std::make_shared<svg::element::Gradient>();
        int type = b.readByte();
        // A wrong type byte stops the replay, whereas unknown spread and interpolation indexes
        // only become empty values.
        if (type != 0 && type != 1) throw rt::Error(std::to_string(type) + " is not a valid enum constructor index");
        grad->type = type == 0 ? GradientType::RADIAL : GradientType::LINEAR;
        int stops = b.readUnsignedByte();
        for (int i = 0; i < stops; ++i) {
          grad->colors.push_back(readRGB());
          // Undoes the scaling by 255 within one byte's precision: 0.5 was stored as 127 and comes
          // back as about 0.498. Ratios were stored unscaled and are taken as they are.
          grad->alphas.push_back(b.readUnsignedByte() / 255.0);
          grad->ratios.push_back(b.readUnsignedByte());
        }
        // Fills in the matrix a new Gradient already has; it is dereferenced without a check.
        nme::geom::Matrix& m = *grad->matrix;
        m.a = b.readFloat();
        m.b = b.readFloat();
        m.c = b.readFloat();
        m.d = b.readFloat();
        m.tx = b.readFloat();
        m.ty = b.readFloat();
        // From here the reads must follow the order of the writes in beginGradientFill: spread,
        // interpolation, focus.
        grad->spread = fromTable(spreadMethods, b.readByte());
        grad->interp = fromTable(interpolationMethods, b.readByte());
        grad->focus = b.readFloat();
        rt::deref(gfx).beginGradientFill(grad);
        break;
      }
      case END_FILL:
        rt::deref(gfx).endFill();
        break;
      case LINE_STYLE: {
        auto style = std::make_shared<LineStyle>();
        style->thickness = b.readFloat();
        style->color = readRGB();
        style->alpha = b.readFloat();
        int hinting = b.readByte();
        style->pixelHinting = hinting >= 1 && hinting <= 127;
        style->scaleMode = fromTable(scaleModes, b.readByte());
        style->capsStyle = fromTable(capsStyles, b.readByte());
        style->jointStyle = fromTable(jointStyles, b.readByte());
        style->miterLimit = b.readFloat();
        rt::deref(gfx).lineStyle(style);
        break;
      }
      case END_LINE_STYLE:
        rt::deref(gfx).endLineStyle();
        break;
      case MOVE:
      // Both commands carry the same two floats, so they share the reads and part only at the
      // call.
      case LINE: {
        double x = b.readFloat();
        double y = b.readFloat();
        if (code == MOVE)
          rt::deref(gfx).moveTo(x, y);
        else
          rt::deref(gfx).lineTo(x, y);
        break;
      }
      case CURVE: {
        double cx = b.readFloat();
        double cy = b.readFloat();
        double x = b.readFloat();
        double y = b.readFloat();
        rt::deref(gfx).curveTo(cx, cy, x, y);
        break;
      }
      default:
        // Records carry no length, so an unknown code cannot be skipped. Commands replayed before
        // it have already reached the sink.
        throw rt::Error("Unknown gfx buffer format.");
    }
  }
}

std::string GfxBytes::toString() const {
  // Although the method is const, it moves the shared buffer's position to the end, so commands
  // recorded afterwards are appended.
  buffer->set_position(buffer->get_length());
  return rt::Base64::encode(rt::Zlib::compress(buffer->data, 8), false);
}

std::shared_ptr<GfxBytes> GfxBytes::fromString(std::string_view text) {
  // The decoder would accept the closing "=" that this form never has.
  if (auto at = text.find('='); at != std::string_view::npos)
    throw rt::Error("Invalid Base64 character at position " + std::to_string(at));
  std::vector<std::uint8_t> packed = rt::Base64::decode(text);
  // Undoes toString in reverse order, Base64 first and then zlib. The limit is 64 shifted left by
  // 20, or 67108864 bytes.
  auto bytes = std::make_shared<nme::utils::ByteArray>(rt::Zlib::uncompress(packed, MAX_RECORDING_SIZE));
  return std::make_shared<GfxBytes>(bytes);
}

QN_REGISTER_CLASS(GfxBytes, "format.gfx.GfxBytes", Gfx) {
  // (buffer, an integer that is accepted and ignored)
  c.ctorFn(
      [](rt::DynamicArgs args) -> rt::ObjectPtr {
        return std::make_shared<GfxBytes>(rt::argAt<nme::utils::ByteArrayPtr>(args, 0));
      },
      2);
  // Null is barred here because the methods dereference buffer unchecked.
  c.field("buffer", &GfxBytes::buffer, rt::notNull);
  c.method("iterate", &GfxBytes::iterate);
  c.method("toString", &GfxBytes::toString);
  c.method("writeRGB", &GfxBytes::writeRGB);
  c.method("readRGB", &GfxBytes::readRGB);
  c.method("pushClipped", &GfxBytes::pushClipped);
  c.staticMethod("fromString", &GfxBytes::fromString);
  // The binding takes an address, so the string is static in order to outlive this registration.
  static const std::string alphabet(GfxBytes::base64);
  c.staticField("base64", &alphabet);
  for (auto [name, value] :
       std::initializer_list<std::pair<const char*, const int*>>{{"EOF", &GfxBytes::EOF_},
                                                                 {"SIZE", &GfxBytes::SIZE},
                                                                 {"BEGIN_FILL", &GfxBytes::BEGIN_FILL},
                                                                 {"GRADIENT_FILL", &GfxBytes::GRADIENT_FILL},
                                                                 {"END_FILL", &GfxBytes::END_FILL},
                                                                 {"LINE_STYLE", &GfxBytes::LINE_STYLE},
                                                                 {"END_LINE_STYLE", &GfxBytes::END_LINE_STYLE},
                                                                 {"MOVE", &GfxBytes::MOVE},
                                                                 {"LINE", &GfxBytes::LINE},
                                                                 {"CURVE", &GfxBytes::CURVE}})
    c.staticField(name, value);
  c.staticField("spreadMethods", &GfxBytes::spreadMethods);
  c.staticField("interpolationMethods", &GfxBytes::interpolationMethods);
  c.staticField("scaleModes", &GfxBytes::scaleModes);
  c.staticField("capsStyles", &GfxBytes::capsStyles);
  c.staticField("jointStyles", &GfxBytes::jointStyles);
}

}  // namespace format::gfx
