#pragma once

#include <memory>
#include <vector>

#include "rt/Bytes.h"
#include "rt/Object.h"
#include "sys/io/Output.h"

namespace sys::io {

// An output stream that collects what is written in memory.
class BytesOutput : public rt::Object, public Output {
  QN_OBJECT(BytesOutput)
 public:
  void writeByte(int c) override;
  int writeBytes(std::span<const std::uint8_t> buf, int pos, int len) override;
  // Into an output that holds nothing yet, the block itself.
  void writeOwn(std::vector<std::uint8_t> bytes) override;

  int get_length() const { return static_cast<int>(data_.size()); }
  // A copy of what was written so far (a long one made as rt::ownCopy makes it).
  std::shared_ptr<rt::Bytes> getBytes() const;
  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

}  // namespace sys::io
