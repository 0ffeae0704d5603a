/*
 * Exercises a byte buffer with a cursor: typed numbers, UTF-8 text, block copies, resizing and
 * four compression formats. Reads and writes advance one shared position, so most cases write,
 * move the position back to 0 and then read in the same order. Failing calls are run through
 * qntest::errorOf, which turns the error into text to compare, and the buffer is often checked
 * afterwards for being unchanged. The later cases reach the buffer by name through reflection,
 * time long operations against another thread, and hit a memory limit in a child process.
 */
#include "nme/utils/ByteArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"
#include "support/TestUtil.h"
#include "support/TurnStall.h"

#include <sys/resource.h>
#include <unistd.h>

using nme::utils::ByteArray;
using nme::utils::CompressionAlgorithm;

namespace {

constexpr const char* END_OF_FILE = "End of file was encountered";

TEST(ByteArrayTest, NumbersRoundTripInBothByteOrders) {
  for (const char* endian : {"bigEndian", "littleEndian"}) {
    SCOPED_TRACE(endian);
    ByteArray b;
    b.set_endian(endian);
    b.writeBoolean(true);
    b.writeByte(-2);
    // 200 does not fit a signed byte; its bit pattern 0xC8 is stored, so only readUnsignedByte
    // gives 200 back, where readByte would give -56.
    b.writeByte(200);
    b.writeShort(-12345);
    b.writeShort(0xFFFE);
    b.writeInt(-123456789);
    b.writeUnsignedInt(0xFFFFFFF0u);
    // 1.5 is exact in 32 bits, so the exact comparison below holds. The double lies far outside
    // the float range and would not survive a detour through one.
    b.writeFloat(1.5);
    b.writeDouble(-2.25e300);
    EXPECT_EQ(b.get_length(), 1 + 1 + 1 + 2 + 2 + 4 + 4 + 4 + 8);
    EXPECT_EQ(b.get_bytesAvailable(), 0);

    // Nothing in the buffer records types or widths, so the reads must follow the writes one for
    // one.
    b.set_position(0);
    EXPECT_TRUE(b.readBoolean());
    EXPECT_EQ(b.readByte(), -2);
    EXPECT_EQ(b.readUnsignedByte(), 200);
    EXPECT_EQ(b.readShort(), -12345);
    EXPECT_EQ(b.readUnsignedShort(), 0xFFFE);
    EXPECT_EQ(b.readInt(), -123456789);
    EXPECT_EQ(b.readUnsignedInt(), 0xFFFFFFF0u);
    EXPECT_EQ(b.readFloat(), 1.5);
    EXPECT_EQ(b.readDouble(), -2.25e300);
    EXPECT_EQ(b.get_bytesAvailable(), 0);
  }
}

TEST(ByteArrayTest, ByteOrderDecidesTheLayout) {
  ByteArray b;
  EXPECT_EQ(b.get_endian(), "bigEndian");
  b.writeInt(0x01020304);
  // The order applies to later writes only: the first four bytes stay 1, 2, 3, 4 and the next int
  // is stored lowest byte first.
  b.set_endian("littleEndian");
  b.writeInt(0x01020304);
  EXPECT_EQ(b.data, (std::vector<std::uint8_t>{1, 2, 3, 4, 4, 3, 2, 1}));
  // Anything but "littleEndian" means big-endian.
  EXPECT_EQ(b.set_endian("middle"), "bigEndian");
}

TEST(ByteArrayTest, TextRoundTripsAsUtf8) {
  ByteArray b;
  b.writeUTF("héllo");
  b.writeUTFBytes("wörld");
  // writeUTF puts a 16-bit length in front, here 0 and 6, because the é takes two bytes.
  EXPECT_EQ(b.data[0], 0);
  EXPECT_EQ(b.data[1], 6);  // bytes, not characters
  b.set_position(0);
  EXPECT_EQ(b.readUTF(), "héllo");
  // writeUTFBytes stores no length, so the reader has to know the byte count.
  EXPECT_EQ(b.readUTFBytes(6), "wörld");
  // 2 length bytes and twice 6 text bytes make 14. The count is passed because the literal starts
  // with a zero byte, which would otherwise end it.
  EXPECT_EQ(b.toString(), std::string("\0\6héllowörld", 14));
  // The length prefix has 16 bits and so ends at 65535; 70000 bytes cannot be described by it.
  EXPECT_EQ(qntest::errorOf([&] { b.writeUTF(std::string(70000, 'x')); }), "UTF string too long");
}

TEST(ByteArrayTest, ReadsPastTheEndFailAndLeaveThePosition) {
  ByteArray b;
  b.writeShort(7);
  // One byte is left, too few for a short or for two bytes of text, and neither failure may
  // consume it.
  b.set_position(1);
  EXPECT_EQ(qntest::errorOf([&] { b.readShort(); }), END_OF_FILE);
  EXPECT_EQ(b.get_position(), 1);
  EXPECT_EQ(qntest::errorOf([&] { b.readUTFBytes(2); }), END_OF_FILE);
  // Big-endian 7 is stored as 0, 7, so this reads the second byte and shows the position still
  // stood at 1.
  EXPECT_EQ(b.readUnsignedByte(), 7);
  EXPECT_EQ(qntest::errorOf([&] { b.readByte(); }), END_OF_FILE);
  // A position past the end reads nothing and writes there extend.
  b.set_position(5);
  EXPECT_EQ(b.get_bytesAvailable(), 0);
  EXPECT_EQ(qntest::errorOf([&] { b.readBoolean(); }), END_OF_FILE);
  // Writing at position 5 of a 2-byte buffer fills bytes 2 to 4 with zeros first.
  b.writeByte(9);
  EXPECT_EQ(b.data, (std::vector<std::uint8_t>{0, 7, 0, 0, 0, 9}));
}

TEST(ByteArrayTest, WritesOverwriteInPlaceAndLengthResizes) {
  ByteArray b;
  b.writeUTFBytes("abcdef");
  b.set_position(2);
  b.writeUTFBytes("XY");
  EXPECT_EQ(b.toString(), "abXYef");
  EXPECT_EQ(b.get_position(), 4);
  // Shrinking drops "Yef" for good: growing to 5 again appends zeros, not the old bytes.
  b.set_length(3);
  EXPECT_EQ(b.toString(), "abX");
  b.set_length(5);
  EXPECT_EQ(b.data, (std::vector<std::uint8_t>{'a', 'b', 'X', 0, 0}));
  b.clear();
  EXPECT_EQ(b.get_length(), 0);
  EXPECT_EQ(b.get_position(), 0);
}

TEST(ByteArrayTest, BlockCopiesBetweenArraysAndIntoItself) {
  auto src = std::make_shared<ByteArray>();
  src->writeUTFBytes("0123456789");
  auto dst = std::make_shared<ByteArray>();
  dst->writeBytes(src, 2, 3);
  // Without a length the copy runs to the end of the source, "89", and lands behind the "234"
  // because dst's position moved on.
  dst->writeBytes(src, 8);
  EXPECT_EQ(dst->toString(), "23489");
  // 8 + 5 is past the 10 bytes of the source, so the range is refused instead of shortened.
  EXPECT_EQ(qntest::errorOf([&] { dst->writeBytes(src, 8, 5); }), "OutsideBounds");

  src->set_position(6);
  // The first byte of "23489" stays and "6789" replaces the other four, so the length stays 5.
  src->readBytes(dst, 1);  // all that is left, written at offset 1
  EXPECT_EQ(dst->toString(), "26789");
  EXPECT_EQ(src->get_bytesAvailable(), 0);

  // Reading an array into itself past its end.
  auto self = std::make_shared<ByteArray>();
  self->writeUTFBytes("abc");
  self->set_position(0);
  // Source bytes 0 to 2 and target bytes 2 to 4 overlap, and the buffer must grow to 5 on the way.
  // A plain forward copy would overwrite the "c" before reading it and give "ababa".
  self->readBytes(self, 2, 3);
  EXPECT_EQ(self->toString(), "ababc");
}

TEST(ByteArrayTest, CompressRoundTripsAndRejectsDamage) {
  ByteArray b;
  std::string text(5000, 'q');
  b.writeUTFBytes(text);
  b.compress();
  EXPECT_LT(b.get_length(), 100);
  // Compressing leaves the position at the end, uncompressing at 0, so the text can be read
  // straight away.
  EXPECT_EQ(b.get_position(), b.get_length());
  b.uncompress();
  EXPECT_EQ(b.get_position(), 0);
  EXPECT_EQ(b.readUTFBytes(5000), text);

  ByteArray junk;
  junk.writeUTFBytes("not a zlib stream");
  EXPECT_NE(qntest::errorOf([&] { junk.uncompress(); }), "(no error)");
  EXPECT_EQ(junk.toString(), "not a zlib stream");
  // Scripts may pass any number for the algorithm.
  for (int bad : {4, 99, -1})
    EXPECT_EQ(qntest::errorOf([&] { junk.compress(static_cast<CompressionAlgorithm>(bad)); }),
              "Unsupported compression algorithm: " + std::to_string(bad));
}

// Leaves the position at the end, so the callers also show that uncompress takes the whole buffer
// and not just what follows the position.
ByteArray arrayOf(const std::string& bytes) {
  ByteArray b;
  b.writeUTFBytes(bytes);
  return b;
}

// The same bytes through another implementation of each format: Python's
// zlib, gzip and lzma modules made the fixtures, and read back what we make
// where Python is installed.
TEST(ByteArrayTest, EveryAlgorithmReadsAndWritesWhatOtherToolsDo) {
  struct Case {
    CompressionAlgorithm algorithm;
    const char* extension;
    const char* python;  // decompresses stdin to stdout
  };
  // The programs may hold no double quotes, since the shell command below wraps them in a pair.
  // The -15 tells Python's zlib to expect raw deflate data without a header.
  const Case cases[] = {
      {CompressionAlgorithm::DEFLATE, "deflate", "import sys,zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read(), -15))"},
      {CompressionAlgorithm::ZLIB, "zlib", "import sys,zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))"},
      {CompressionAlgorithm::GZIP, "gz", "import sys,gzip; sys.stdout.buffer.write(gzip.decompress(sys.stdin.buffer.read()))"},
      {CompressionAlgorithm::LZMA, "lzma", "import sys,lzma; sys.stdout.buffer.write(lzma.decompress(sys.stdin.buffer.read(), format=lzma.FORMAT_ALONE))"},
  };
  const std::string text = qntest::readFixture("nme/compress/GPL-3");
  const std::string model = qntest::readFixture("q3d/faerie.md2");
  // Guards against empty or cut fixtures, with which the comparisons would prove little.
  ASSERT_GT(text.size(), 30000u);
  ASSERT_GT(model.size(), 300000u);
  // Zero means the interpreter started and has all three modules. Otherwise only the fixtures and
  // our own round trip are checked.
  const bool python = std::system("python3 -c 'import zlib, gzip, lzma' >/dev/null 2>&1") == 0;
  qntest::TempDir tmp("compress");
  const std::string dir = tmp.dir().string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    ByteArray theirs = arrayOf(qntest::readFixture(std::string("nme/compress/GPL-3.") + c.extension));
    theirs.uncompress(c.algorithm);
    EXPECT_EQ(theirs.toString(), text);
    for (const std::string* original : {&text, &model}) {
      ByteArray ours = arrayOf(*original);
      ours.compress(c.algorithm);
      EXPECT_LT(ours.get_length(), static_cast<int>(original->size()));
      const std::string packed = ours.toString();
      if (python) {
        const std::string in = dir + "/packed", out = dir + "/unpacked";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the command reads it.
        std::ofstream(in, std::ios::binary) << packed;
        std::string command = std::string("python3 -c \"") + c.python + "\" <" + in + " >" + out;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream back(out, std::ios::binary);
        // Compared as a bool, so that a mismatch does not print hundreds of kilobytes.
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(back), {}) == *original);
      }
      ours.uncompress(c.algorithm);
      EXPECT_TRUE(ours.toString() == *original);
    }
    // A cut or damaged stream is an error and leaves the bytes as they were.
    ByteArray packed = arrayOf(text);
    packed.compress(c.algorithm);
    // Half a stream begins like a good one, so the error has to come from its missing end.
    std::string cut = packed.toString().substr(0, static_cast<std::size_t>(packed.get_length()) / 2);
    ByteArray damaged = arrayOf(cut);
    EXPECT_NE(qntest::errorOf([&] { damaged.uncompress(c.algorithm); }), "(no error)");
    EXPECT_EQ(damaged.toString(), cut);
    ByteArray other = arrayOf("not compressed at all, in any format");
    EXPECT_NE(qntest::errorOf([&] { other.uncompress(c.algorithm); }), "(no error)");
  }
}

