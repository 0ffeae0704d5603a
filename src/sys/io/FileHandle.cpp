#include "sys/io/FileHandle.h"

#include "rt/Enum.h"

#include <cerrno>
#include <sys/stat.h>

#include "sys/io/IoError.h"

namespace sys::io {

FileHandle::FileHandle(std::string path, const char* mode) : path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), mode);
  if (!file_) fail("Can't open", errno);
  struct stat st {};
  if (fstat(fileno(file_), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(file_);
    file_ = nullptr;
    fail("Can't open", EISDIR);
  }
}

FileHandle::FileHandle(std::FILE* borrowed, std::string name)
    : file_(borrowed), path_(std::move(name)), owned_(false) {}

FileHandle::~FileHandle() {
  if (file_ && owned_) std::fclose(file_);
}

std::FILE* FileHandle::file() {
  if (!file_) throw IoError(IoErrorKind::Custom, "File closed: " + path_);
  return file_;
}

void FileHandle::fail(const char* action, int err) const {
  throw IoError::os(std::string(action) + " " + path_, err);
}

void FileHandle::seek(std::int64_t pos, FileSeek mode) {
  int whence = mode == FileSeek::SeekBegin ? SEEK_SET : mode == FileSeek::SeekCur ? SEEK_CUR : SEEK_END;
  if (fseeko(file(), static_cast<off_t>(pos), whence) != 0) fail("Can't seek in", errno);
}

std::int64_t FileHandle::tell() {
  off_t pos = ftello(file());
  if (pos < 0) fail("Can't tell the position in", errno);
  return pos;
}

void FileHandle::closeHandle() {
  if (!file_) return;
  std::FILE* f = file_;
  file_ = nullptr;
  if (!owned_) {
    std::fflush(f);
    return;
  }
  if (std::fclose(f) != 0) fail("Can't close", errno);
}

}  // namespace sys::io

namespace sys::io {

const rt::EnumInfo& fileSeekEnum() {
  static const rt::EnumInfo info("sys.io.FileSeek", {{"SeekBegin", 0}, {"SeekCur", 0}, {"SeekEnd", 0}});
  return info;
}

FileSeek fileSeekOf(const rt::Dynamic& value) {
  if (!value.isEnum()) return FileSeek::SeekBegin;
  auto e = std::static_pointer_cast<rt::EnumValue>(value.asObject());
  if (&e->enumInfo() != &fileSeekEnum()) return FileSeek::SeekBegin;
  return static_cast<FileSeek>(e->index());
}

// Known by name from the start.
static const rt::EnumInfo& fileSeekRegistered = fileSeekEnum();

}  // namespace sys::io
