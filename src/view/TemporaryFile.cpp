#include "view/TemporaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rt/Error.h"
#include "sys/FileSystem.h"

namespace view {

namespace {

void splitPath(const std::string& path, std::string& dir, std::string& base) {
  std::size_t slash = path.rfind('/');
  dir = slash == std::string::npos ? "." : path.substr(0, slash);
  base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether name is "." + base + "." and six characters of the kind mkstemp
// puts in their place.
bool isTemporaryName(const std::string& name, const std::string& base) {
  std::string prefix = "." + base + ".";
  if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c)) return false;
  }
  return true;
}

// Removes the temporaries for the same target that no live writer holds:
// what a killed or crashed one stranded, with the rollback journal a
// database left beside it.
void removeStrandedTemporaries(const std::string& dir, const std::string& base) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> stranded;
  while (dirent* entry = ::readdir(d)) {
    std::string name = entry->d_name;
    if (!isTemporaryName(name, base)) continue;
    std::string path = dir + "/" + name;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    if (regular && ::flock(fd, LOCK_EX | LOCK_NB) == 0) stranded.push_back(path);
    ::close(fd);
  }
  ::closedir(d);
  for (const auto& path : stranded) {
    ::unlink(path.c_str());
    ::unlink((path + "-journal").c_str());
  }
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& target) : target_(target) {
  std::string dir, base;
  splitPath(target, dir, base);
  removeStrandedTemporaries(dir, base);
  std::string pattern = dir + "/." + base + ".XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) throw rt::Error("Can't create " + target + ": " + std::strerror(errno));
  path_ = pattern;
  ::flock(fd_, LOCK_EX);
  // The finished file gets the permissions of any new file, not mkstemp's.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
}

TemporaryFile::~TemporaryFile() {
  if (!moved_) ::unlink(path_.c_str());
  ::close(fd_);
}

void TemporaryFile::replaceTarget() {
  sys::FileSystem::rename(path_, target_);
  moved_ = true;
}

bool TemporaryFile::moveToTarget() {
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
    const int error = errno;
    if (error == EEXIST) return false;
    // A file system that cannot rename without replacing: the name is
    // looked at first.
    if (error != EINVAL && error != ENOSYS) throw rt::Error("Can't create " + target_ + ": " + std::strerror(error));
    if (sys::FileSystem::exists(target_)) return false;
    sys::FileSystem::rename(path_, target_);
  }
  moved_ = true;
  return true;
}

}  // namespace view
