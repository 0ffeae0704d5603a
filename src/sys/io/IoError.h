#pragma once

#include <cstddef>
#include <string>

#include "rt/Error.h"

namespace sys::io {

// The kinds a stream can fail with besides the end of its data. Callers that
// drop a connection on any stream failure test for these rather than texts.
enum class IoErrorKind { Blocked, Overflow, OutsideBounds, Custom };

// The end of a stream. Its text is "Eof".
class Eof : public rt::Error {
 public:
  Eof();
};

class IoError : public rt::Error {
 public:
  IoError(IoErrorKind kind, std::string message);

  IoErrorKind kind() const { return kind_; }

  static IoError blocked();
  static IoError overflow();
  static IoError outsideBounds();
  // "<what>: <the OS reason for err>", e.g. "Can't open /a/b: No such file or directory".
  static IoError os(const std::string& what, int err);

 private:
  IoErrorKind kind_;
};

// Raises OutsideBounds unless [pos, pos + len) lies within a buffer of size bytes.
void checkBounds(std::size_t size, int pos, int len);

}  // namespace sys::io
