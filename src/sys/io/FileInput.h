#pragma once

#include "rt/Object.h"
#include "sys/io/FileHandle.h"
#include "sys/io/Input.h"

namespace sys::io {

class FileInput : public rt::Object, public Input, public FileHandle {
  QN_OBJECT(FileInput)

 public:
  explicit FileInput(std::string path);

  int readByte() override;
  int readBytes(std::span<std::uint8_t> buf, int pos, int len) override;
  // One buffered scan per line instead of a call per byte.
  std::string readLine() override;
  void close() override { closeHandle(); }
  // True once a read has met the end of the file.
  bool eof();
  bool waits() const override { return waitsOnOthers(); }

 private:
  // For a file that may wait (see FileHandle): what a line read took past
  // its line, and whether a read met the end.
  std::string ahead_;
  bool ended_ = false;
  int readAhead(std::uint8_t* buf, int len);
  std::string readLineWaiting();
};

}  // namespace sys::io
