#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace sys::io {

// A byte sink. Subclasses supply writeByte and writeBytes.
class Output {
 public:
  virtual ~Output() = default;

  virtual void writeByte(int c) = 0;
  // Writes up to len bytes of buf from pos and returns how many were taken.
  // A range outside buf raises OutsideBounds.
  virtual int writeBytes(std::span<const std::uint8_t> buf, int pos, int len) = 0;
  virtual void flush() {}
  virtual void close() {}

  // Writes all len bytes or raises.
  void writeFullBytes(std::span<const std::uint8_t> buf, int pos, int len);
  void write(std::span<const std::uint8_t> bytes);
  // Writes bytes that the caller holds alone and needs no more (a result
  // made without the turn): an output that keeps what it is given may keep
  // the block as it is.
  virtual void writeOwn(std::vector<std::uint8_t> bytes) { write(bytes); }
  void writeString(std::string_view text);

  // Whether a write may wait on the outside world (a socket's peer), and so
  // let go of the turn meanwhile (rt::Turn).
  virtual bool waits() const { return false; }
};

}  // namespace sys::io
