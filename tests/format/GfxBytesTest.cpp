/*
 * Records drawing commands into a byte buffer, then checks the bytes themselves, their replay into
 * a Recorder and their compressed text form. Each command is one code byte followed by its values,
 * with numbers as single-precision floats and a zero byte marking the end. iterate() reads from
 * the buffer's position and calls the matching method of the receiver for each command until it
 * meets that zero. Damaged input must end in an error after the commands before the damage have
 * been delivered.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "format/Recorder.h"
#include "format/gfx/GfxBytes.h"
#include "format/gfx/LineStyle.h"
#include "format/svg/element/Gradient.h"
#include "rt/Base64.h"
#include "rt/Zlib.h"
#include "support/TestUtil.h"

using format::gfx::GfxBytes;
using format::gfx::LineStyle;
using format::svg::element::Gradient;
using nme::utils::ByteArray;
using qntest::Recorder;

namespace {

std::string hex(const GfxBytes& g) {
  std::string s;
  // Room for a space, two digits and the terminating zero.
  char b[4];
  for (std::uint8_t v : g.buffer->data) {
    std::snprintf(b, sizeof b, "%s%02X", s.empty() ? "" : " ", v);
    s += b;
  }
  return s;
}

std::shared_ptr<GfxBytes> fromHex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  // Takes steps of three: two digits and the space after them. The bound lets the last pair stand
  // without a space, and an empty text gives an empty buffer.
  for (std::size_t i = 0; i + 1 < text.size(); i += 3) bytes.push_back(std::stoi(text.substr(i, 2), nullptr, 16));
  return std::make_shared<GfxBytes>(std::make_shared<ByteArray>(bytes));
}

std::shared_ptr<Gradient> gradient(std::vector<int> colors, std::vector<double> alphas, std::vector<int> ratios) {
  auto g = std::make_shared<Gradient>();
  g->colors = std::move(colors);
  g->alphas = std::move(alphas);
  g->ratios = std::move(ratios);
  return g;
}

std::string replay(GfxBytes& g) {
  Recorder r;
  // The recorder lives on the stack, so the shared pointer gets a deleter that does nothing. The
  // receiver must not be kept after the call returns.
  g.iterate(std::shared_ptr<Recorder>(&r, [](Recorder*) {}));
  return r.joined();
}

}  // namespace

TEST(GfxBytes, WritesTheByteFormat) {
  GfxBytes g;
  g.size(100, 50);
  g.moveTo(0, 0);
  g.lineTo(10, 0);
  g.eof();
  // Floats are written with the high byte first: 100 is 42 C8 00 00 and 50 is 42 48 00 00.
  EXPECT_EQ(hex(g), "01 42 C8 00 00 42 48 00 00 1E 00 00 00 00 00 00 00 00 1F 41 20 00 00 00 00 00 00 00");

  GfxBytes fill;
  fill.beginFill(0xFF0000, 0.5);
  EXPECT_EQ(hex(fill), "0A FF 00 00 3F 00 00 00");

  GfxBytes line;
  auto style = std::make_shared<LineStyle>();
  style->color = 0x123456;
  line.lineStyle(style);
  line.endLineStyle();
  line.endFill();
  line.curveTo(1, 2, 3, 4);
  // After the code 14 come thickness, three colour bytes and alpha, then one byte each for pixel
  // hinting, scale mode, caps and joints, and last the miter limit, 3 by default (40 40 00 00).
  EXPECT_EQ(hex(line),
            "14 3F 80 00 00 12 34 56 3F 80 00 00 00 00 00 00 40 40 00 00 15 0C "
            "20 3F 80 00 00 40 00 00 00 40 40 00 00 40 80 00 00");

  // Bitmap fills, text and images are not recorded.
  GfxBytes none;
  none.beginBitmapFill(nullptr);
  none.renderText(nullptr);
  none.renderImage(nullptr);
  EXPECT_EQ(none.buffer->get_length(), 0);
}

TEST(GfxBytes, RecordsGradientStopsAsBytes) {
  GfxBytes g;
  // Each stop takes five bytes: three for the colour, one for alpha, one for the ratio. Alpha 0.5
  // is 127.5 of 255 and is cut to 7F, while the third stop has no alpha and gets 0. Ratios are
  // held within 0 to 255, so -3 becomes 0 and 300 becomes 255.
  g.beginGradientFill(gradient({0xFF0000, 0x0000FF, 0x00FF00}, {1.0, 0.5}, {255, -3, 300}));
  EXPECT_EQ(g.buffer->get_length(), 33 + 5 * 3);
  EXPECT_EQ(hex(g).substr(0, 48), "0B 01 03 FF 00 00 FF FF 00 00 FF 7F 00 00 FF 00 ");

  g.eof();
  Recorder r;
  g.iterate(std::shared_ptr<Recorder>(&r, [](Recorder*) {}));
  ASSERT_EQ(r.grads.size(), 1u);
  const Gradient& back = *r.grads[0];
  EXPECT_EQ(back.type, nme::display::GradientType::LINEAR);
  EXPECT_EQ(back.colors, (std::vector<int>{0xFF0000, 0x0000FF, 0x00FF00}));
  EXPECT_EQ(back.alphas, (std::vector<double>{1.0, 127 / 255.0, 0.0}));
  EXPECT_EQ(back.ratios, (std::vector<int>{255, 0, 255}));
  EXPECT_TRUE(back.matrix->isIdentity());
  EXPECT_EQ(back.spread, nme::display::SpreadMethod::PAD);
  EXPECT_EQ(back.interp, nme::display::InterpolationMethod::RGB);
}

TEST(GfxBytes, KeepsAtMost255StopsSoTheRecordingReplays) {
  // The number of stops is stored in one byte, which cannot hold 300. If the count and the stops
  // written disagreed, the reader would take leftover stop bytes for commands, and the lineTo
  // after them would not be replayed as recorded.
  std::vector<int> colors(300, 0x808080);
  GfxBytes g;
  g.beginGradientFill(gradient(colors, std::vector<double>(300, 1), std::vector<int>(300, 9)));
  g.lineTo(1, 2);
  g.eof();
  EXPECT_EQ(g.buffer->get_length(), 33 + 5 * 255 + 9 + 1);
  Recorder r;
  g.iterate(std::shared_ptr<Recorder>(&r, [](Recorder*) {}));
  ASSERT_EQ(r.grads.size(), 1u);
  EXPECT_EQ(r.grads[0]->colors.size(), 255u);
  EXPECT_EQ(r.joined(), "beginGradientFill lineTo(1,2)");
}

TEST(GfxBytes, ReplaysEveryCommandItRecorded) {
  GfxBytes g;
  auto grad = gradient({0x102030}, {0.25}, {128});
  grad->type = nme::display::GradientType::RADIAL;
  // These fractions are exact in single precision, so they can be compared for equality after the
  // round trip; 0.1 further down is not and returns as 0.100000001.
  grad->matrix = std::make_shared<nme::geom::Matrix>(0.5, 0.25, -0.25, 2, 10, -20);
  grad->spread = nme::display::SpreadMethod::REFLECT;
  grad->interp = nme::display::InterpolationMethod::LINEAR_RGB;
  grad->focus = -0.5;
  auto style = std::make_shared<LineStyle>();
  style->thickness = 2.5;
  style->color = 0xABCDEF;
  style->alpha = 0.75;
  style->pixelHinting = true;
  style->scaleMode = nme::display::LineScaleMode::HORIZONTAL;
  style->capsStyle = nme::display::CapsStyle::SQUARE;
  style->jointStyle = nme::display::JointStyle::BEVEL;
  style->miterLimit = 4;
  g.size(640, 480);
  g.beginGradientFill(grad);
  g.lineStyle(style);
  g.moveTo(1.5, -2.25);
  g.curveTo(3, 4, 5, 6);
  g.lineTo(0.1, 0);
  g.endLineStyle();
  g.endFill();
  g.beginFill(0x00FF00, 1);
  g.eof();
  g.lineTo(99, 99);  // after the end: never replayed

  Recorder r;
  g.iterate(std::shared_ptr<Recorder>(&r, [](Recorder*) {}));
  // Numbers come back as the nearest single-precision values.
  EXPECT_EQ(r.joined(),
            "size(640,480) beginGradientFill lineStyle moveTo(1.5,-2.25) curveTo(3,4,5,6) lineTo(0.100000001,0) "
            "endLineStyle endFill beginFill(65280,1)");
  const Gradient& back = *r.grads[0];
  EXPECT_EQ(back.type, nme::display::GradientType::RADIAL);
  // 0.25 * 255 is 63.75, stored as 63.
  EXPECT_EQ(back.alphas[0], 63 / 255.0);
  EXPECT_TRUE(back.matrix->equals(grad->matrix));
  EXPECT_EQ(back.spread, nme::display::SpreadMethod::REFLECT);
  EXPECT_EQ(back.interp, nme::display::InterpolationMethod::LINEAR_RGB);
  EXPECT_EQ(back.focus, -0.5);
  const LineStyle& s = *r.styles[0];
  EXPECT_EQ(s.thickness, 2.5);
  EXPECT_EQ(s.color, 0xABCDEF);
  EXPECT_EQ(s.alpha, 0.75);
  EXPECT_TRUE(s.pixelHinting);
  EXPECT_EQ(s.scaleMode, nme::display::LineScaleMode::HORIZONTAL);
  EXPECT_EQ(s.capsStyle, nme::display::CapsStyle::SQUARE);
  EXPECT_EQ(s.jointStyle, nme::display::JointStyle::BEVEL);
  EXPECT_EQ(s.miterLimit, 4);
  // Replay stops right after the zero byte. What remains is the late lineTo: one code byte and two
  // floats of four bytes.
  EXPECT_EQ(g.buffer->get_position(), g.buffer->get_length() - 9);

  // The text form round-trips and has no "=".
  std::string text = g.toString();
  EXPECT_EQ(text.find('='), std::string::npos);
  // Making the text leaves the position at the end of the buffer, so replaying g itself would
  // first need the position set back.
  EXPECT_EQ(g.buffer->get_position(), g.buffer->get_length());
  auto back2 = GfxBytes::fromString(text);
  EXPECT_EQ(back2->buffer->data, g.buffer->data);
  EXPECT_TRUE(back2->buffer->isBigEndian());
  EXPECT_EQ(replay(*back2), r.joined());
}

TEST(GfxBytes, TextFormIsZlibLevel8InBase64WithoutPadding) {
  GfxBytes g;
  g.size(1, 1);
  g.eof();
  std::string text = g.toString();
  std::vector<std::uint8_t> expected = rt::Zlib::compress(g.buffer->data, 8);
  EXPECT_EQ(text, rt::Base64::encode(expected, false));
  // Base64 carries six bits in a character, so the length without padding is the bit count divided
  // by six, rounded up: 10 bytes are 80 bits and need 14 characters.
  EXPECT_EQ(text.size(), (expected.size() * 8 + 5) / 6);
  EXPECT_EQ(expected[0], 0x78);  // the zlib wrapper
}

TEST(GfxBytes, RefusesDamagedRecordings) {
  struct Case {
    const char* bytes;
    const char* replayed;
    const char* error;
  } cases[] = {
      {"", "", "End of file was encountered"},
      {"1E 00 00 00 00 00 00 00 00", "moveTo(0,0)", "End of file was encountered"},
      {"1E 00 00 00 00 00 00 00 00 1F 00 00", "moveTo(0,0)", "End of file was encountered"},
      {"0C 63 00", "endFill", "Unknown gfx buffer format."},
      {"15 C8 00", "endLineStyle", "Unknown gfx buffer format."},
      {"0B 02 00", "", "2 is not a valid enum constructor index"},
      {"0B FF 00", "", "-1 is not a valid enum constructor index"},
  };
  // A command cut off in its values is not delivered, but those before it are. The gradient type
  // is read as a signed byte, which is why FF is reported as -1.
  for (const auto& c : cases) {
    auto g = fromHex(c.bytes);
    Recorder r;
    EXPECT_EQ(qntest::errorOf([&] { g->iterate(std::shared_ptr<Recorder>(&r, [](Recorder*) {})); }), c.error)
        << c.bytes;
    EXPECT_EQ(r.joined(), c.replayed) << c.bytes;
  }
}

TEST(GfxBytes, ReplaysUnknownEnumIndexesAsNull) {
  // Line style: scale mode 4 (written for a mode with no index), caps 9, joints 1.
  auto g = fromHex("14 3F 80 00 00 00 00 00 3F 80 00 00 80 04 09 01 40 40 00 00 00");
  Recorder r;
  g->iterate(std::shared_ptr<Recorder>(&r, [](Recorder*) {}));
  ASSERT_EQ(r.styles.size(), 1u);
  EXPECT_FALSE(r.styles[0]->pixelHinting);  // 0x80 is negative as a signed byte
  // Unlike a gradient type, which raises an error when its index is unknown, these come back as
  // empty optionals and replay goes on.
  EXPECT_EQ(r.styles[0]->scaleMode, std::nullopt);
  EXPECT_EQ(r.styles[0]->capsStyle, std::nullopt);
  EXPECT_EQ(r.styles[0]->jointStyle, nme::display::JointStyle::MITER);

  // Recording a style or gradient with an empty value fails, as does a null record.
  GfxBytes out;
  // A style replayed with empty values can therefore not simply be recorded again.
  EXPECT_EQ(qntest::errorOf([&] { out.lineStyle(r.styles[0]); }), "Null Object Reference");
  EXPECT_EQ(qntest::errorOf([&] { out.lineStyle(nullptr); }), "Null Object Reference");
  auto grad = gradient({}, {}, {});
  grad->matrix = nullptr;
  EXPECT_EQ(qntest::errorOf([&] { out.beginGradientFill(grad); }), "Null Object Reference");
  // The receiver is first needed when a command is delivered. With an empty buffer the read fails
  // before that, so the error is about the end of the file; with an endFill in it, the null
  // receiver is what fails.
  EXPECT_EQ(qntest::errorOf([&] { GfxBytes().iterate(nullptr); }), "End of file was encountered");
  EXPECT_EQ(qntest::errorOf([&] { fromHex("0C 00")->iterate(nullptr); }), "Null Object Reference");
}

TEST(GfxBytes, RefusesDamagedOrOversizedTexts) {
  GfxBytes g;
  g.moveTo(1, 2);
  g.eof();
  std::string text = g.toString();
  // The text form has no padding, and a text with a "=" added is refused.
  EXPECT_NE(qntest::errorOf([&] { GfxBytes::fromString(text + "="); }), "(no error)");
  EXPECT_NE(qntest::errorOf([&] { GfxBytes::fromString(text.substr(0, text.size() - 3)); }), "(no error)");
  EXPECT_NE(qntest::errorOf([&] { GfxBytes::fromString("#" + text); }), "(no error)");
  // A raw deflate stream lacks the zlib wrapper.
  std::vector<std::uint8_t> zlib = rt::Zlib::compress(g.buffer->data, 8);
  // The zlib format wraps the deflate data in two header bytes and a four-byte checksum, which are
  // cut off here.
  std::vector<std::uint8_t> raw(zlib.begin() + 2, zlib.end() - 4);
  EXPECT_NE(qntest::errorOf([&] { GfxBytes::fromString(rt::Base64::encode(raw, false)); }), "(no error)");
  // A tiny text that would inflate past the cap is refused, not inflated.
  std::vector<std::uint8_t> zeros(GfxBytes::MAX_RECORDING_SIZE + 1, 0);
  // The zeros are one byte over the cap, yet they compress to a text of less than 200000
  // characters, so the length of the text cannot tell how large the result will be.
  std::string bomb = rt::Base64::encode(rt::Zlib::compress(zeros, 9), false);
  EXPECT_LT(bomb.size(), 200000u);
  EXPECT_NE(qntest::errorOf([&] { GfxBytes::fromString(bomb); }), "(no error)");
}

TEST(GfxBytes, UsesAGivenBufferAtItsPositionAndOrder) {
  auto buffer = std::make_shared<ByteArray>();
  // A buffer passed in keeps its own byte order, so 1.0 is written as 00 00 80 3F, and the command
  // follows the byte already there instead of replacing it.
  buffer->set_endian("littleEndian");
  buffer->writeByte(0x1F);
  GfxBytes g(buffer);
  g.moveTo(1, 0);
  EXPECT_EQ(hex(g), "1F 1E 00 00 80 3F 00 00 00 00");
  // Created without arguments, the object makes its own buffer. The lineTo called by name with
  // integers still writes floats: 1 + 4 + 4 = 9 bytes.
  rt::Dynamic byName = rt::Dynamic::fromObject(rt::ClassInfo::byName("format.gfx.GfxBytes")->createInstance({}));
  byName.get("lineTo")(1, 2);
  EXPECT_EQ(byName.get("buffer").get("length").asInt(), 9);
  EXPECT_EQ(rt::ClassInfo::byName("format.gfx.GfxBytes")->findStatic("base64")->get(nullptr).asString(),
            rt::Base64::CHARS);
}
