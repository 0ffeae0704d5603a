#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "rt/Bytes.h"
#include "rt/Error.h"
#include "sys/io/BytesInput.h"
#include "sys/io/BytesOutput.h"
#include "sys/io/IoError.h"
#include "sys/zip/Zip.h"

namespace {

using sys::io::BytesInput;
using sys::io::Eof;

std::shared_ptr<rt::Bytes> counting(std::size_t n) {
  auto b = std::make_shared<rt::Bytes>(n);
  std::iota(b->data.begin(), b->data.end(), std::uint8_t(0));
  return b;
}

// A growable buffer (a script's ByteArray) may be cleared or given a smaller
// block after an input was made over it: the input reads what it holds now.
TEST(BytesInput, ReadsWithinWhatItsBytesHoldNow) {
  struct Case {
    const char* what;
    std::size_t shrinkTo;
    bool freshBlock;  // a new, smaller block (as uncompress gives) or the same one cut
  };
  const Case cases[] = {
      {"cleared", 0, false},
      {"cut", 100, false},
      {"smaller block", 100, true},
      {"empty block", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = counting(4'000'000);
    BytesInput in(bytes, 10);
    EXPECT_EQ(in.readByte(), 10);
    if (c.freshBlock) bytes->data = std::vector<std::uint8_t>(c.shrinkTo, 7);
    else bytes->data.resize(c.shrinkTo);
    int left = std::max(0, static_cast<int>(c.shrinkTo) - 11);
    EXPECT_EQ(in.get_length(), std::max(0, static_cast<int>(c.shrinkTo) - 10));
    EXPECT_EQ(in.get_position(), std::min(1, in.get_length()));
    std::vector<std::uint8_t> all = in.readAll();
    EXPECT_EQ(static_cast<int>(all.size()), left);
    EXPECT_THROW(in.readByte(), Eof);
    std::vector<std::uint8_t> buf(16);
    EXPECT_THROW(in.readBytes(buf, 0, 16), Eof);
    EXPECT_EQ(in.set_position(1'000'000), in.get_length());
    // Grown again, the rest of the range reads once more.
    bytes->data.resize(4'000'000, 1);
    EXPECT_EQ(in.get_length(), 4'000'000 - 10);
    EXPECT_EQ(in.readByte(), 1);
  }
}

TEST(BytesInput, AZipReaderOverABufferReplacedUnderItReadsTheNewBytes) {
  auto member = [](const std::string& name, std::size_t size) {
    sys::zip::Entry e;
    e.fileName = name;
    e.data = std::vector<std::uint8_t>(size, 'a');
    e.fileSize = static_cast<std::int64_t>(e.data.size());
    e.crc32 = sys::zip::crc32Of(e.data);
    return e;
  };
  auto bytes = std::make_shared<rt::Bytes>(sys::zip::Writer::archive({member("big.txt", 300000)}));
  BytesInput in(bytes);
  bytes->data = sys::zip::Writer::archive({member("small.txt", 10)});
  std::vector<sys::zip::Entry> entries = sys::zip::Reader::readZip(in);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].fileName, "small.txt");
  EXPECT_EQ(sys::zip::Reader::unzip(entries[0]).size(), 10u);
}

// Reading into the buffer the input reads from moves the bytes as a copy
// through a separate buffer would.
TEST(BytesInput, ReadingIntoItsOwnBytesMovesThem) {
  const std::size_t n = 1 << 20;
  auto bytes = counting(n + 8);
  auto expected = bytes->data;
  std::copy_backward(bytes->data.begin(), bytes->data.begin() + n, expected.begin() + n + 8);
  BytesInput in(bytes);
  in.readFullBytes(bytes->data, 8, static_cast<int>(n));
  EXPECT_EQ(bytes->data, expected);

  bytes = counting(n + 8);
  expected = bytes->data;
  std::copy(bytes->data.begin() + 8, bytes->data.end(), expected.begin());
  BytesInput ahead(bytes, 8);
  ahead.readFullBytes(bytes->data, 0, static_cast<int>(n));
  EXPECT_EQ(bytes->data, expected);
}

}  // namespace