TEST(ByteArrayTest, ReachableByNameAsScriptsUseIt) {
  const rt::ClassInfo* cls = rt::Type::resolveClass("nme.utils.ByteArray");
  ASSERT_NE(cls, nullptr);
  rt::Dynamic b = rt::Type::createInstance(*cls, {});
  EXPECT_EQ(rt::Reflect::field(b, "length").asInt(), 0);
  EXPECT_EQ(rt::Reflect::field(b, "endian").asString(), "bigEndian");
  rt::Reflect::field(b, "writeUnsignedInt")(0xDEADBEEFu);
  rt::Reflect::setProperty(b, "position", 0);
  // 0xDEADBEEF is above 2147483647, the largest signed 32-bit value, so it is taken as a float and
  // not as an int.
  EXPECT_EQ(rt::Reflect::field(b, "readUnsignedInt")().asFloat(), 0xDEADBEEFu);

  rt::Reflect::field(b, "writeUTFBytes")(std::string(300, 'z'));
  rt::Dynamic zlib = rt::EnumInfo::byName("nme.utils.CompressionAlgorithm")->createByName("ZLIB");
  rt::Reflect::field(b, "compress")(zlib);
  rt::Reflect::field(b, "uncompress")();  // zlib when not given
  // The 4 bytes of the number and 300 letters come back.
  EXPECT_EQ(rt::Reflect::field(b, "length").asInt(), 304);

  const rt::ClassInfo* endian = rt::Type::resolveClass("nme.utils.Endian");
  ASSERT_NE(endian, nullptr);
  EXPECT_EQ(rt::Reflect::field(endian->value(), "LITTLE_ENDIAN").asString(), "littleEndian");
}

