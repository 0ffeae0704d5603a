#include "sys/FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "rt/Error.h"

namespace sys {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int err) {
  throw rt::Error(what + " " + path + ": " + std::strerror(err));
}

double seconds(const struct timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }

}  // namespace

bool FileSystem::exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void FileSystem::rename(const std::string& path, const std::string& newPath) {
  if (::rename(path.c_str(), newPath.c_str()) != 0) fail("Can't rename", path + " to " + newPath, errno);
}

FileStat FileSystem::stat(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) fail("Can't stat", path, errno);
  FileStat s;
  s.gid = static_cast<int>(st.st_gid);
  s.uid = static_cast<int>(st.st_uid);
  s.atime = seconds(st.st_atim);
  s.mtime = seconds(st.st_mtim);
  s.ctime = seconds(st.st_ctim);
  s.size = st.st_size;
  s.dev = static_cast<int>(st.st_dev);
  s.ino = static_cast<std::int64_t>(st.st_ino);
  s.nlink = static_cast<int>(st.st_nlink);
  s.rdev = static_cast<int>(st.st_rdev);
  s.mode = static_cast<int>(st.st_mode);
  return s;
}

std::string FileSystem::fullPath(const std::string& relPath) {
  char* resolved = ::realpath(relPath.c_str(), nullptr);
  if (!resolved) fail("Can't resolve", relPath, errno);
  std::string out(resolved);
  std::free(resolved);
  return out;
}

std::string FileSystem::absolutePath(const std::string& relPath) {
  if (!relPath.empty() && relPath[0] == '/') return relPath;
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (ec) fail("Can't make absolute", relPath, ec.value());
  return (cwd / relPath).string();
}

bool FileSystem::isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void FileSystem::createDirectory(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) fail("Can't create directory", path, ec.value());
  if (!isDirectory(path)) fail("Can't create directory", path, EEXIST);
}

void FileSystem::deleteFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) fail("Can't delete file", path, EISDIR);
  if (::unlink(path.c_str()) != 0) fail("Can't delete file", path, errno);
}

void FileSystem::deleteDirectory(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) fail("Can't delete directory", path, errno);
}

std::vector<std::string> FileSystem::readDirectory(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) fail("Can't read directory", path, errno);
  std::vector<std::string> names;
  errno = 0;
  while (struct dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    errno = 0;
  }
  int err = errno;
  ::closedir(dir);
  if (err != 0) fail("Can't read directory", path, err);
  return names;
}

std::string FileSystem::makeCompatiblePath(const std::string& path) { return path; }

}  // namespace sys

#include "rt/Bind.h"
#include "rt/Record.h"

namespace sys {

namespace {

// Scripts reach the file-system operations as statics of this class.
class FileSystemStatics : public rt::Object {
  QN_OBJECT(FileSystemStatics)
};

std::string pathArg(rt::DynamicArgs a, std::size_t i) {
  if (i >= a.size() || a[i].isNull()) throw rt::Error("Empty path");
  return a[i].toString();
}

rt::Dynamic statValue(const FileStat& s) {
  return rt::makeRecord({{"gid", s.gid},
                         {"uid", s.uid},
                         {"atime", s.atime},
                         {"mtime", s.mtime},
                         {"ctime", s.ctime},
                         {"size", double(s.size)},
                         {"dev", s.dev},
                         {"ino", double(s.ino)},
                         {"nlink", s.nlink},
                         {"rdev", s.rdev},
                         {"mode", s.mode}});
}

}  // namespace

QN_REGISTER_CLASS(FileSystemStatics, "sys.FileSystem", rt::Object) {
  c.staticFn("exists", 1, [](rt::DynamicArgs a) { return rt::Dynamic(FileSystem::exists(pathArg(a, 0))); });
  c.staticFn("rename", 2, [](rt::DynamicArgs a) {
    FileSystem::rename(pathArg(a, 0), pathArg(a, 1));
    return rt::Dynamic();
  });
  c.staticFn("stat", 1, [](rt::DynamicArgs a) { return statValue(FileSystem::stat(pathArg(a, 0))); });
  c.staticFn("fullPath", 1, [](rt::DynamicArgs a) { return rt::Dynamic(FileSystem::fullPath(pathArg(a, 0))); });
  c.staticFn("absolutePath", 1, [](rt::DynamicArgs a) { return rt::Dynamic(FileSystem::absolutePath(pathArg(a, 0))); });
  // "dir", "file" or "other"; a missing path is an error.
  c.staticFn("kind", 1, [](rt::DynamicArgs a) {
    std::string path = pathArg(a, 0);
    FileStat s = FileSystem::stat(path);
    int type = s.mode & 0170000;
    return rt::Dynamic(std::string(type == 0040000 ? "dir" : type == 0100000 ? "file" : "other"));
  });
  c.staticFn("isDirectory", 1, [](rt::DynamicArgs a) { return rt::Dynamic(FileSystem::isDirectory(pathArg(a, 0))); });
  c.staticFn("createDirectory", 1, [](rt::DynamicArgs a) {
    FileSystem::createDirectory(pathArg(a, 0));
    return rt::Dynamic();
  });
  c.staticFn("deleteFile", 1, [](rt::DynamicArgs a) {
    FileSystem::deleteFile(pathArg(a, 0));
    return rt::Dynamic();
  });
  c.staticFn("deleteDirectory", 1, [](rt::DynamicArgs a) {
    FileSystem::deleteDirectory(pathArg(a, 0));
    return rt::Dynamic();
  });
  c.staticFn("readDirectory", 1, [](rt::DynamicArgs a) {
    return rt::Conv<std::vector<std::string>>::to(FileSystem::readDirectory(pathArg(a, 0)));
  });
  c.staticFn("makeCompatiblePath", 1,
             [](rt::DynamicArgs a) { return rt::Dynamic(FileSystem::makeCompatiblePath(pathArg(a, 0))); });
}

const rt::ClassInfo& fileSystemClass() { return FileSystemStatics::staticClass(); }

}  // namespace sys
