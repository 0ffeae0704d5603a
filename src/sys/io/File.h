#pragma once

#include <memory>
#include <string>

#include "sys/io/FileInput.h"
#include "sys/io/FileOutput.h"

namespace rt {
class ClassInfo;
}

namespace sys::io {

// The class through which scripts reach File's operations as statics.
const rt::ClassInfo& fileClass();

// Whole-file helpers and the streams over files. Failures raise IoError
// naming the path and the OS reason.
class File {
 public:
  static std::string getContent(const std::string& path);
  static Bytes getBytes(const std::string& path);
  static void saveContent(const std::string& path, const std::string& content);
  static void saveBytes(const std::string& path, const Bytes& bytes);
  static void copy(const std::string& srcPath, const std::string& dstPath);

  // Files are always opened as bytes; the flag is kept for callers that pass it.
  static std::shared_ptr<FileInput> read(const std::string& path, bool binary = true);
  static std::shared_ptr<FileOutput> write(const std::string& path, bool binary = true);
  static std::shared_ptr<FileOutput> append(const std::string& path, bool binary = true);
};

}  // namespace sys::io
