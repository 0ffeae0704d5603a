#pragma once

// A loopback peer for client tests: takes one connection at a time, keeps
// the request bytes it received and answers with canned bytes, written in
// the pieces given so that splits across reads can be tested.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sys/io/IoError.h"
#include "sys/net/Host.h"
#include "sys/net/Socket.h"

namespace qntest {

class CannedServer {
 public:
  // pieces: the response, each piece written after a short pause.
  explicit CannedServer(std::vector<std::string> pieces, bool closeAfter = true)
      : pieces_(std::move(pieces)), closeAfter_(closeAfter) {
    listener_.bind(sys::net::Host("127.0.0.1"), 0);
    listener_.listen(4);
    port = listener_.host().port;
    thread_ = std::thread([this] { serve(); });
  }
  ~CannedServer() {
    stop_ = true;
    listener_.close();
    thread_.join();
  }

  std::string url(const std::string& path = "/") const { return "127.0.0.1:" + std::to_string(port) + path; }
  std::string request() {
    std::lock_guard lock(m_);
    return request_;
  }
  int connections() const { return connections_; }

  int port = 0;

 private:
  void serve() {
    while (!stop_) {
      std::shared_ptr<sys::net::Socket> c;
      try {
        c = listener_.accept();
      } catch (const std::exception&) {
        return;
      }
      ++connections_;
      c->setTimeout(2);
      std::string got;
      // The request: its head, then the body its length announces.
      try {
        // Each read looks at the head alone, so a body of megabytes costs
        // no rescans (which a sanitized build cannot afford in time).
        std::vector<std::uint8_t> buf(64 * 1024);
        std::size_t end = std::string::npos, want = 0;
        for (;;) {
          if (end == std::string::npos && (end = got.find("\r\n\r\n")) != std::string::npos) {
            std::size_t cl = got.find("Content-Length: ");
            want = cl == std::string::npos || cl > end ? 0 : std::stoul(got.substr(cl + 16));
          }
          if (end != std::string::npos && got.size() >= end + 4 + want) break;
          int n = c->input().readBytes(buf, 0, static_cast<int>(buf.size()));
          got.append(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(n));
        }
      } catch (const std::exception&) {
      }
      {
        std::lock_guard lock(m_);
        request_ = got;
      }
      try {
        for (const auto& p : pieces_) {
          c->write(p);
          std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        // Held open until the test is done with it.
        for (int i = 0; !closeAfter_ && !stop_ && i < 300; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      } catch (const std::exception&) {
      }
      c->close();
    }
  }

  std::vector<std::string> pieces_;
  bool closeAfter_;
  sys::net::Socket listener_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex m_;
  std::string request_;
};

}  // namespace qntest
