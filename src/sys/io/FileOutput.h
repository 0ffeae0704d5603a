#pragma once

#include "rt/Object.h"
#include "sys/io/FileHandle.h"
#include "sys/io/Output.h"

namespace sys::io {

class FileOutput : public rt::Object, public Output, public FileHandle {
  QN_OBJECT(FileOutput)

 public:
  enum class Mode { Write, Append };
  FileOutput(std::string path, Mode mode);
  // Standard output or error: flushed, never closed.
  FileOutput(std::FILE* borrowed, std::string name);
  ~FileOutput() override;

  void writeByte(int c) override;
  int writeBytes(std::span<const std::uint8_t> buf, int pos, int len) override;
  void flush() override;
  void close() override;
  bool waits() const override { return waitsOnOthers(); }
};

}  // namespace sys::io
