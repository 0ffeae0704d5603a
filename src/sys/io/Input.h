#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sys::io {

using Bytes = std::vector<std::uint8_t>;

// A byte source. Subclasses supply readByte and readBytes; every read past
// the end of the data raises Eof.
class Input {
 public:
  virtual ~Input() = default;

  // The next byte (0..255).
  virtual int readByte() = 0;
  // Reads up to len bytes into buf at pos and returns how many arrived (at
  // least 1 when len > 0). A range outside buf raises OutsideBounds.
  virtual int readBytes(std::span<std::uint8_t> buf, int pos, int len) = 0;
  virtual void close() {}

  // Reads exactly len bytes into buf at pos, or raises Eof.
  void readFullBytes(std::span<std::uint8_t> buf, int pos, int len);
  // Everything up to the end of the stream.
  virtual Bytes readAll(int bufferSize = 16384);
  // Exactly len bytes as text, or Eof.
  std::string readString(int len);
  // One line without its "\n" or "\r\n". Eof only when nothing at all is left;
  // a last line without an end is returned as it is.
  virtual std::string readLine();

  // Whether a read may wait on the outside world (a socket's peer), and so
  // let go of the turn meanwhile (rt::Turn).
  virtual bool waits() const { return false; }
};

}  // namespace sys::io
