// ATF headers come from files: every value is checked before it is used,
// and damaged data gives a clear error, never a crash or a huge texture.

#include <gtest/gtest.h>

#include "GpuTextureSupport.h"
#include "nme/utils/ByteArray.h"
#include "q3d/textures/ATFData.h"
#include "q3d/textures/ATFTexture.h"
#include "rt/Error.h"

namespace {

using namespace q3d::textures;
using nme::display3D::Context3DTextureFormat;

// Takes the vector by value and moves it into a new ByteArray, so two calls never share an array
// or its read position.
std::shared_ptr<nme::utils::ByteArray> bytes(std::vector<std::uint8_t> b) {
  return std::make_shared<nme::utils::ByteArray>(std::move(b));
}

// "ATF", three bytes, then kind-and-format, log2 width, log2 height, count
// (at offset 6 or, after the 0xFF marker, at 12), then `data` bytes.
std::vector<std::uint8_t> header(int kindFormat, int logW, int logH, int count, bool layout2 = false, int data = 16) {
  // The kind-and-format byte lands at offset 6, or at 12 when the second layout puts 0xFF and five
  // filler bytes in front of it. The header therefore ends at offset 10 or 16, which is the
  // position checked after parsing.
  std::vector<std::uint8_t> b = {'A', 'T', 'F', 0, 0, 0};
  if (layout2) b.insert(b.end(), {0xFF, 9, 9, 9, 9, 9});
  b.insert(b.end(), {static_cast<std::uint8_t>(kindFormat), static_cast<std::uint8_t>(logW),
                     static_cast<std::uint8_t>(logH), static_cast<std::uint8_t>(count)});
  // The texture data is filler of one repeated value. These tests depend on how many bytes follow
  // the header, not on what they hold.
  b.insert(b.end(), static_cast<std::size_t>(data), 0x5A);
  return b;
}

// Parses the bytes and returns the message of the rt::Error, or an empty string if parsing
// succeeds. Other exception types are not caught here and would fail the calling test.
std::string errorOf(const std::vector<std::uint8_t>& b) {
  try {
    ATFData atf(bytes(b));
  } catch (const rt::Error& e) {
    return e.what();
  }
  return "";
}

TEST(ATFDataTest, ValidHeadersInBothLayouts) {
  struct Case {
    std::vector<std::uint8_t> data;
    int type, width, height, count;
    Context3DTextureFormat format;
  };
  // The top bit of the first byte marks a cube and the low bits hold the format: 0x81 is a cube in
  // format 1, BGRA. Sizes are powers of two, so 8 and 7 give 256 x 128. The cube row carries 18
  // data bytes, one for each of 6 faces times 3 levels, and 2048 x 1 allows 12 levels, from 2^11
  // down to 2^0.
  for (const Case& c : {
           Case{header(0x02, 8, 7, 1), ATFData::TYPE_NORMAL, 256, 128, 1, Context3DTextureFormat::COMPRESSED},
           Case{header(0x02, 8, 7, 1, true), ATFData::TYPE_NORMAL, 256, 128, 1, Context3DTextureFormat::COMPRESSED},
           Case{header(0x81, 2, 2, 3, false, 18), ATFData::TYPE_CUBE, 4, 4, 3, Context3DTextureFormat::BGRA},
           Case{header(0x00, 0, 0, 1, false, 1), ATFData::TYPE_NORMAL, 1, 1, 1, Context3DTextureFormat::BGRA},
           Case{header(0x03, 11, 0, 12), ATFData::TYPE_NORMAL, 2048, 1, 12, Context3DTextureFormat::COMPRESSED},
       }) {
    auto in = bytes(c.data);
    ATFData atf(in);
    EXPECT_EQ(atf.type, c.type);
    EXPECT_EQ(atf.width, c.width);
    EXPECT_EQ(atf.height, c.height);
    EXPECT_EQ(atf.numTextures, c.count);
    EXPECT_EQ(atf.format, c.format);
    // The parsed object keeps the very array it was given, not a copy. Parsing leaves that array's
    // position on the first byte of texture data.
    EXPECT_EQ(atf.data, in);
    EXPECT_EQ(in->get_position(), c.data[6] == 0xFF ? 16 : 10);
  }
}

TEST(ATFDataTest, DamagedHeadersAreRefused) {
  const std::string eof = "End of file was encountered";
  struct Case {
    std::vector<std::uint8_t> data;
    std::string error;  // the start of the message
  };
  // A valid file of 26 bytes. The row that uses it keeps the first 9, which cuts off the count at
  // offset 9, the last byte of the header.
  std::vector<std::uint8_t> truncated = header(0x02, 8, 7, 1);
  // Rows built by header() carry 16 data bytes unless they say otherwise, so a refusal there comes
  // from the field being tested and not from missing data. The last two rows do the reverse: a
  // valid header with one byte too few, 2 for 3 levels and 5 for 6 faces.
  for (const Case& c : {
           Case{{'A', 'T', 'X', 0, 0, 0, 2, 8, 7, 1, 0}, "ATF parsing error, unknown format ATX"},
           Case{{'A', 'T'}, eof},
           Case{{}, eof},
           Case{{'A', 'T', 'F', 0, 0}, eof},
           Case{{'A', 'T', 'F', 0, 0, 0, 0xFF, 0, 0, 0}, eof},  // layout 2, ends before its header
           Case{std::vector<std::uint8_t>(truncated.begin(), truncated.begin() + 9), eof},
           Case{header(0x04, 2, 2, 1), "Invalid ATF format"},
           Case{header(0x05, 2, 2, 1), "Invalid ATF format"},
           Case{header(0x06, 2, 2, 1), "Invalid ATF format"},
           Case{header(0x7F, 2, 2, 1), "Invalid ATF format"},
           Case{header(0x02, 255, 2, 1), "Invalid ATF size"},  // 2^255
           Case{header(0x02, 31, 31, 1), "Invalid ATF size"},
           Case{header(0x02, 13, 2, 1), "Invalid ATF size"},  // beyond the largest texture
           Case{header(0x02, 2, 2, 0), "Invalid ATF texture count 0"},
           Case{header(0x02, 2, 2, 4), "Invalid ATF texture count 4"},  // a 4 x 4 chain has 3 levels
           Case{header(0x02, 2, 2, 3, false, 2), "ATF parsing error, the texture data is truncated"},
           Case{header(0x82, 2, 2, 1, false, 5), "ATF parsing error, the texture data is truncated"},  // 6 faces
       }) {
    const std::string got = errorOf(c.data);
    // Only the start of the message is compared, so details may follow it. If nothing was thrown,
    // the text is empty and the check fails, because no row expects an empty message.
    EXPECT_EQ(got.substr(0, c.error.size()), c.error) << "got: " << got;
  }
  EXPECT_THROW(ATFData(nullptr), rt::Error);
}

class ATFTextureTest : public q3dtest::GpuTextureTest {};

TEST_F(ATFTextureTest, TexturesTakeSizeFormatAndMipsFromTheirDataAndShowAPlaceholder) {
  ATFTexture texture(bytes(header(0x02, 2, 1, 1)));
  EXPECT_EQ(texture.get_width(), 4);
  EXPECT_EQ(texture.get_height(), 2);
  EXPECT_EQ(texture.get_format(), Context3DTextureFormat::COMPRESSED);
  EXPECT_FALSE(texture.get_hasMipMaps());
  auto gpu = texture.getTextureForStage3D(proxy);
  // Pixel (3, 1) is the last one of the 4 x 2 texture, so the opaque white placeholder has to fill
  // the full size taken from the header.
  EXPECT_EQ(show(gpu, 4, 2)->getPixel32(3, 1), 0xFFFFFFFFu);

  // New data: size, format and mip presence follow it.
  texture.set_atfData(std::make_shared<ATFData>(bytes(header(0x00, 3, 3, 4))));
  // Log2 sizes of 3 give 8 x 8, and the count of 4 is its whole chain: 8, 4, 2 and 1.
  EXPECT_EQ(texture.get_width(), 8);
  EXPECT_EQ(texture.get_format(), Context3DTextureFormat::BGRA);
  EXPECT_TRUE(texture.get_hasMipMaps());
  // Setting new data disposes the GPU texture made for the old data, even though this test still
  // holds a pointer to it. The next request builds one of the new size.
  EXPECT_TRUE(gpu->nmeTexture().disposed());
  EXPECT_EQ(texture.getTextureForStage3D(proxy)->nmeTexture().width(), 8);

  // Cube data cannot make this 2D texture; the texture stays as it was.
  EXPECT_THROW(texture.set_atfData(std::make_shared<ATFData>(bytes(header(0x80, 1, 1, 1, false, 6)))), rt::Error);
  // The refused cube data was 2 x 2, so a width still at 8 shows that the check comes before any
  // change to the texture.
  EXPECT_EQ(texture.get_width(), 8);
  EXPECT_THROW(ATFTexture(bytes(header(0x02, 40, 2, 1))), rt::Error);
  texture.dispose();
  EXPECT_EQ(live(ctx), 0u);
}

}  // namespace
