#include "sys/net/Socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "rt/ScopeGuard.h"
#include "rt/Turn.h"
#include "sys/io/IoError.h"
#include "sys/thread/Thread.h"

namespace sys::net {

namespace {

std::string endpoint(const Host& host, int port) {
  std::string addr = host.toString();
  return (host.isIPv6() ? "[" + addr + "]" : addr) + ":" + std::to_string(port);
}

// How long waitForRead sleeps in poll between looks at the interruption mark.
constexpr int WAIT_SLICE_MS = 100;

// Seconds from which a time-out means none (about a hundred years).
constexpr double LONGEST_TIMEOUT = 100.0 * 365 * 24 * 3600;

}  // namespace

int SocketInput::readByte() {
  std::uint8_t c = 0;
  socket_.read(&c, 1);
  return c;
}

int SocketInput::readBytes(std::span<std::uint8_t> buf, int pos, int len) {
  io::checkBounds(buf.size(), pos, len);
  if (len == 0) return 0;
  return socket_.read(buf.data() + pos, len);
}

std::string SocketInput::readLine() { return socket_.readLine(); }

void SocketInput::close() { socket_.close(); }

void SocketOutput::writeByte(int c) {
  std::uint8_t b = static_cast<std::uint8_t>(c);
  socket_.send(&b, 1);
}

int SocketOutput::writeBytes(std::span<const std::uint8_t> buf, int pos, int len) {
  io::checkBounds(buf.size(), pos, len);
  if (len == 0) return 0;
  return socket_.send(buf.data() + pos, len);
}

void SocketOutput::close() { socket_.close(); }

Socket::Socket() : input_(*this), output_(*this) { guardsItself(); }

Socket::~Socket() {
  int fd = fd_.exchange(-1);
  if (fd >= 0) ::close(fd);
  closeParked();
}

void Socket::closeParked() {
  std::vector<int> closing;
  {
    std::lock_guard lock(parkedMutex_);
    closing.swap(parked_);
  }
  for (int fd : closing) ::close(fd);
}

void Socket::fail(const std::string& what, int err) const { throw io::IoError::os(what, err); }

int Socket::openFd() const {
  int fd = fd_;
  if (fd < 0) throw io::IoError(io::IoErrorKind::Custom, "Socket is closed");
  return fd;
}

void Socket::create(int family) {
  std::lock_guard lock(options_);
  if (fd_ >= 0) throw io::IoError(io::IoErrorKind::Custom, "Socket is already connected or bound");
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) fail("Can't create socket", errno);
  fdBlocking_ = true;
  fdTimeout_ = 0;
  fdFastSend_ = false;
  fd_ = fd;
  applyOptions();
}

// With options_ held.
void Socket::applyOptions() {
  int fd = fd_;
  if (fd < 0) return;
  if (blocking_ != fdBlocking_) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, blocking_ ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) < 0)
      fail("Can't set the blocking mode", errno);
    fdBlocking_ = blocking_;
  }
  if (timeout_ != fdTimeout_) {
    // A time-out longer than any wait (a century, inf) is no time-out:
    // the socket waits as long as it takes, and no value past the clock's
    // range is converted.
    timeval tv{};
    if (timeout_ > 0 && timeout_ < LONGEST_TIMEOUT) {
      double whole = std::floor(timeout_);
      tv.tv_sec = static_cast<time_t>(whole);
      tv.tv_usec = static_cast<suseconds_t>((timeout_ - whole) * 1e6);
      if (tv.tv_sec == 0 && tv.tv_usec == 0) tv.tv_usec = 1;
    }
    if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) < 0 ||
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv)) < 0)
      fail("Can't set the socket time-out", errno);
    fdTimeout_ = timeout_;
  }
  if (fastSend_ != fdFastSend_) {
    int on = fastSend_ ? 1 : 0;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) < 0) fail("Can't set fast send", errno);
    fdFastSend_ = fastSend_;
  }
}

void Socket::connect(const Host& host, int port) {
  create(host.isIPv6() ? AF_INET6 : AF_INET);
  socklen_t len = 0;
  sockaddr_storage addr = host.address(port, len);
  int err = 0;
  {
    Use use(*this);
    // The peer may take its time: other threads go on meanwhile, and a close
    // from one of them ends the wait.
    rt::Waiting waiting;
    rt::mayBlock();
    if (::connect(use.fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) return;
    err = errno;
    if (err == EINTR) {
      // The connection goes on in the background; wait for its outcome.
      pollfd p{use.fd, POLLOUT, 0};
      while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
      }
      socklen_t errLen = sizeof(err);
      if (getsockopt(use.fd, SOL_SOCKET, SO_ERROR, &err, &errLen) < 0) err = errno;
      if (err == 0) return;
    }
  }
  if (err == EINPROGRESS || err == EAGAIN) {
    if (!blocking_.load()) throw io::IoError::blocked();
    err = ETIMEDOUT;
  }
  close();
  fail("Can't connect to " + endpoint(host, port), err);
}

