#include "sys/io/File.h"

#include <sys/stat.h>

#include "sys/io/IoError.h"

namespace sys::io {

namespace {

void saveAll(const std::string& path, std::span<const std::uint8_t> data) {
  FileOutput out(path, FileOutput::Mode::Write);
  out.write(data);
  out.close();
}

}  // namespace

std::string File::getContent(const std::string& path) {
  Bytes bytes = getBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

Bytes File::getBytes(const std::string& path) {
  FileInput in(path);
  return in.readAll();
}

void File::saveContent(const std::string& path, const std::string& content) {
  saveAll(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

void File::saveBytes(const std::string& path, const Bytes& bytes) { saveAll(path, bytes); }

void File::copy(const std::string& srcPath, const std::string& dstPath) {
  FileInput in(srcPath);
  // Opening the destination empties it: when it is the source, that would lose the file.
  struct stat src {}, dst {};
  if (::stat(srcPath.c_str(), &src) == 0 && ::stat(dstPath.c_str(), &dst) == 0 && src.st_dev == dst.st_dev &&
      src.st_ino == dst.st_ino)
    throw IoError(IoErrorKind::Custom, "Can't copy " + srcPath + " onto itself");
  FileOutput out(dstPath, FileOutput::Mode::Write);
  Bytes chunk(65536);
  try {
    for (;;) {
      int n = in.readBytes(chunk, 0, static_cast<int>(chunk.size()));
      out.writeFullBytes(chunk, 0, n);
    }
  } catch (const Eof&) {
  }
  out.close();
}

std::shared_ptr<FileInput> File::read(const std::string& path, bool) { return std::make_shared<FileInput>(path); }

std::shared_ptr<FileOutput> File::write(const std::string& path, bool) {
  return std::make_shared<FileOutput>(path, FileOutput::Mode::Write);
}

std::shared_ptr<FileOutput> File::append(const std::string& path, bool) {
  return std::make_shared<FileOutput>(path, FileOutput::Mode::Append);
}

}  // namespace sys::io
