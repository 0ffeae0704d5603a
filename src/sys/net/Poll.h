#pragma once

#include <memory>
#include <poll.h>
#include <vector>

#include "sys/net/Socket.h"

namespace sys::net {

// Waits for any of up to n sockets to become readable.
class Poll {
 public:
  explicit Poll(int n);

  // The sockets of socks that can be read without waiting (data, the peer's
  // close, an error, or a closed socket, whose read then raises), in the
  // order given. Waits at most timeout seconds; a negative timeout waits
  // without limit. More sockets than the set was made for raise an error.
  std::vector<std::shared_ptr<Socket>> poll(const std::vector<std::shared_ptr<Socket>>& socks, double timeout);

 private:
  std::size_t size_;
};

}  // namespace sys::net
