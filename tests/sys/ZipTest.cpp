#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/Error.h"
#include "sys/zip/Zip.h"

namespace {

using sys::zip::Entry;
using sys::zip::Reader;
using sys::zip::Writer;

std::vector<std::uint8_t> bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

Entry deflated(const std::string& name, const std::string& text) {
  Entry e;
  e.fileName = name;
  e.compressed = true;
  e.data = sys::zip::deflateRaw(bytes(text));
  e.fileSize = static_cast<std::int64_t>(text.size());
  e.crc32 = sys::zip::crc32Of(bytes(text));
  e.fileTime = 1600000000000.0;
  return e;
}

std::string errorOf(const std::vector<std::uint8_t>& archive) {
  try {
    for (const Entry& e : Reader::parse(archive)) Reader::unzip(e);
  } catch (const rt::Error& e) {
    return e.message();
  }
  return "(no error)";
}

TEST(Zip, StoredAndDeflatedMembersComeBackAsWritten) {
  std::string big(100000, 'q');
  Entry stored;
  stored.fileName = "plain.txt";
  stored.data = bytes("hello");
  stored.fileSize = 5;
  stored.crc32 = sys::zip::crc32Of(stored.data);
  std::vector<std::uint8_t> archive = Writer::archive({stored, deflated("dir/big.txt", big)});
  std::vector<Entry> back = Reader::parse(archive);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].fileName, "plain.txt");
  EXPECT_FALSE(back[0].compressed);
  EXPECT_EQ(Reader::unzip(back[0]), bytes("hello"));
  EXPECT_EQ(back[1].fileName, "dir/big.txt");
  EXPECT_TRUE(back[1].compressed);
  EXPECT_LT(back[1].data.size(), big.size() / 10);
  EXPECT_EQ(Reader::unzip(back[1]), bytes(big));
  // DOS times keep even seconds.
  EXPECT_EQ(back[1].fileTime, 1600000000000.0);
}

TEST(Zip, DamagedArchivesAreRefused) {
  std::vector<std::uint8_t> good = Writer::archive({deflated("a.txt", "some text to keep")});
  std::vector<std::uint8_t> badCrc = good;
  badCrc[14] ^= 0xFF;   // the local header's checksum is not read; the directory's is
  badCrc[good.size() - 22 - 46 - 5 + 16] ^= 0xFF;
  std::vector<std::uint8_t> cut(good.begin(), good.begin() + 20);
  std::vector<std::uint8_t> badData = good;
  badData[30 + 5] ^= 0xFF;
  EXPECT_EQ(errorOf(badCrc), "Invalid zip archive: checksum mismatch of a.txt");
  EXPECT_EQ(errorOf(cut), "Invalid zip archive: no end record");
  EXPECT_NE(errorOf(badData), "(no error)");
  EXPECT_EQ(Reader::parse(Writer::archive({})).size(), 0u);
}

TEST(Zip, MembersThatDisagreeWithTheirDeclarationsAreErrors) {
  // Highly compressible data: 4 MB of it deflate to a few KB.
  std::string lots(4 << 20, 'r');
  Entry over = deflated("over.txt", lots);
  over.fileSize = 100;  // declares far less than it holds
  Entry under = deflated("under.txt", "short text");
  under.fileSize = 1000;
  Entry stored;
  stored.fileName = "stored.txt";
  stored.data = bytes("hello");
  stored.fileSize = 0xFFFFFFFFll;  // 4 GB declared over 5 bytes
  stored.crc32 = 0;
  Entry storedCrc = stored;
  storedCrc.fileName = "crc.txt";
  storedCrc.fileSize = 5;
  storedCrc.crc32 = 12345;
  const std::pair<Entry, std::string> cases[] = {
      {over, "Invalid zip archive: member larger than its declared size (over.txt)"},
      {under, "Invalid zip archive: member smaller than its declared size (under.txt)"},
      {stored, "Invalid zip archive: size mismatch of stored.txt"},
      {storedCrc, "Invalid zip archive: checksum mismatch of crc.txt"},
  };
  for (const auto& [entry, error] : cases) EXPECT_EQ(errorOf(Writer::archive({entry})), error);
  // A member is checked even when its record comes from a script.
  EXPECT_THROW(Reader::unzip(storedCrc), rt::Error);
}

}  // namespace
