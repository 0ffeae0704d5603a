#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "sys/FileSystem.h"
#include "sys/Sys.h"
#include "sys/io/File.h"
#include "sys/io/IoError.h"

using sys::FileSystem;
using sys::io::Bytes;
using sys::io::Eof;
using sys::io::File;
using sys::io::FileSeek;

namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qn-sys-file-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

template <class F>
std::string errorOf(F f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST_F(FileTest, RoundTripsTextAndBinary) {
  std::string text = "line one\r\nline two\nno end";
  File::saveContent(path("a.txt"), text);
  EXPECT_EQ(File::getContent(path("a.txt")), text);

  Bytes bytes;
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
  bytes[10] = 0;
  File::saveBytes(path("b.bin"), bytes);
  EXPECT_EQ(File::getBytes(path("b.bin")), bytes);
  File::copy(path("b.bin"), path("c.bin"));
  EXPECT_EQ(File::getBytes(path("c.bin")), bytes);

  auto out = File::append(path("a.txt"));
  out->writeString("\nmore");
  out->writeByte('!');
  out->close();
  EXPECT_EQ(File::getContent(path("a.txt")), text + "\nmore!");
}

TEST_F(FileTest, StreamsReadLinesBytesAndRaiseEof) {
  File::saveContent(path("s.txt"), "ab\r\ncd\n\nlast");
  auto in = File::read(path("s.txt"));
  EXPECT_EQ(in->readLine(), "ab");
  EXPECT_EQ(in->readLine(), "cd");
  EXPECT_EQ(in->readLine(), "");
  EXPECT_EQ(in->readLine(), "last");
  EXPECT_TRUE(in->eof());
  try {
    in->readLine();
    FAIL() << "no Eof";
  } catch (const Eof& e) {
    EXPECT_STREQ(e.what(), "Eof");
  }
  EXPECT_THROW(in->readByte(), Eof);

  in->seek(1, FileSeek::SeekBegin);
  EXPECT_EQ(in->tell(), 1);
  EXPECT_EQ(in->readByte(), 'b');
  in->seek(-4, FileSeek::SeekEnd);
  EXPECT_EQ(in->readString(4), "last");
  in->seek(-2, FileSeek::SeekCur);
  Bytes buf(8, '.');
  EXPECT_EQ(in->readBytes(buf, 3, 5), 2);
  EXPECT_EQ(std::string(buf.begin(), buf.end()), "...st...");
  EXPECT_THROW(in->readBytes(buf, 0, 1), Eof);
  EXPECT_THROW(in->readBytes(buf, 6, 3), sys::io::IoError) << "range past the buffer";

  in->seek(0, FileSeek::SeekBegin);
  EXPECT_THROW(in->readString(100), Eof) << "fewer bytes than asked";
  in->seek(0, FileSeek::SeekBegin);
  Bytes all = in->readAll();
  EXPECT_EQ(all.size(), 12u);
  in->close();
  EXPECT_THROW(in->readByte(), sys::io::IoError);
}

TEST_F(FileTest, CopyOntoItselfKeepsTheFile) {
  File::saveContent(path("keep.txt"), "precious");
  std::filesystem::create_symlink(path("keep.txt"), path("link.txt"));
  for (const char* target : {"keep.txt", "link.txt"}) {
    EXPECT_NE(errorOf([&] { File::copy(path("keep.txt"), path(target)); }).find("itself"), std::string::npos) << target;
    EXPECT_EQ(File::getContent(path("keep.txt")), "precious") << target;
  }
}

TEST_F(FileTest, ErrorsNameThePathAndTheReason) {
  std::string missing = path("missing/x.txt");
  EXPECT_EQ(errorOf([&] { File::getContent(missing); }), "Can't open " + missing + ": No such file or directory");
  EXPECT_EQ(errorOf([&] { File::saveContent(missing, "x"); }), "Can't open " + missing + ": No such file or directory");
  EXPECT_EQ(errorOf([&] { File::getContent(dir_.string()); }), "Can't open " + dir_.string() + ": Is a directory");
  EXPECT_NE(errorOf([&] { FileSystem::stat(missing); }).find("No such file or directory"), std::string::npos);
  EXPECT_NE(errorOf([&] { FileSystem::deleteFile(dir_.string()); }).find(dir_.string()), std::string::npos);
}

TEST_F(FileTest, StatGivesSizeAndTimes) {
  File::saveContent(path("s"), "12345");
  double before = sys::Sys::time();
  auto st = FileSystem::stat(path("s"));
  EXPECT_EQ(st.size, 5);
  EXPECT_GT(st.mtime, before - 3600);
  EXPECT_LE(st.mtime, before + 1);
  EXPECT_GT(st.atime, 0);
  EXPECT_GT(st.ctime, 0);
  EXPECT_TRUE(S_ISREG(st.mode));
}

TEST_F(FileTest, DirectoriesWithParentsListRenameDelete) {
  std::string deep = path("a/b/c");
  FileSystem::createDirectory(deep);
  FileSystem::createDirectory(deep);  // already there: fine
  EXPECT_TRUE(FileSystem::isDirectory(deep));
  File::saveContent(deep + "/f1", "1");
  File::saveContent(deep + "/f2", "2");
  FileSystem::createDirectory(deep + "/sub");

  auto names = FileSystem::readDirectory(deep);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"f1", "f2", "sub"}));

  EXPECT_THROW(FileSystem::createDirectory(deep + "/f1"), rt::Error) << "a file is in the way";
  EXPECT_THROW(FileSystem::deleteDirectory(deep), rt::Error) << "not empty";

  FileSystem::rename(deep + "/f1", deep + "/g1");
  EXPECT_FALSE(FileSystem::exists(deep + "/f1"));
  EXPECT_EQ(File::getContent(deep + "/g1"), "1");
  FileSystem::deleteFile(deep + "/g1");
  FileSystem::deleteFile(deep + "/f2");
  FileSystem::deleteDirectory(deep + "/sub");
  FileSystem::deleteDirectory(deep);
  EXPECT_FALSE(FileSystem::exists(deep));
  EXPECT_TRUE(FileSystem::readDirectory(path("a/b")).empty());
  EXPECT_THROW(FileSystem::readDirectory(deep), rt::Error);
}

TEST_F(FileTest, Paths) {
  std::string cwd = sys::Sys::getCwd();
  ASSERT_EQ(cwd.back(), '/');
  EXPECT_EQ(FileSystem::absolutePath("x/../y"), cwd + "x/../y");
  EXPECT_EQ(FileSystem::absolutePath("/abs"), "/abs");
  FileSystem::createDirectory(path("real"));
  File::saveContent(path("real/f"), "");
  std::filesystem::create_directory_symlink(path("real"), path("link"));
  EXPECT_EQ(FileSystem::fullPath(path("link/./f")), std::filesystem::canonical(path("real/f")).string());
  EXPECT_THROW(FileSystem::fullPath(path("nothing")), rt::Error);
  EXPECT_EQ(FileSystem::makeCompatiblePath("/a/b"), "/a/b");
}