TEST(ByteArrayTest, FromBytesTakesAPlainBuffer) {
  auto plain = rt::Bytes::ofString("xyz");
  auto b = ByteArray::fromBytes(plain);
  EXPECT_EQ(b->toString(), "xyz");
  // Unlike a buffer filled by writing, this one starts at position 0, ready to read.
  EXPECT_EQ(b->get_position(), 0);
  EXPECT_EQ(ByteArray::fromBytes(nullptr), nullptr);
  // A byte array is a plain buffer too.
  EXPECT_NE(rt::Dynamic(b).as<rt::Bytes>(), nullptr);
}

// A worker's compress and uncompress of its own bytes run without the turn:
// another thread's calls go on meanwhile (in the turn they stood still for
// the whole call), and the bytes come back whole.
TEST(ByteArrayTest, CompressingLetsOtherThreadsCallsGoOn) {
  auto b = std::make_shared<ByteArray>();
  std::string piece;
  for (int i = 0; i < 12000; ++i) piece += "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\n";
  while (b->get_length() < (80 << 20)) b->writeUTFBytes(piece);
  // A copy of at least 80 MiB, since both steps below work on the buffer in place.
  const std::vector<std::uint8_t> original = b->data;
  rt::Dynamic value(b);
  for (const char* step : {"compress", "uncompress"}) {
    qntest::TurnStall stall = qntest::measureTurnStall([&] { return rt::Reflect::field(value, step)(); });
    // The limit is relative to the work, so it does not depend on the machine's speed: for 400 ms
    // of work the other thread may wait less than 200 ms.
    EXPECT_LT(stall.longest, stall.work / 2)
        << step << ": the other thread stood still " << stall.longest.count() << " ms of " << stall.work.count();
  }
  EXPECT_TRUE(b->data == original);
  EXPECT_EQ(b->get_position(), 0);
  // A long growth makes its memory without the turn too, and keeps the bytes.
  qntest::TurnStall grown = qntest::measureTurnStall([&] { return rt::Reflect::setProperty(value, "length", 600 << 20); });
  EXPECT_LT(grown.longest, grown.work / 2) << grown.longest.count() << " ms of " << grown.work.count();
  EXPECT_EQ(b->get_length(), 600 << 20);
  EXPECT_TRUE(std::equal(original.begin(), original.end(), b->data.begin()));
  EXPECT_EQ(b->data.back(), 0);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Leaves the process `room` bytes of address space more than it takes.
void leaveRoom(std::size_t room) {
  // The first number in statm is the total size of the address space, counted in pages.
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t limit = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + room;
  // Lowering the hard limit as well means an ordinary process cannot raise it again, so this
  // belongs in a child process that ends afterwards.
  const rlimit r{limit, limit};
  ::setrlimit(RLIMIT_AS, &r);
}

// A length the memory cannot hold is refused with what it asked for; the
// buffer stays as it was.
TEST(ByteArrayTest, ALengthMemoryCannotHoldSaysSo) {
  // This style runs the binary afresh for the child instead of continuing from a fork of a process
  // that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto b = std::make_shared<ByteArray>();
        b->writeUTFBytes("kept");
        leaveRoom(std::size_t(512) << 20);
        std::string said;
        try {
          // Asks for just under 2 GiB where only 512 MiB of address space are left.
          rt::Reflect::setProperty(rt::Dynamic(b), "length", 2147483647);
        } catch (const std::exception& e) {
          said = rt::errorValue(e).toString();
        }
        std::fprintf(stderr, "said: %s\n", said.c_str());
        std::exit(said == "Out of memory (2147483647 bytes asked for)" && b->toString() == "kept" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "said: Out of memory \\(2147483647 bytes asked for\\)");
}
#endif

}  // namespace
