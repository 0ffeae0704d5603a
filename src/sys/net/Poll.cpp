#include "sys/net/Poll.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>

#include "rt/Turn.h"
#include "sys/io/IoError.h"

namespace sys::net {

Poll::Poll(int n) : size_(n > 0 ? static_cast<std::size_t>(n) : 0) {}

std::vector<std::shared_ptr<Socket>> Poll::poll(const std::vector<std::shared_ptr<Socket>>& socks, double timeout) {
  if (socks.size() > size_)
    throw io::IoError(io::IoErrorKind::Overflow,
                      "Poll: " + std::to_string(socks.size()) + " sockets for a set of " + std::to_string(size_));
  std::vector<std::shared_ptr<Socket>> ready;
  // The wait goes on without the turn: it reads a set of its own, and each
  // socket's descriptor stays its own until the wait is over, whoever
  // closes the socket meanwhile (the close wakes it).
  std::vector<pollfd> fds;
  fds.reserve(socks.size());
  std::vector<std::unique_ptr<Socket::Use>> uses;
  uses.reserve(socks.size());
  for (const auto& s : socks) {
    int fd = -1;
    if (s && !s->isClosed()) {
      try {
        uses.push_back(std::make_unique<Socket::Use>(*s));
        fd = uses.back()->fd;
      } catch (const io::IoError&) {
        // closed meanwhile
      }
    }
    // Closed sockets and buffered TLS data are ready at once.
    if (s && (fd < 0 || s->pendingBytes() > 0)) timeout = 0;
    fds.push_back(pollfd{fd, POLLIN, 0});
  }
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::duration<double>(timeout < 0 ? 0 : timeout);
  {
    rt::Waiting waiting;
    for (;;) {
      int ms = -1;
      if (timeout >= 0) {
        auto left = std::chrono::duration<double, std::milli>(deadline - Clock::now()).count();
        ms = left <= 0 ? 0 : left >= INT_MAX ? INT_MAX : static_cast<int>(std::ceil(left));
      }
      rt::mayBlock();
      int n = ::poll(fds.data(), fds.size(), ms);
      if (n >= 0) break;
      if (errno != EINTR) throw io::IoError::os("Poll failed", errno);
    }
  }
  for (std::size_t i = 0; i < socks.size(); ++i) {
    const auto& s = socks[i];
    if (!s) continue;
    if (fds[i].fd < 0 || fds[i].revents != 0 || s->isClosed() || s->pendingBytes() > 0) ready.push_back(s);
  }
  return ready;
}

}  // namespace sys::net
