#pragma once

#include <algorithm>
#include <memory>

#include "rt/Bytes.h"
#include "rt/Object.h"
#include "sys/io/Input.h"

namespace sys::io {

// An input stream over a byte buffer: from pos, len bytes (the rest of the
// buffer when len is negative). The buffer is shared, not copied, and a
// growable one may be cut or given a new block while the stream lives: each
// read and what the stream reports stay within the range as far as the
// buffer holds it at that moment.
class BytesInput : public rt::Object, public Input {
  QN_OBJECT(BytesInput)
 public:
  // A range outside the buffer raises OutsideBounds; a null buffer is the
  // null-reference error.
  BytesInput(std::shared_ptr<rt::Bytes> bytes, int pos = 0, int len = -1);

  int readByte() override;
  int readBytes(std::span<std::uint8_t> buf, int pos, int len) override;
  // The rest of the range at once; a long one is copied as rt::ownCopy does.
  Bytes readAll(int bufferSize = 16384) override;

  // The position counts from the start of the range.
  int get_position() const { return std::min(pos_, limit()) - start_; }
  int set_position(int p);
  int get_length() const { return limit() - start_; }

 private:
  // The end of what can be read now: the range's end, or the buffer's.
  int limit() const;

  std::shared_ptr<rt::Bytes> bytes_;
  int start_ = 0, pos_ = 0, end_ = 0;
};

}  // namespace sys::io
