#include "sys/net/Poll.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>

#include "sys/io/IoError.h"

namespace sys::net {

Poll::Poll(int n) : size_(n > 0 ? static_cast<std::size_t>(n) : 0) { fds_.reserve(size_); }

std::vector<std::shared_ptr<Socket>> Poll::poll(const std::vector<std::shared_ptr<Socket>>& socks, double timeout) {
  if (socks.size() > size_)
    throw io::IoError(io::IoErrorKind::Overflow,
                      "Poll: " + std::to_string(socks.size()) + " sockets for a set of " + std::to_string(size_));
  std::vector<std::shared_ptr<Socket>> ready;
  fds_.clear();
  for (const auto& s : socks) {
    int fd = s ? s->fd() : -1;
    // Closed sockets and buffered TLS data are ready at once.
    if (s && (fd < 0 || s->pendingBytes() > 0)) timeout = 0;
    fds_.push_back(pollfd{fd, POLLIN, 0});
  }
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::duration<double>(timeout < 0 ? 0 : timeout);
  for (;;) {
    int ms = -1;
    if (timeout >= 0) {
      auto left = std::chrono::duration<double, std::milli>(deadline - Clock::now()).count();
      ms = left <= 0 ? 0 : left >= INT_MAX ? INT_MAX : static_cast<int>(std::ceil(left));
    }
    int n = ::poll(fds_.data(), fds_.size(), ms);
    if (n >= 0) break;
    if (errno != EINTR) throw io::IoError::os("Poll failed", errno);
  }
  for (std::size_t i = 0; i < socks.size(); ++i) {
    const auto& s = socks[i];
    if (!s) continue;
    if (fds_[i].fd < 0 || fds_[i].revents != 0 || s->pendingBytes() > 0) ready.push_back(s);
  }
  return ready;
}

}  // namespace sys::net
