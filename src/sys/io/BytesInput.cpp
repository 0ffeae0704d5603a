#include "sys/io/BytesInput.h"

#include <algorithm>
#include <cstring>

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/OwnWork.h"
#include "sys/io/IoError.h"
#include "sys/io/StreamBinding.h"

namespace sys::io {

BytesInput::BytesInput(std::shared_ptr<rt::Bytes> bytes, int pos, int len) : bytes_(std::move(bytes)) {
  if (!bytes_) rt::throwNullReference();
  int size = static_cast<int>(bytes_->length());
  if (len < 0) len = size - pos;
  if (pos < 0 || len < 0 || pos > size || len > size - pos) throw IoError::outsideBounds();
  start_ = pos_ = pos;
  end_ = pos + len;
}

int BytesInput::limit() const {
  std::size_t size = bytes_->data.size();
  int held = size < static_cast<std::size_t>(end_) ? static_cast<int>(size) : end_;
  return std::max(held, start_);
}

int BytesInput::readByte() {
  if (pos_ >= limit()) throw Eof();
  return bytes_->data[static_cast<std::size_t>(pos_++)];
}

int BytesInput::readBytes(std::span<std::uint8_t> buf, int pos, int len) {
  checkBounds(buf.size(), pos, len);
  if (len == 0) return 0;
  int end = limit();
  if (pos_ >= end) throw Eof();
  int n = std::min(len, end - pos_);
  // buf may lie in the very bytes read.
  std::memmove(buf.data() + pos, bytes_->data.data() + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return n;
}

Bytes BytesInput::readAll(int) {
  int from = pos_, end = limit();
  if (from >= end) return {};
  pos_ = end;
  return rt::ownCopy<Bytes>(bytes_->data, static_cast<std::size_t>(from), static_cast<std::size_t>(end - from));
}

int BytesInput::set_position(int p) {
  pos_ = start_ + std::clamp(p, 0, get_length());
  return get_position();
}

QN_REGISTER_CLASS(BytesInput, "sys.io.BytesInput", rt::Object) {
  // nil for pos and len: the start of the buffer and the rest of it.
  c.ctor<std::shared_ptr<rt::Bytes>, int, int>(rt::declared, rt::declared);
  describeInput(c);
  c.prop("position", &BytesInput::get_position, &BytesInput::set_position);
  c.prop("length", &BytesInput::get_length);
}

}  // namespace sys::io
