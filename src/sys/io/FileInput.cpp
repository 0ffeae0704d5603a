#include "sys/io/FileInput.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdio.h>

#include "sys/io/IoError.h"

namespace sys::io {

FileInput::FileInput(std::string path) : FileHandle(std::move(path), "rb") {}

int FileInput::readAhead(std::uint8_t* buf, int len) {
  if (!ahead_.empty()) {
    const std::size_t n = std::min(ahead_.size(), static_cast<std::size_t>(len));
    std::memcpy(buf, ahead_.data(), n);
    ahead_.erase(0, n);
    return static_cast<int>(n);
  }
  try {
    return readWaiting(buf, len);
  } catch (const Eof&) {
    ended_ = true;
    throw;
  }
}

std::string FileInput::readLineWaiting() {
  std::string line;
  for (;;) {
    const std::size_t end = ahead_.find('\n');
    if (end != std::string::npos) {
      line.append(ahead_, 0, end);
      ahead_.erase(0, end + 1);
      break;
    }
    line += ahead_;
    ahead_.clear();
    char chunk[16 << 10];
    try {
      int n = readAhead(reinterpret_cast<std::uint8_t*>(chunk), static_cast<int>(sizeof chunk));
      ahead_.assign(chunk, static_cast<std::size_t>(n));
    } catch (const Eof&) {
      if (line.empty()) throw;
      return line;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int FileInput::readByte() {
  if (waitsOnOthers()) {
    std::uint8_t c = 0;
    readAhead(&c, 1);
    return c;
  }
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
  if (waitsOnOthers()) return readAhead(buf.data() + pos, len);
  std::size_t n = std::fread(buf.data() + pos, 1, static_cast<std::size_t>(len), f);
  if (n == 0) {
    if (std::ferror(f)) fail("Can't read", errno);
    throw Eof();
  }
  return static_cast<int>(n);
}

std::string FileInput::readLine() {
  if (waitsOnOthers()) return readLineWaiting();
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

bool FileInput::eof() { return waitsOnOthers() ? ended_ : std::feof(file()) != 0; }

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
