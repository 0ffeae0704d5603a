#pragma once

#include <string>

namespace view {

// A new file beside a target, so that the target appears only once it is
// whole: made empty under a hidden name of its own in the target's folder
// ("." + the target's name + "." + six letters and digits) and locked for
// as long as this object holds it. The lock tells a live writer's file from
// one that a killed process left; making a new one removes those left for
// the same target. A file not put in the target's place by the time the
// object goes (the write failed) is removed.
class TemporaryFile {
 public:
  // Fails with "Can't create <target>: <cause>".
  explicit TemporaryFile(const std::string& target);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& path() const { return path_; }

  // Puts the file in the target's place, over any file there.
  void replaceTarget();
  // Puts the file in the target's place unless a file is there already:
  // false then, and the file stays temporary.
  bool moveToTarget();

 private:
  std::string target_, path_;
  int fd_ = -1;
  bool moved_ = false;
};

}  // namespace view
