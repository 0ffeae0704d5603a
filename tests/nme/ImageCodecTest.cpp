/*
 * Decodes small fixture images and compares size, transparency and one pixel from each quadrant
 * with known colours, then feeds the decoder altered copies of the same files. The GOOD table
 * drives the decoding, truncation and mutation tests, so a row added there takes part in all
 * three. Helpers patch header bytes in memory or build a PNG chunk or a whole JPEG, so most broken
 * inputs need no file of their own. Failures are recognised by the start of the error's message.
 * The size test calls the codec directly, with a target that counts requests for pixel memory.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "nme/backend/image/ImageCodec.h"
#include "nme/display/BitmapData.h"
#include "rt/Error.h"
#include "support/TestUtil.h"

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

using nme::display::BitmapData;
namespace image = nme::backend::image;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns a fresh copy that the caller may patch. A missing or empty file is recorded as a
// failure, but the test goes on with no bytes.
Bytes fixture(const std::string& name) {
  std::string s = qntest::readFixture("images/" + name);
  EXPECT_FALSE(s.empty()) << name;
  return Bytes(s.begin(), s.end());
}

std::string decodeError(const Bytes& b) {
  return qntest::errorOf([&] { BitmapData::decode(b.data(), b.size()); });
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test.
bool isDecodeError(const std::string& msg) { return msg.rfind("Cannot decode image: ", 0) == 0; }

// The fixtures are 16 x 16 with four 8 x 8 quadrants, ImageMagick's output.
using Quadrants = std::array<std::uint32_t, 4>;  // top left, top right, bottom left, bottom right
// Colours are ARGB with alpha in the top byte.
constexpr Quadrants COLOUR = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
constexpr Quadrants HALF = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFF00};
// A fully transparent pixel is expected as 0, with no colour left in it.
constexpr Quadrants CUT = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0};
// The levels 0, 85, 170 and 255 are the four that two bits can express, so grey2.png holds them
// exactly.
constexpr Quadrants GREY = {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF};
constexpr Quadrants MONO = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000};
constexpr Quadrants GREY_HALF = {0xFF363636, 0xFFB6B6B6, 0xFF121212, 0x80ECECEC};

struct Good {
  const char* file;
  // Whether the bitmap has an alpha channel, not whether a pixel uses it: colour.gif is
  // transparent here although its four colours are opaque.
  bool transparent;
  Quadrants colours;
  // JPEG is lossy and gets 6; images with half-transparent pixels get 1; the rest must match
  // exactly.
  int tolerance;  // per channel
};

const Good GOOD[] = {
    {"rgb8.png", false, COLOUR, 0},
    {"rgba8.png", true, HALF, 1},
    {"rgb16.png", false, COLOUR, 0},
    {"rgba16.png", true, HALF, 1},
    {"palette.png", false, COLOUR, 0},
    {"palette-trns.png", true, CUT, 0},
    {"grey1.png", false, MONO, 0},
    {"grey2.png", false, GREY, 0},
    {"grey8.png", false, GREY, 0},
    {"greyalpha.png", true, GREY_HALF, 1},
    {"interlaced.png", true, HALF, 1},
    {"baseline.jpg", false, COLOUR, 6},
    {"progressive.jpg", false, COLOUR, 6},
    {"grey.jpg", false, GREY, 6},
    {"cmyk.jpg", false, COLOUR, 6},
    {"colour.gif", true, COLOUR, 0},
    {"interlaced.gif", true, COLOUR, 0},
    {"transparent.gif", true, CUT, 0},
    {"animated.gif", true, COLOUR, 0},  // the first frame
    {"rgb24.bmp", false, COLOUR, 0},
    {"os2.bmp", false, COLOUR, 0},
    {"palette4.bmp", false, COLOUR, 0},
    {"mono1.bmp", false, MONO, 0},
    {"rgb565.bmp", false, COLOUR, 0},
    {"argb32.bmp", true, HALF, 1},
};

// Compares byte by byte, as signed numbers. 0xFFFE0000 against 0xFFFF0000 is off by 1 in red,
// though the whole values differ by 65536.
void expectNear(std::uint32_t got, std::uint32_t want, int tolerance, const std::string& where) {
  for (int shift = 0; shift < 32; shift += 8) {
    int g = static_cast<int>((got >> shift) & 0xFF), w = static_cast<int>((want >> shift) & 0xFF);
    EXPECT_LE(std::abs(g - w), tolerance) << where << std::hex << " got " << got << " want " << want;
  }
}

void expectQuadrants(const BitmapData& b, const Quadrants& q, int tolerance, const std::string& name) {
  ASSERT_EQ(b.get_width(), 16) << name;
  ASSERT_EQ(b.get_height(), 16) << name;
  // Points in the middle of each quadrant, away from the edges where JPEG mixes neighbouring
  // colours.
  const int at[4][2] = {{4, 4}, {12, 4}, {4, 12}, {12, 12}};
  for (int i = 0; i < 4; ++i)
    expectNear(b.getPixel32(at[i][0], at[i][1]), q[i], tolerance, name + " quadrant " + std::to_string(i));
}

// A PNG chunk with its length and CRC.
Bytes pngChunk(const char* type, const Bytes& body) {
  Bytes c;
  auto be32 = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) c.push_back(static_cast<std::uint8_t>(v >> s));
  };
  be32(static_cast<std::uint32_t>(body.size()));
  c.insert(c.end(), type, type + 4);
  c.insert(c.end(), body.begin(), body.end());
  // The CRC covers the type and the body but not the length, so the first four bytes are skipped.
  // An empty body gives a chunk of 12 bytes.
  be32(static_cast<std::uint32_t>(crc32(0, c.data() + 4, static_cast<uInt>(c.size() - 4))));
  return c;
}

// The PNG with its IHDR saying width x height.
Bytes pngSized(std::uint32_t width, std::uint32_t height) {
  Bytes png = fixture("rgb8.png");
  // The 8 byte signature, 4 byte length and 4 byte type put IHDR's body of 13 bytes at 16 to 28.
  Bytes body(png.begin() + 16, png.begin() + 29);
  for (int i = 0; i < 4; ++i) {
    // Big-endian, width before height: 20000 is 0x4E20 and becomes 00 00 4E 20.
    body[i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    body[4 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  Bytes ihdr = pngChunk("IHDR", body);
  // The new chunk has the old one's 25 bytes, so it fits in place. Its CRC is made anew; otherwise
  // decoding would stop at the CRC and never come to the size.
  std::copy(ihdr.begin(), ihdr.end(), png.begin() + 8);
  return png;
}

// The JPEG with its frame header saying width x height.
Bytes jpegSized(const char* file, std::uint16_t width, std::uint16_t height) {
  Bytes jpg = fixture(file);
  // Looks for the baseline (C0) or progressive (C2) frame marker, starting after the two bytes
  // that open the file. The bound keeps the writes, up to i + 8, inside the data.
  for (std::size_t i = 2; i + 9 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && (jpg[i + 1] == 0xC0 || jpg[i + 1] == 0xC2)) {
      // After the marker come two bytes of length and one of precision, then the height and the
      // width, both big-endian.
      jpg[i + 5] = static_cast<std::uint8_t>(height >> 8), jpg[i + 6] = static_cast<std::uint8_t>(height);
      jpg[i + 7] = static_cast<std::uint8_t>(width >> 8), jpg[i + 8] = static_cast<std::uint8_t>(width);
      return jpg;
    }
  ADD_FAILURE() << "no frame header in " << file;
  return jpg;
}

// Writes the low n bytes of v, lowest first, as BMP and GIF store numbers: 100000 in four bytes is
// A0 86 01 00. The caller must see that at + n lies within b.
void putLe(Bytes& b, std::size_t at, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A valid 16 x 16 grey progressive JPEG of `scans` scans: the DC and then
// each AC coefficient on its own, in two successive-approximation steps.
Bytes jpegWithScans(int scans) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // libjpeg's standard handler ends the process on a fatal error, so the scan script below has to
  // be legal.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output itself and sets out and size; the buffer is the caller's to free.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = c.image_height = 16;
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  std::vector<jpeg_scan_info> script;
  // The first scan sends the DC values without their lowest bit, the second adds that bit. The
  // loops do the same for the 63 AC coefficients, which makes 2 + 63 + 63 = 128 scans.
  script.push_back({1, {0}, 0, 0, 0, 1});
  script.push_back({1, {0}, 0, 0, 1, 0});
  for (int k = 1; k < 64; ++k) script.push_back({1, {0}, k, k, 0, 1});
  for (int k = 1; k < 64; ++k) script.push_back({1, {0}, k, k, 1, 0});
  // Cuts the script short, so scans may be at most 128. With 64, both DC scans and the first step
  // of coefficients 1 to 62 remain, still a readable image.
  script.resize(static_cast<std::size_t>(scans));
  c.scan_info = script.data();
  c.num_scans = scans;
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(16);
  for (int y = 0; y < 16; ++y) {
    // Runs from 0 to 255 without overflow; the pixel at (15, 0) is 240, or 0xF0, which a test
    // checks.
    for (int x = 0; x < 16; ++x) row[x] = static_cast<JSAMPLE>(x * 16 + y);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  // Copied after finishing, when out and size are final, and before the buffer is freed.
  // Destroying the compressor does not free it.
  Bytes b(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return b;
}

// Counts the pixel memory a decoder asks for.
struct SpyTarget : image::PixelTarget {
  // Hands out real memory with a matching stride, so a decoder that gets this far can go on
  // writing rows. The cast comes first so that the product is not computed in int.
  std::uint8_t* pixels(int width, int height, bool, std::size_t& stride) override {
    ++calls;
    buffer.assign(static_cast<std::size_t>(width) * height * 4, 0);
    stride = static_cast<std::size_t>(width) * 4;
    return buffer.data();
  }
  int calls = 0;
  std::vector<std::uint8_t> buffer;
};

}  // namespace

TEST(ImageCodec, DecodesEveryKindOfFixture) {
  for (const Good& g : GOOD) {
    Bytes bytes = fixture(g.file);
    std::shared_ptr<BitmapData> b;
    std::string err = qntest::errorOf([&] { b = BitmapData::decode(bytes.data(), bytes.size()); });
    // If decoding throws, b stays null and err says why. The assertion also guards the uses of b
    // that follow.
    ASSERT_TRUE(b) << g.file << ": " << err;
    EXPECT_EQ(b->get_transparent(), g.transparent) << g.file;
    expectQuadrants(*b, g.colours, g.tolerance, g.file);
  }
  // A palette of 256 colours (values as ImageMagick reads them).
  Bytes pal = fixture("palette8.bmp");
  auto b = BitmapData::decode(pal.data(), pal.size());
  EXPECT_EQ(b->getPixel32(0, 0), 0xFFFFFF00u);
  EXPECT_EQ(b->getPixel32(15, 15), 0xFF0000FFu);
  EXPECT_EQ(b->getPixel32(3, 9), 0xFF66CC99u);
}

TEST(ImageCodec, HeaderVariantsOfGoodFiles) {
  // A BMP of negative height is stored top row first.
  Bytes bmp = fixture("rgb24.bmp");
  // Byte 22 holds the height. The pixel data stays as it was, so reading it in the opposite order
  // swaps the upper and lower quadrants.
  putLe(bmp, 22, static_cast<std::uint32_t>(-16), 4);
  expectQuadrants(*BitmapData::decode(bmp.data(), bmp.size()), {COLOUR[2], COLOUR[3], COLOUR[0], COLOUR[1]}, 0,
                  "top-down bmp");
  // A grey PNG with a transparent grey level has alpha.
  Bytes grey = fixture("grey8.png");
  // Two zero bytes name grey level 0, so the black quadrant is the one that turns transparent.
  Bytes trns = pngChunk("tRNS", {0, 0});
  // Offset 33 is just after the signature (8) and IHDR (25); tRNS has to come before the image
  // data.
  grey.insert(grey.begin() + 33, trns.begin(), trns.end());
  auto g = BitmapData::decode(grey.data(), grey.size());
  EXPECT_TRUE(g->get_transparent());
  expectQuadrants(*g, {0, GREY[1], GREY[2], GREY[3]}, 0, "grey with tRNS");
  // The last row's padding may be missing from a BMP.
  Bytes shortBmp = fixture("mono1.bmp");
  // Sixteen pixels of one bit fill 2 bytes, and BMP pads rows to 4, so the two bytes removed are
  // padding only.
  shortBmp.resize(shortBmp.size() - 2);
  EXPECT_EQ(BitmapData::decode(shortBmp.data(), shortBmp.size())->get_width(), 16);
}

TEST(ImageCodec, EncodedImagesReadBack) {
  Bytes src = fixture("rgba8.png");
  auto b = BitmapData::decode(src.data(), src.size());
  auto png = b->encodeBytes("png");
  auto fromPng = BitmapData::decode(png.data(), png.size());
  EXPECT_TRUE(fromPng->get_transparent());
  expectQuadrants(*fromPng, HALF, 1, "png written");
  for (int quality : {90, 100}) {
    auto jpg = b->encodeBytes("jpg", quality);
    auto fromJpg = BitmapData::decode(jpg.data(), jpg.size());
    EXPECT_FALSE(fromJpg->get_transparent());
    // JPEG drops the alpha: the colour stays.
    expectQuadrants(*fromJpg, COLOUR, 8, "jpg written at " + std::to_string(quality));
  }
  // Shows that the quality reaches the encoder.
  EXPECT_LT(b->encodeBytes("jpg", 10).size(), b->encodeBytes("jpg", 100).size());
}

TEST(ImageCodec, TruncatedAndDamagedFilesAreClearErrors) {
  for (const Good& g : GOOD) {
    Bytes full = fixture(g.file);
    std::string name = g.file;
    bool jpeg = name.ends_with(".jpg");
    // Nothing, a single byte, less than a PNG signature, part of the headers, and half the file.
    for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(30), full.size() / 2}) {
      Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(std::min(cut, full.size())));
      std::shared_ptr<BitmapData> b;
      std::string err = qntest::errorOf([&] { b = BitmapData::decode(part.data(), part.size()); });
      if (b) {
        // Only a JPEG cut in its scan data decodes (what is missing is grey).
        EXPECT_TRUE(jpeg && cut == full.size() / 2) << name << " cut at " << cut;
        EXPECT_EQ(b->get_width(), 16);
      } else {
        EXPECT_TRUE(isDecodeError(err)) << name << " cut at " << cut << ": " << err;
      }
    }
  }
  struct Damaged {
    const char* file;
    std::size_t at;
    std::uint8_t value;
    // Null where just the prefix of the message is checked.
    const char* message;
  };
  // Byte 18 of the PNG is in the width, which the CRC catches. 0xD9 at 3 in the JPEG turns its
  // second marker into the end of the image. The 'B' written to rle8.bmp is what a BMP starts with
  // anyway, so that row tests the fixture's own compression.
  const Damaged damaged[] = {
      {"rgb8.png", 18, 0x7F, "Cannot decode image: PNG: IHDR: CRC error"},
      {"rgb8.png", 0, 'x', "Cannot decode image: unknown image format"},
      {"baseline.jpg", 3, 0xD9, "Cannot decode image: JPEG: JPEG datastream contains no image"},
      {"colour.gif", 10, 0x00, nullptr},  // no colour table: what follows is misread
      {"rle8.bmp", 0, 'B', "Cannot decode image: BMP: unsupported compression"},
      {"rgb24.bmp", 28, 7, "Cannot decode image: BMP: unsupported bit depth"},
      {"rgb24.bmp", 14, 200, "Cannot decode image: BMP: unsupported header"},
      {"rgb24.bmp", 10, 0xF0, "Cannot decode image: BMP: truncated data"},
  };
  for (const Damaged& d : damaged) {
    Bytes b = fixture(d.file);
    b[d.at] = d.value;
    std::string err = decodeError(b);
    if (d.message)
      EXPECT_EQ(err, d.message) << d.file << " at " << d.at;
    else
      EXPECT_TRUE(isDecodeError(err)) << d.file << ": " << err;
  }
  // Huffman code counts adding up to more codes than a table holds.
  Bytes jpg = fixture("baseline.jpg");
  const Bytes marker = {0xFF, 0xC4};
  auto dht = std::search(jpg.begin(), jpg.end(), marker.begin(), marker.end());
  ASSERT_NE(dht, jpg.end());
  // Marker, length and table number take five bytes; the 16 counts follow. Set to 255 they add up
  // to 4080 codes, where a table holds at most 256.
  std::fill(dht + 5, dht + 21, 0xFF);
  EXPECT_EQ(decodeError(jpg), "Cannot decode image: JPEG: Bogus Huffman table definition");
  EXPECT_EQ(qntest::errorOf([] { BitmapData::decode(nullptr, 0); }), "Cannot decode image: no data");
  // Every scan is a pass over the whole image: a file of very many is refused.
  Bytes fine = jpegWithScans(64), many = jpegWithScans(128);
  // 64 scans stay below the limit of 100 and must still give the right grey, 15 * 16 = 0xF0.
  expectNear(BitmapData::decode(fine.data(), fine.size())->getPixel32(15, 0), 0xFFF0F0F0u, 6, "64 scans");
  EXPECT_EQ(decodeError(many), "Cannot decode image: JPEG: more than 100 scans");
}

// Headers announcing more pixels than the limit are refused from the header
// alone: the decoder never asks for pixel memory.
TEST(ImageCodec, OversizedImagesAreRefusedBeforeAllocating) {
  std::vector<std::pair<std::string, Bytes>> cases;
  // Just 320,000 pixels, so it is the long side that gets refused. The 8192 x 8193 case is the
  // opposite: moderate sides, but 67,117,056 pixels.
  cases.emplace_back("png wide", pngSized(20000, 16));
  cases.emplace_back("png area", pngSized(16384, 16384));
  cases.emplace_back("png just over", pngSized(8192, 8193));
  cases.emplace_back("jpeg wide", jpegSized("baseline.jpg", 60000, 16));
  cases.emplace_back("jpeg area", jpegSized("progressive.jpg", 16384, 8200));
  Bytes gif = fixture("colour.gif");
  // The GIF's screen width and height are at bytes 6 and 8.
  putLe(gif, 6, 65535, 2);
  putLe(gif, 8, 65535, 2);
  cases.emplace_back("gif screen", gif);
  Bytes bmp = fixture("rgb24.bmp");
  // Ten thousand million pixels do not fit in 32 bits, so a product taken in int would not show
  // the true size.
  putLe(bmp, 18, 100000, 4);
  putLe(bmp, 22, 100000, 4);
  cases.emplace_back("bmp", bmp);
  putLe(bmp, 18, 16384, 4);
  // A negative height makes a negative area, which a plain comparison with the limit would let
  // through; the size has to be judged without the sign.
  putLe(bmp, 22, static_cast<std::uint32_t>(-16384), 4);
  cases.emplace_back("bmp top-down area", bmp);
  for (auto& [name, bytes] : cases) {
    SpyTarget spy;
    std::string err = qntest::errorOf([&] { image::decode(bytes.data(), bytes.size(), spy); });
    EXPECT_TRUE(isDecodeError(err)) << name << ": " << err;
    EXPECT_EQ(spy.calls, 0) << name;
  }
  // The limit itself, as users read it.
  EXPECT_EQ(decodeError(pngSized(16384, 16384)), "Cannot decode image: image of 16384 x 16384 pixels is too large");
  // Just under the limit is read (here as far as the data goes).
  SpyTarget spy;
  Bytes wide = jpegSized("baseline.jpg", 8192, 16);
  // The outcome of decoding is ignored, since the data is for 16 x 16. What counts is that the
  // header was accepted and memory asked for once.
  qntest::errorOf([&] { image::decode(wide.data(), wide.size(), spy); });
  EXPECT_EQ(spy.calls, 1);
}

// Mutations of the fixtures, from a fixed seed: every one decodes or fails
// with the decoder's error; none crashes, hangs or trips the sanitizers.
TEST(ImageCodec, MutatedFixturesNeverCrash) {
  std::vector<Bytes> seeds;
  for (const Good& g : GOOD) seeds.push_back(fixture(g.file));
  seeds.push_back(fixture("palette8.bmp"));
  seeds.push_back(fixture("rle8.bmp"));
  // The standard fixes this generator's output for a given seed, and a plain remainder is used
  // instead of a library distribution, whose results may differ between libraries. A failing run
  // number can thus be repeated.
  std::mt19937 rng(20261217);
  // Gives 0 to n - 1, and 0 for n = 0, where the remainder would be undefined.
  auto below = [&](std::size_t n) { return n ? static_cast<std::size_t>(rng() % n) : 0; };
  const std::uint8_t interesting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x10, 0x40};
  int decoded = 0;
  for (int run = 0; run < 2000; ++run) {
    Bytes b = seeds[below(seeds.size())];
    // One to four changes. A cut at position 0 leaves no bytes, and the loop must then stop
    // because the changes index b.
    for (int m = 0, count = 1 + static_cast<int>(below(4)); m < count && !b.empty(); ++m) {
      std::size_t at = below(b.size());
      switch (below(5)) {
        case 0: b[at] ^= static_cast<std::uint8_t>(1u << below(8)); break;
        case 1: b[at] = interesting[below(sizeof interesting)]; break;
        case 2: b.resize(at); break;
        case 3: {  // a slice copied elsewhere
          // One to 16 bytes, shortened where the file ends.
          std::size_t len = std::min<std::size_t>(1 + below(16), b.size() - at);
          // Copied out first: a vector must not be given a range of itself to insert.
          Bytes slice(b.begin() + at, b.begin() + at + len);
          b.insert(b.begin() + below(b.size()), slice.begin(), slice.end());
          break;
        }
        default:  // a large 16-bit value, such as a dimension
          // Read as big-endian, the pair is at least 0xFF00, or 65280. At the last byte only the
          // first half is written.
          b[at] = 0xFF;
          if (at + 1 < b.size()) b[at + 1] = static_cast<std::uint8_t>(rng());
      }
    }
    try {
      auto bmp = BitmapData::decode(b.data(), b.size());
      ASSERT_GE(bmp->get_width(), 1);
      // Whatever decodes must respect the pixel limit too; the product is taken in 64 bits so it
      // cannot overflow.
      ASSERT_LE(static_cast<std::int64_t>(bmp->get_width()) * bmp->get_height(), image::kMaxPixels);
      ++decoded;
    } catch (const rt::Error& e) {
      ASSERT_TRUE(isDecodeError(e.message())) << "run " << run << ": " << e.message();
    }
  }
  // Without this the test would pass even if the decoder refused everything.
  EXPECT_GT(decoded, 0);  // the mutations are not all fatal
}
