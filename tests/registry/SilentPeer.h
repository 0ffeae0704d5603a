#pragma once

#include <memory>
#include <string>

#include "sys/net/Host.h"
#include "sys/net/Socket.h"

namespace qntest {

// A peer on loopback whose kernel takes connections (from the backlog) and
// that says nothing until the test has it answer.
struct SilentPeer {
  sys::net::Socket listener;
  int port = 0;
  SilentPeer() {
    listener.bind(sys::net::Host("127.0.0.1"), 0);
    listener.listen(8);
    port = listener.host().port;
  }
  // Takes the oldest connection, writes the text to it and closes it; a
  // peer that wrote to it and was never read then gets a reset.
  void answer(const std::string& text) {
    auto conn = listener.accept();
    if (!text.empty()) conn->write(text);
    conn->close();
  }
};

}  // namespace qntest
