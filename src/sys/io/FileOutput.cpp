#include "sys/io/FileOutput.h"

#include <cerrno>

#include "sys/io/IoError.h"

namespace sys::io {

FileOutput::FileOutput(std::string path, Mode mode)
    : FileHandle(std::move(path), mode == Mode::Append ? "ab" : "wb") {}

FileOutput::FileOutput(std::FILE* borrowed, std::string name) : FileHandle(borrowed, std::move(name)) {}

FileOutput::~FileOutput() {
  try {
    closeHandle();
  } catch (...) {
    // A destructor cannot report; callers that care call close().
  }
}

void FileOutput::writeByte(int c) {
  if (waitsOnOthers()) {
    std::uint8_t b = static_cast<std::uint8_t>(c);
    writeWaiting(&b, 1);
    return;
  }
  if (std::fputc(c & 0xFF, file()) == EOF) fail("Can't write", errno);
}

int FileOutput::writeBytes(std::span<const std::uint8_t> buf, int pos, int len) {
  checkBounds(buf.size(), pos, len);
  std::FILE* f = file();
  if (len == 0) return 0;
  if (waitsOnOthers()) return writeWaiting(buf.data() + pos, len);
  std::size_t n = std::fwrite(buf.data() + pos, 1, static_cast<std::size_t>(len), f);
  if (n == 0) fail("Can't write", errno);
  return static_cast<int>(n);
}

void FileOutput::flush() {
  if (waitsOnOthers()) return;  // written as it goes
  if (std::fflush(file()) != 0) fail("Can't write", errno);
}

void FileOutput::close() { closeHandle(); }

}  // namespace sys::io

#include "rt/Bind.h"
#include "sys/io/StreamBinding.h"

namespace sys::io {

QN_REGISTER_CLASS(FileOutput, "sys.io.FileOutput", rt::Object) {
  describeOutput(c);
  c.methodFn("seek", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<FileOutput*>(o)->seek(rt::argAt<double>(a, 0), fileSeekOf(rt::arg(a, 1)));
    return rt::Dynamic();
  });
  c.methodFn("tell", 0, [](rt::Object* o, rt::DynamicArgs) { return rt::Dynamic(double(static_cast<FileOutput*>(o)->tell())); });
}

}  // namespace sys::io
