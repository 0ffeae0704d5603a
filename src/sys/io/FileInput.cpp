#include "sys/io/FileInput.h"

#include <cerrno>
#include <cstdlib>
#include <stdio.h>

#include "sys/io/IoError.h"

namespace sys::io {

FileInput::FileInput(std::string path) : FileHandle(std::move(path), "rb") {}

int FileInput::readByte() {
  std::FILE* f = file();
  int c = std::fgetc(f);
  if (c == EOF) {
    if (std::ferror(f)) fail("Can't read", errno);
    throw Eof();
  }
  return c;
}

int FileInput::readBytes(std::span<std::uint8_t> buf, int pos, int len) {
  checkBounds(buf.size(), pos, len);
  std::FILE* f = file();
  if (len == 0) return 0;
  std::size_t n = std::fread(buf.data() + pos, 1, static_cast<std::size_t>(len), f);
  if (n == 0) {
    if (std::ferror(f)) fail("Can't read", errno);
    throw Eof();
  }
  return static_cast<int>(n);
}

std::string FileInput::readLine() {
  std::FILE* f = file();
  char* buf = nullptr;
  std::size_t cap = 0;
  ssize_t n = getline(&buf, &cap, f);
  if (n < 0) {
    int err = errno;
    bool failed = std::ferror(f) != 0;
    std::free(buf);
    if (failed) fail("Can't read", err);
    throw Eof();
  }
  std::string line(buf, static_cast<std::size_t>(n));
  std::free(buf);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool FileInput::eof() { return std::feof(file()) != 0; }

}  // namespace sys::io

#include "rt/Bind.h"
#include "sys/io/StreamBinding.h"

namespace sys::io {

QN_REGISTER_CLASS(FileInput, "sys.io.FileInput", rt::Object) {
  describeInput(c);
  c.methodFn("seek", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<FileInput*>(o)->seek(rt::argAt<double>(a, 0), fileSeekOf(rt::arg(a, 1)));
    return rt::Dynamic();
  });
  c.methodFn("tell", 0, [](rt::Object* o, rt::DynamicArgs) { return rt::Dynamic(double(static_cast<FileInput*>(o)->tell())); });
  c.method("eof", &FileInput::eof);
}

}  // namespace sys::io