void Socket::bind(const Host& host, int port) {
  create(host.isIPv6() ? AF_INET6 : AF_INET);
  int on = 1;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  socklen_t len = 0;
  sockaddr_storage addr = host.address(port, len);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    int err = errno;
    close();
    fail("Can't bind to " + endpoint(host, port), err);
  }
}

void Socket::listen(int connections) {
  if (::listen(openFd(), connections) != 0) fail("Can't listen", errno);
}

std::shared_ptr<Socket> Socket::accept() { return acceptAs(true); }

std::shared_ptr<Socket> Socket::acceptAs(bool blocking) {
  Use use(*this);
  for (;;) {
    int c, err;
    {
      rt::Waiting waiting;
      rt::mayBlock();
      c = ::accept4(use.fd, nullptr, nullptr, SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK));
      err = errno;  // before the turn is taken back, which may make calls of its own
    }
    if (c >= 0) {
      std::shared_ptr<Socket> accepted;
      try {
        accepted = newConnection();
      } catch (...) {
        ::close(c);
        throw;
      }
      {
        // The connection takes the listener's time-outs and fast send, not its blocking mode.
        std::scoped_lock lock(options_, accepted->options_);
        accepted->timeout_ = accepted->fdTimeout_ = fdTimeout_;
        accepted->fastSend_ = accepted->fdFastSend_ = fdFastSend_;
        accepted->blocking_ = accepted->fdBlocking_ = blocking;
        accepted->fd_ = c;
      }
      return accepted;
    }
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) throw io::IoError::blocked();
    openFd();  // closed by another thread meanwhile: says so, not the system's EINVAL
    fail("Can't accept", err);
  }
}

void Socket::setBlocking(bool blocking) {
  std::lock_guard lock(options_);
  blocking_ = blocking;
  applyOptions();
}

void Socket::setTimeout(double seconds) {
  std::lock_guard lock(options_);
  timeout_ = seconds > 0 ? seconds : 0;
  applyOptions();
}

double Socket::timeout() const {
  std::lock_guard lock(options_);
  return timeout_;
}

void Socket::setFastSend(bool fast) {
  std::lock_guard lock(options_);
  fastSend_ = fast;
  applyOptions();
}

void Socket::shutdown(bool read, bool write) {
  if (!read && !write) return;
  int how = read && write ? SHUT_RDWR : read ? SHUT_RD : SHUT_WR;
  if (::shutdown(openFd(), how) != 0) fail("Can't shut down socket", errno);
}

void Socket::close() {
  int fd = fd_.exchange(-1);
  if (fd < 0) return;
  // close alone would leave a read or accept blocked in another thread
  // waiting for ever, on a descriptor number free for reuse.
  ::shutdown(fd, SHUT_RDWR);
  {
    // Every descriptor closed while a call may still be on it waits for
    // that call: a socket may be closed, connected again and closed again
    // while one read is still in flight.
    std::lock_guard lock(parkedMutex_);
    parked_.push_back(fd);
  }
  if (users_ == 0) closeParked();
  std::lock_guard lock(ahead_);
  readAhead_.clear();
  aheadPos_ = 0;
}

std::string Socket::read() {
  io::Bytes all = input_.readAll();
  return std::string(all.begin(), all.end());
}

void Socket::write(std::string_view content) { output_.writeString(content); }

int Socket::pendingBytes() const {
  std::lock_guard lock(ahead_);
  return static_cast<int>(readAhead_.size() - aheadPos_);
}

int Socket::read(std::uint8_t* buf, int len) {
  if (len <= 0) return receive(buf, len);
  {
    std::lock_guard lock(ahead_);
    if (aheadPos_ < readAhead_.size()) {
      const std::size_t n = std::min(readAhead_.size() - aheadPos_, static_cast<std::size_t>(len));
      std::memcpy(buf, readAhead_.data() + aheadPos_, n);
      aheadPos_ += n;
      if (aheadPos_ == readAhead_.size()) {
        readAhead_.clear();
        aheadPos_ = 0;
      }
      return static_cast<int>(n);
    }
  }
  return receive(buf, len);
}

