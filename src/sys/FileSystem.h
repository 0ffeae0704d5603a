#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rt {
class ClassInfo;
}

namespace sys {

// The class through which scripts reach the operations below as statics.
const rt::ClassInfo& fileSystemClass();

// Times are seconds since 1970-01-01 UTC, with fractions.
struct FileStat {
  int gid = 0;
  int uid = 0;
  double atime = 0;
  double mtime = 0;
  double ctime = 0;
  std::int64_t size = 0;
  int dev = 0;
  std::int64_t ino = 0;
  int nlink = 0;
  int rdev = 0;
  int mode = 0;
};

// Failures raise rt::Error naming the path and the OS reason.
class FileSystem {
 public:
  static bool exists(const std::string& path);
  static void rename(const std::string& path, const std::string& newPath);
  static FileStat stat(const std::string& path);
  // The canonical path: absolute, symbolic links resolved; the path must exist.
  static std::string fullPath(const std::string& relPath);
  // The path made absolute against the working directory, nothing resolved.
  static std::string absolutePath(const std::string& relPath);
  static bool isDirectory(const std::string& path);
  // Creates the directory and every missing parent; an existing directory is fine.
  static void createDirectory(const std::string& path);
  static void deleteFile(const std::string& path);
  // Only an empty directory.
  static void deleteDirectory(const std::string& path);
  // Entry names in the order the OS gives them, without "." and "..".
  static std::vector<std::string> readDirectory(const std::string& path);
  static std::string makeCompatiblePath(const std::string& path);
};

}  // namespace sys
