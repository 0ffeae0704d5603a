#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "rt/Dynamic.h"

namespace sys::io {

enum class FileSeek { SeekBegin, SeekCur, SeekEnd };

// The open C stream shared by FileInput and FileOutput: position, closing,
// and errors that name the file.
class FileHandle {
 public:
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  void seek(std::int64_t pos, FileSeek mode);
  std::int64_t tell();
  const std::string& path() const { return path_; }

 protected:
  // Opens path with an fopen mode; directories are refused.
  FileHandle(std::string path, const char* mode);
  // Wraps a stream the handle does not own (standard output and error).
  FileHandle(std::FILE* borrowed, std::string name);
  ~FileHandle();

  std::FILE* file();  // raises when closed
  void closeHandle();
  [[noreturn]] void fail(const char* action, int err) const;

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  bool owned_ = true;
};

}  // namespace sys::io

namespace rt {
class EnumInfo;
}

namespace sys::io {

// The seek origins as scripts name them: SeekBegin, SeekCur, SeekEnd.
const rt::EnumInfo& fileSeekEnum();
// The origin an enum value of fileSeekEnum() names; SeekBegin for any other value.
FileSeek fileSeekOf(const rt::Dynamic& value);

}  // namespace sys::io
