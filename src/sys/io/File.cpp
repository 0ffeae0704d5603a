#include "sys/io/File.h"

#include <sys/stat.h>

#include "rt/Turn.h"
#include "sys/io/IoError.h"

namespace sys::io {

namespace {

void saveAll(const std::string& path, std::span<const std::uint8_t> data) {
  FileOutput out(path, FileOutput::Mode::Write);
  out.write(data);
  out.close();
}

}  // namespace

std::string File::getContent(const std::string& path) {
  Bytes bytes = getBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The bytes are the call's own: the read, which may be long or wait on a
// pipe's other end, holds no turn.
Bytes File::getBytes(const std::string& path) {
  rt::TurnReleased outside;
  FileInput in(path);
  return in.readAll();
}

void File::saveContent(const std::string& path, const std::string& content) {
  saveAll(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

void File::saveBytes(const std::string& path, const Bytes& bytes) { saveAll(path, bytes); }

void File::copy(const std::string& srcPath, const std::string& dstPath) {
  FileInput in(srcPath);
  // Opening the destination empties it: when it is the source, that would lose the file.
  struct stat src {}, dst {};
  if (::stat(srcPath.c_str(), &src) == 0 && ::stat(dstPath.c_str(), &dst) == 0 && src.st_dev == dst.st_dev &&
      src.st_ino == dst.st_ino)
    throw IoError(IoErrorKind::Custom, "Can't copy " + srcPath + " onto itself");
  FileOutput out(dstPath, FileOutput::Mode::Write);
  Bytes chunk(65536);
  try {
    for (;;) {
      int n = in.readBytes(chunk, 0, static_cast<int>(chunk.size()));
      out.writeFullBytes(chunk, 0, n);
    }
  } catch (const Eof&) {
  }
  out.close();
}

std::shared_ptr<FileInput> File::read(const std::string& path, bool) { return std::make_shared<FileInput>(path); }

std::shared_ptr<FileOutput> File::write(const std::string& path, bool) {
  return std::make_shared<FileOutput>(path, FileOutput::Mode::Write);
}

std::shared_ptr<FileOutput> File::append(const std::string& path, bool) {
  return std::make_shared<FileOutput>(path, FileOutput::Mode::Append);
}

}  // namespace sys::io

#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/Error.h"

namespace sys::io {

namespace {

// Scripts reach the whole-file operations as statics of this class.
class FileStatics : public rt::Object {
  QN_OBJECT(FileStatics)
};

std::string pathArg(rt::DynamicArgs a, std::size_t i) {
  if (i >= a.size() || a[i].isNull()) throw rt::Error("Empty path");
  return a[i].toString();
}

}  // namespace

QN_REGISTER_CLASS(FileStatics, "sys.io.File", rt::Object) {
  c.staticFn("getContent", 1, [](rt::DynamicArgs a) { return rt::Dynamic(File::getContent(pathArg(a, 0))); });
  c.staticFn("getBytes", 1, [](rt::DynamicArgs a) {
    return rt::Dynamic::fromObject(std::make_shared<rt::Bytes>(File::getBytes(pathArg(a, 0))));
  });
  c.staticFn("saveContent", 2, [](rt::DynamicArgs a) {
    File::saveContent(pathArg(a, 0), rt::argAt<std::string>(a, 1));
    return rt::Dynamic();
  });
  c.staticFn("saveBytes", 2, [](rt::DynamicArgs a) {
    File::saveBytes(pathArg(a, 0), rt::deref(rt::argAt<std::shared_ptr<rt::Bytes>>(a, 1)).data);
    return rt::Dynamic();
  });
  c.staticFn("read", 2, [](rt::DynamicArgs a) { return rt::Dynamic::fromObject(File::read(pathArg(a, 0))); });
  c.staticFn("write", 2, [](rt::DynamicArgs a) { return rt::Dynamic::fromObject(File::write(pathArg(a, 0))); });
  c.staticFn("append", 2, [](rt::DynamicArgs a) { return rt::Dynamic::fromObject(File::append(pathArg(a, 0))); });
  c.staticFn("copy", 2, [](rt::DynamicArgs a) {
    File::copy(pathArg(a, 0), pathArg(a, 1));
    return rt::Dynamic();
  });
}

const rt::ClassInfo& fileClass() { return FileStatics::staticClass(); }

}  // namespace sys::io
