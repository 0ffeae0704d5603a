#include "view/ContentCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "db/SqliteBlob.h"
#include "db/SqliteConnection.h"
#include "rt/Bytes.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/ScopeGuard.h"
#include "sys/FileSystem.h"
#include "sys/io/File.h"
#include "sys/io/FileInput.h"
#include "sys/io/FileOutput.h"
#include "sys/io/IoError.h"

namespace view {

namespace {

void checkCancel(const std::atomic<bool>* cancel) {
  if (cancel && cancel->load()) throw rt::Error(ContentCopy::CANCELLED);
}

// The temporary file of an export: a new name beside the target, created
// empty and locked for as long as the export holds it open. The lock tells
// a live export's file from one that a killed process left behind.
struct Temporary {
  std::string path;
  int fd = -1;
  ~Temporary() {
    if (fd >= 0) ::close(fd);
  }
};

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

// Removes the temporaries of earlier exports to the same target that no
// live export holds: what a killed or crashed export stranded.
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
  for (const auto& path : stranded) ::unlink(path.c_str());
}

void makeTemporaryBeside(const std::string& path, Temporary& temporary) {
  std::string dir, base;
  splitPath(path, dir, base);
  removeStrandedTemporaries(dir, base);
  std::string pattern = dir + "/." + base + ".XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) throw rt::Error("Can't create " + path + ": " + std::strerror(errno));
  temporary.path = pattern;
  temporary.fd = fd;
  ::flock(fd, LOCK_EX);
  // The finished file gets the permissions of any new file, not mkstemp's.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
}

}  // namespace

std::function<std::shared_ptr<sys::io::FileOutput>(const std::string&)> ContentCopy::openOutput;

void ContentCopy::lockAndReserve(const std::shared_ptr<db::SqliteConnection>& c, int id, std::int64_t size) {
  c->request("UPDATE ProjectStructure SET locked=1 WHERE id=?", {id});
  c->request("UPDATE ProjectStructureContent SET content=? WHERE content_id=?",
             {rt::makeRecord({{"zeroBlobSize", size}}), id});
}

void ContentCopy::unlock(const std::shared_ptr<db::SqliteConnection>& c, int id) {
  c->request("UPDATE ProjectStructure SET locked=0 WHERE id=?", {id});
}

int ContentCopy::importFile(const std::shared_ptr<db::SqliteConnection>& c, const std::optional<NewFile>& newFile,
                            int id, const std::string& path, int chunk, const Progress& progress,
                            const std::atomic<bool>* cancel) {
  // The size is taken once: a file that grows meanwhile is copied up to it.
  std::int64_t size = sys::FileSystem::stat(path).size;
  // BLOB offsets are 32-bit.
  if (size > INT_MAX) throw rt::Error("File too large: " + path);
  auto input = sys::io::File::read(path);
  auto closeInput = rt::onExit([&] { input->close(); });
  db::inTransaction(*c, [&] {
    if (newFile) {
      c->request(
          "INSERT INTO ProjectStructure (parentId, type, name, extension, content_type, locked) VALUES (?,?,?,?,?,?)",
          {newFile->parentId, 1, newFile->name,
           newFile->extension ? rt::Dynamic(*newFile->extension) : rt::Dynamic(), newFile->contentType, 1});
      id = c->lastInsertId();
      c->request("INSERT INTO ProjectStructureContent (content_id) VALUES (?)", {id});
    }
    lockAndReserve(c, id, size);
    {
      auto blob = db::SqliteBlob::open(c, "ProjectStructureContent", "content", id);
      auto closeBlob = rt::onExit([&] { blob->close(); });
      auto buffer = rt::Bytes::alloc(static_cast<std::size_t>(chunk));
      std::int64_t done = 0;
      while (done < size) {
        checkCancel(cancel);
        int n = static_cast<int>(std::min<std::int64_t>(chunk, size - done));
        int r = 0;
        try {
          r = input->readBytes(buffer->data, 0, n);
        } catch (const sys::io::Eof&) {
          r = 0;
        }
        // A file cut short under the copy would never reach its size.
        if (r <= 0) throw rt::Error("Can't read " + path + ": the file is shorter than when the copy began");
        blob->write(buffer, r, 0, static_cast<int>(done));
        done += r;
        if (progress) progress(static_cast<double>(done) / static_cast<double>(size));
      }
    }
    unlock(c, id);
  });
  return id;
}

void ContentCopy::exportFile(const std::shared_ptr<db::SqliteConnection>& c, int id, const std::string& path,
                             int chunk, const Progress& progress, const std::atomic<bool>* cancel) {
  auto blob = db::SqliteBlob::open(c, "ProjectStructureContent", "content", id);
  auto closeBlob = rt::onExit([&] { blob->close(); });
  int size = blob->size();
  Temporary held;
  makeTemporaryBeside(path, held);
  const std::string& temporary = held.path;
  auto removeTemporary = rt::onFailure([&] {
    try {
      sys::FileSystem::deleteFile(temporary);
    } catch (...) {
    }
  });
  try {
    auto output = openOutput ? openOutput(temporary) : sys::io::File::write(temporary);
    auto closeOutput = rt::onExit([&] { output->close(); });
    auto buffer = rt::Bytes::alloc(static_cast<std::size_t>(chunk));
    for (int done = 0; done < size;) {
      checkCancel(cancel);
      int n = std::min(chunk, size - done);
      blob->read(buffer, n, 0, done);
      output->writeFullBytes(buffer->data, 0, n);
      done += n;
      if (progress) progress(static_cast<double>(done) / size);
    }
    output->flush();
  } catch (const sys::io::IoError& e) {
    // "Can't write <file>: <cause>": the user knows the file they chose,
    // not the hidden temporary.
    const std::string& text = e.message();
    std::size_t colon = text.rfind(": ");
    throw rt::Error("Can't write " + path + ": " + (colon == std::string::npos ? text : text.substr(colon + 2)));
  }
  sys::FileSystem::rename(temporary, path);
}

}  // namespace view
