#include "sys/io/FileHandle.h"

#include "rt/Enum.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rt/ScopeGuard.h"
#include "rt/Turn.h"
#include "sys/io/IoError.h"
#include "sys/thread/Thread.h"

namespace sys::io {

namespace {

constexpr int WAIT_SLICE_MS = 100;  // between looks for a close or an interruption
constexpr int READER_SLICE_MS = 10;  // between tries of a writer's open for a pipe's reader

// A write to a pipe whose reader has gone raises SIGPIPE, which would end
// the whole program: the signal is held back in this thread for the call
// and the one the call raised is taken away, so that the write fails with
// EPIPE (or writes part of what it was given, the rest failing next time).
ssize_t writeWithoutPipeSignal(int fd, const std::uint8_t* buf, std::size_t len) {
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  ssize_t n = ::write(fd, buf, len);
  const int err = errno;
  if (!sigismember(&old, SIGPIPE)) {
    sigset_t pending;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
      timespec none{};
      while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  errno = err;
  return n;
}

}  // namespace

FileHandle::FileHandle(std::string path, const char* mode) : path_(std::move(path)) {
  struct stat before {};
  waits_ = ::stat(path_.c_str(), &before) == 0 && !S_ISREG(before.st_mode) && !S_ISDIR(before.st_mode);
  if (waits_) {
    // A named pipe's open would wait for its other end: it is opened without
    // waiting, and its first read or write waits instead.
    const bool reading = mode[0] == 'r';
    int flags = (reading ? O_RDONLY : O_WRONLY | (mode[0] == 'a' ? O_APPEND : 0)) | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path_.c_str(), flags);
    int err = fd < 0 ? errno : 0;
    if (err == ENXIO && !reading) {
      // A pipe with no reader yet: a writer waits for one, without the turn.
      // An open that waits would see no interruption: it tries again in
      // short slices, looking for one in between.
      std::stop_token interrupted = thread::Thread::interruptToken();
      rt::Waiting waiting;
      rt::mayBlock();
      do {
        if (interrupted.stop_requested()) throw thread::Interrupted();
        ::poll(nullptr, 0, READER_SLICE_MS);
        fd = ::open(path_.c_str(), flags);
        err = fd < 0 ? errno : 0;
      } while (err == ENXIO);
    }
    if (fd < 0) fail("Can't open", err);
    file_ = ::fdopen(fd, mode);
    if (!file_) {
      int err = errno;
      ::close(fd);
      fail("Can't open", err);
    }
    return;
  }
  file_ = std::fopen(path_.c_str(), mode);
  if (!file_) fail("Can't open", errno);
  struct stat st {};
  if (fstat(fileno(file_), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(file_);
    file_ = nullptr;
    fail("Can't open", EISDIR);
  }
}

FileHandle::FileHandle(std::FILE* borrowed, std::string name)
    : file_(borrowed), path_(std::move(name)), owned_(false) {}

FileHandle::~FileHandle() {
  if (file_ && owned_) std::fclose(file_);
  if (parked_) std::fclose(parked_);
}

int FileHandle::waitFor(short events) {
  std::stop_token interrupted = thread::Thread::interruptToken();
  int fd;
  {
    std::lock_guard lock(closing_);
    fd = ::fileno(file());
    ++users_;
  }
  auto leave = rt::onFailure([this] { release(); });
  rt::Waiting waiting;
  rt::mayBlock();
  for (;;) {
    if (interrupted.stop_requested()) throw thread::Interrupted();
    {
      std::lock_guard lock(closing_);
      if (!file_) throw IoError(IoErrorKind::Custom, "File closed: " + path_);
    }
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, WAIT_SLICE_MS);
    if (n > 0) return fd;
    if (n < 0 && errno != EINTR) fail("Can't wait on", errno);
  }
}

void FileHandle::release() {
  std::FILE* closing = nullptr;
  {
    std::lock_guard lock(closing_);
    if (--users_ == 0) closing = std::exchange(parked_, nullptr);
  }
  if (closing) std::fclose(closing);
}

int FileHandle::readWaiting(std::uint8_t* buf, int len) {
  for (;;) {
    int fd = waitFor(POLLIN);
    ssize_t n = ::read(fd, buf, static_cast<std::size_t>(len));
    int err = errno;
    release();
    if (n > 0) return static_cast<int>(n);
    if (n == 0) throw Eof();
    if (err != EAGAIN && err != EWOULDBLOCK && err != EINTR) fail("Can't read", err);
  }
}

int FileHandle::writeWaiting(const std::uint8_t* buf, int len) {
  for (;;) {
    int fd = waitFor(POLLOUT);
    ssize_t n = writeWithoutPipeSignal(fd, buf, static_cast<std::size_t>(len));
    int err = errno;
    release();
    if (n >= 0) return static_cast<int>(n);
    if (err != EAGAIN && err != EWOULDBLOCK && err != EINTR) fail("Can't write", err);
  }
}

std::FILE* FileHandle::file() {
  if (!file_) throw IoError(IoErrorKind::Custom, "File closed: " + path_);
  return file_;
}

void FileHandle::fail(const char* action, int err) const {
  throw IoError::os(std::string(action) + " " + path_, err);
}

void FileHandle::seek(std::int64_t pos, FileSeek mode) {
  int whence = mode == FileSeek::SeekBegin ? SEEK_SET : mode == FileSeek::SeekCur ? SEEK_CUR : SEEK_END;
  if (fseeko(file(), static_cast<off_t>(pos), whence) != 0) fail("Can't seek in", errno);
}

std::int64_t FileHandle::tell() {
  off_t pos = ftello(file());
  if (pos < 0) fail("Can't tell the position in", errno);
  return pos;
}

void FileHandle::closeHandle() {
  std::FILE* f;
  {
    std::lock_guard lock(closing_);
    if (!file_) return;
    f = std::exchange(file_, nullptr);
    if (users_ > 0 && owned_) {
      // A wait is on it: it ends within a slice and the last one closes it.
      parked_ = f;
      return;
    }
  }
  if (!owned_) {
    std::fflush(f);
    return;
  }
  if (std::fclose(f) != 0) fail("Can't close", errno);
}

}  // namespace sys::io

namespace sys::io {

const rt::EnumInfo& fileSeekEnum() {
  static const rt::EnumInfo info("sys.io.FileSeek", {{"SeekBegin", 0}, {"SeekCur", 0}, {"SeekEnd", 0}});
  return info;
}

FileSeek fileSeekOf(const rt::Dynamic& value) {
  if (!value.isEnum()) return FileSeek::SeekBegin;
  auto e = std::static_pointer_cast<rt::EnumValue>(value.asObject());
  if (&e->enumInfo() != &fileSeekEnum()) return FileSeek::SeekBegin;
  return static_cast<FileSeek>(e->index());
}

// Known by name from the start.
static const rt::EnumInfo& fileSeekRegistered = fileSeekEnum();

}  // namespace sys::io
