#include "sys/io/BytesOutput.h"

#include "rt/Bind.h"
#include "rt/OwnWork.h"
#include "sys/io/IoError.h"
#include "sys/io/StreamBinding.h"

namespace sys::io {

void BytesOutput::writeByte(int c) { data_.push_back(static_cast<std::uint8_t>(c)); }

int BytesOutput::writeBytes(std::span<const std::uint8_t> buf, int pos, int len) {
  checkBounds(buf.size(), pos, len);
  data_.insert(data_.end(), buf.begin() + pos, buf.begin() + pos + len);
  return len;
}

std::shared_ptr<rt::Bytes> BytesOutput::getBytes() const {
  return std::make_shared<rt::Bytes>(rt::ownCopy<std::vector<std::uint8_t>>(data_, 0, data_.size()));
}

void BytesOutput::writeOwn(std::vector<std::uint8_t> bytes) {
  if (!data_.empty()) {
    write(bytes);
    return;
  }
  data_.swap(bytes);
}

QN_REGISTER_CLASS(BytesOutput, "sys.io.BytesOutput", rt::Object) {
  c.ctor<>();
  describeOutput(c);
  c.method("getBytes", &BytesOutput::getBytes);
  c.prop("length", &BytesOutput::get_length);
}

}  // namespace sys::io