// Works on the socket's own buffer and the line it returns: no turn is
// needed, and a wait lets go of one held.
std::string Socket::readLine() {
  constexpr std::size_t CHUNK = 16 << 10;
  std::string line;
  for (;;) {
    {
      std::lock_guard lock(ahead_);
      const std::size_t end = readAhead_.find('\n', aheadPos_);
      if (end != std::string::npos) {
        line.append(readAhead_, aheadPos_, end - aheadPos_);
        aheadPos_ = end + 1;
        if (aheadPos_ == readAhead_.size()) {
          readAhead_.clear();
          aheadPos_ = 0;
        }
        break;
      }
      line.append(readAhead_, aheadPos_, std::string::npos);
      readAhead_.clear();
      aheadPos_ = 0;
    }
    char chunk[CHUNK];
    int n;
    try {
      n = receive(reinterpret_cast<std::uint8_t*>(chunk), static_cast<int>(CHUNK));
    } catch (const io::Eof&) {
      if (line.empty()) throw;
      return line;  // a last line without an end
    }
    const char* nl = static_cast<const char*>(std::memchr(chunk, '\n', static_cast<std::size_t>(n)));
    if (!nl) {
      line.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    line.append(chunk, static_cast<std::size_t>(nl - chunk));
    const std::size_t rest = static_cast<std::size_t>(chunk + n - (nl + 1));
    if (rest > 0) {
      std::lock_guard lock(ahead_);
      // Ahead of anything another reader left meanwhile: these bytes came first.
      readAhead_.insert(aheadPos_, nl + 1, rest);
    }
    break;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// A read or write waits without the turn: buf is the caller's own, never
// memory of an object that another thread may change meanwhile.
int Socket::receive(std::uint8_t* buf, int len) {
  Use use(*this);
  // What has arrived already is taken without letting go of the turn: a
  // line read byte by byte would else give it up and queue for it again at
  // every byte, behind each thread that wants it meanwhile. Only a read that
  // has to wait (or fails: the loop says why) waits without it.
  ssize_t ready = ::recv(use.fd, buf, static_cast<std::size_t>(len), MSG_DONTWAIT);
  if (ready > 0) return static_cast<int>(ready);
  if (ready == 0 && len > 0) throw io::Eof();
  // An error here is the socket's, told once: a reset read again would be
  // an end of stream, and what came before it a whole last line.
  if (ready < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) fail("Can't read from socket", errno);
  for (;;) {
    ssize_t n;
    int err;
    {
      rt::Waiting waiting;
      rt::mayBlock();
      n = ::recv(use.fd, buf, static_cast<std::size_t>(len), 0);
      err = errno;
    }
    if (n > 0) return static_cast<int>(n);
    if (n == 0) throw io::Eof();
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) throw io::IoError::blocked();
    fail("Can't read from socket", err);
  }
}

int Socket::send(const std::uint8_t* buf, int len) {
  Use use(*this);
  // The same for a write the kernel takes at once.
  ssize_t taken = ::send(use.fd, buf, static_cast<std::size_t>(len), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (taken > 0) return static_cast<int>(taken);
  if (taken < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) fail("Can't write to socket", errno);
  for (;;) {
    ssize_t n;
    int err;
    {
      rt::Waiting waiting;
      rt::mayBlock();
      n = ::send(use.fd, buf, static_cast<std::size_t>(len), MSG_NOSIGNAL);
      err = errno;
    }
    if (n >= 0) return static_cast<int>(n);
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) throw io::IoError::blocked();
    fail("Can't write to socket", err);
  }
}

HostPort Socket::peer() const { return endOf(getpeername, "Can't get the peer"); }

HostPort Socket::host() const { return endOf(getsockname, "Can't get the local address"); }

HostPort Socket::endOf(int (*query)(int, sockaddr*, socklen_t*), const char* what) const {
  sockaddr_storage addr{};
  socklen_t len = sizeof(addr);
  if (query(openFd(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) fail(what, errno);
  int port = addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(addr).sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in&>(addr).sin_port);
  return {Host::fromAddress(reinterpret_cast<sockaddr*>(&addr), len), port};
}

void Socket::waitForRead() {
  std::stop_token interrupted = thread::Thread::interruptToken();
  if (pendingBytes() > 0) return;
  Use use(*this);
  pollfd p{use.fd, POLLIN, 0};
  rt::Waiting waiting;
  rt::mayBlock();
  for (;;) {
    if (interrupted.stop_requested()) throw thread::Interrupted();
    int n = ::poll(&p, 1, WAIT_SLICE_MS);
    if (n > 0) return;
    if (n < 0 && errno != EINTR) fail("Can't wait on socket", errno);
  }
}

}  // namespace sys::net
