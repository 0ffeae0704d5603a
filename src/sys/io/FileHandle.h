#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "rt/Dynamic.h"

namespace sys::io {

enum class FileSeek { SeekBegin, SeekCur, SeekEnd };

// The open C stream shared by FileInput and FileOutput: position, closing,
// and errors that name the file.
//
// A file that is not a regular one (a named pipe, a device) may keep a read
// or a write waiting on its other end: such a file is opened without
// waiting, and its reads and writes wait without the turn (rt::Turn), in
// slices that look for a close or an interruption.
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

  // Whether reads and writes may wait on the file's other end.
  bool waitsOnOthers() const { return waits_; }
  // One read or write of a file that may wait: at most len bytes, once the
  // descriptor is ready; Eof where a read finds the end.
  int readWaiting(std::uint8_t* buf, int len);
  int writeWaiting(const std::uint8_t* buf, int len);

 private:
  int waitFor(short events);  // the descriptor, once ready
  void release();             // a wait's end: the last one closes a stream closed meanwhile

  std::FILE* file_ = nullptr;
  std::string path_;
  bool owned_ = true;
  bool waits_ = false;
  std::mutex closing_;          // over parked_ and users_
  int users_ = 0;               // waits under way
  std::FILE* parked_ = nullptr;  // closed while a wait was under way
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
