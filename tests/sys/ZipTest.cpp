#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "rt/Array.h"
#include "rt/Bytes.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "support/TestUtil.h"
#include "support/TurnStall.h"
#include "sys/io/BytesInput.h"
#include "sys/io/BytesOutput.h"
#include "sys/zip/Zip.h"

namespace {

using sys::zip::Entry;
using sys::zip::Reader;
using sys::zip::Writer;
using sys::zip::Compress;
using sys::zip::Uncompress;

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

Entry stored(const std::string& name, const std::string& text) {
  Entry e;
  e.fileName = name;
  e.data = bytes(text);
  e.fileSize = static_cast<std::int64_t>(text.size());
  e.crc32 = sys::zip::crc32Of(e.data);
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

namespace fs = std::filesystem;

// What a command prints on standard output; the test fails when it fails.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  int status = ::pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << out;
  return out;
}

void writeBytes(const fs::path& p, const std::vector<std::uint8_t>& data) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

std::vector<std::uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> namesOf(const std::vector<std::uint8_t>& archive) {
  std::set<std::string> names;
  for (const Entry& e : Reader::parse(archive)) names.insert(e.fileName);
  return names;
}

// Python's zipfile, as Debian installs it.
const char* const PYTHON = "/usr/bin/python3";

// Names outside ASCII, in folders, and a folder of its own.
const std::vector<std::string> NAMES = {"plain.txt", "\u00e9.txt", "Gr\u00fc\u00dfe/\u65e5\u672c\u8a9e.txt",
                                        "Gr\u00fc\u00dfe/", "caf\u00e9 \u2014 menu.txt"};

// What we write, Debian's unzip extracts under the same names with the
// modes of Unix files and folders, and Python's zipfile reads the same way.
TEST(Zip, NamesOutsideAsciiReachOtherToolsWhole) {
  qntest::TempDir tmp("zip");
  std::vector<Entry> entries;
  for (const std::string& name : NAMES) entries.push_back(stored(name, name.back() == '/' ? "" : "text of " + name));
  writeBytes(tmp.dir() / "ours.zip", Writer::archive(entries));

  run("unzip -q " + tmp.path("ours.zip") + " -d " + tmp.path("out"));
  for (const std::string& name : NAMES) {
    SCOPED_TRACE(name);
    fs::path p = tmp.dir() / "out" / name;
    ASSERT_TRUE(fs::exists(p));
    if (name.back() == '/') {
      EXPECT_TRUE(fs::is_directory(p));
      EXPECT_EQ(fs::status(p).permissions(), fs::perms(0755));
    } else {
      EXPECT_EQ(readBytes(p), bytes("text of " + name));
      EXPECT_EQ(fs::status(p).permissions(), fs::perms(0644));
    }
  }

  // name, the system it was made on, its mode and whether it is marked UTF-8
  std::string listing = run(std::string(PYTHON) + " -c \"import sys, zipfile\n"
                            "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                            "  sys.stdout.buffer.write(('%s|%d|%o|%d\\n' % (i.filename, i.create_system,"
                            " i.external_attr >> 16, i.flag_bits >> 11 & 1)).encode())\" " +
                            tmp.path("ours.zip"));
  std::string expected;
  for (const std::string& name : NAMES) {
    bool ascii = name == "plain.txt";
    expected += name + "|3|" + (name.back() == '/' ? "40755" : "100644") + "|" + (ascii ? "0" : "1") + "\n";
  }
  EXPECT_EQ(listing, expected);
}

// What Debian's zip and Python's zipfile write we read under the names they
// were given; a name from a DOS maker without the UTF-8 mark is code page
// 437, as Python reads it too.
TEST(Zip, NamesOutsideAsciiFromOtherToolsReadWhole) {
  qntest::TempDir tmp("zip");
  std::set<std::string> expected;
  for (const std::string& name : NAMES) {
    fs::path p = tmp.dir() / "in" / name;
    if (name.back() == '/') {
      fs::create_directories(p);
    } else {
      fs::create_directories(p.parent_path());
      std::ofstream(p) << "x";
    }
    expected.insert(name);
  }
  run("cd " + tmp.path("in") + " && zip -q -r ../zip.zip .");
  EXPECT_EQ(namesOf(readBytes(tmp.dir() / "zip.zip")), expected);

  std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
  for (const std::string& name : NAMES) script += "z.writestr('" + name + "', 'x')\n";
  script += "z.close()\n";
  std::ofstream(tmp.dir() / "write.py") << script;
  run(std::string(PYTHON) + " " + tmp.path("write.py") + " " + tmp.path("python.zip"));
  EXPECT_EQ(namesOf(readBytes(tmp.dir() / "python.zip")), expected);

  // Our own archive, as a DOS maker would have written it: unmarked.
  std::vector<std::uint8_t> dos = Writer::archive({stored("\u00e9\u00fc.txt", "x")});
  const std::size_t central = dos.size() - 22 - 46 - 8;  // the name takes 8 bytes
  ASSERT_EQ(dos[central], 0x50);
  dos[7] &= ~0x08;                // the local header's flags
  dos[central + 4 + 1] = 0;       // made on MS-DOS
  dos[central + 8 + 1] &= ~0x08;  // the directory's flags
  writeBytes(tmp.dir() / "dos.zip", dos);
  std::string python = run(std::string(PYTHON) + " -c \"import sys, zipfile\n"
                           "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).namelist()[0].encode())\" " +
                           tmp.path("dos.zip"));
  EXPECT_EQ(namesOf(dos), std::set<std::string>{python});
  EXPECT_EQ(python, "\u251c\u2310\u251c\u255d.txt");
}

// Writing and reading an archive of a script's members (their checksums,
// the archive's bytes, the members found in it) and the zlib streams of
// whole buffers run without the turn, on copies the call took: another
// thread's calls go on meanwhile, and the archive reads back whole.
TEST(Zip, WritingAndReadingLetOtherThreadsCallsGoOn) {
  std::string text;
  for (int i = 0; text.size() < (24u << 20); ++i) text += "line " + std::to_string(i) + ": the quick brown fox jumps\n";
  auto members = std::make_shared<rt::Array>();
  for (int i = 0; i < 8; ++i)
    members->push(rt::makeRecord({{"fileName", "member" + std::to_string(i) + ".txt"},
                                  {"data", rt::Dynamic::fromObject(rt::Bytes::ofString(text))}}));
  auto out = std::make_shared<sys::io::BytesOutput>();
  const std::vector<rt::Dynamic> into{rt::Dynamic(out)};
  rt::Dynamic writer = rt::Type::createInstance(Writer::staticClass(), into);
  qntest::TurnStall written =
      qntest::measureTurnStall([&] { return rt::Reflect::field(writer, "write")(rt::Dynamic::fromObject(members)); });
  EXPECT_LT(written.longest, written.work / 2) << written.longest.count() << " ms of " << written.work.count();

  rt::Dynamic archive = rt::Dynamic::fromObject(out->getBytes());
  rt::Dynamic readZip = rt::Reflect::field(Reader::staticClass().value(), "readZip");
  rt::Dynamic entries;
  qntest::TurnStall read = qntest::measureTurnStall([&] {
    entries = readZip(rt::Dynamic::fromObject(std::make_shared<sys::io::BytesInput>(archive.as<rt::Bytes>())));
    return 0;
  });
  EXPECT_LT(read.longest, read.work / 2) << read.longest.count() << " ms of " << read.work.count();
  ASSERT_TRUE(entries.isArray());
  ASSERT_EQ(entries.asArray()->length(), 8u);
  rt::Dynamic unzip = rt::Reflect::field(Reader::staticClass().value(), "unzip");
  EXPECT_EQ(unzip(entries.asArray()->get(7)).as<rt::Bytes>()->toString(), text);

  rt::Dynamic big = rt::Dynamic::fromObject(rt::Bytes::ofString(text + text + text + text));
  rt::Dynamic compressed;
  qntest::TurnStall compressing = qntest::measureTurnStall(
      [&] { return compressed = rt::Reflect::field(Compress::staticClass().value(), "run")(big); });
  EXPECT_LT(compressing.longest, compressing.work / 2)
      << compressing.longest.count() << " ms of " << compressing.work.count();
  qntest::TurnStall uncompressing = qntest::measureTurnStall(
      [&] { return rt::Reflect::field(Uncompress::staticClass().value(), "run")(compressed); });
  EXPECT_LT(uncompressing.longest, uncompressing.work / 2)
      << uncompressing.longest.count() << " ms of " << uncompressing.work.count();
}

}  // namespace
