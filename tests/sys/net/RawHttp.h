#pragma once

// A plain HTTP/1.1 peer for server tests: writes exactly the bytes given and
// reads responses off the wire, so tests see what the server really sends.

#include <cctype>
#include <map>
#include <memory>
#include <string>

#include "sys/io/IoError.h"
#include "sys/net/Host.h"
#include "sys/net/Socket.h"

namespace qntest {

struct RawResponse {
  int status = 0;
  std::string statusLine;
  std::map<std::string, std::string> headers;  // names as sent
  std::string body;
  bool complete = false;  // head and announced body arrived

  bool has(const std::string& name) const { return headers.count(name) > 0; }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

class RawConnection {
 public:
  explicit RawConnection(int port, const std::string& host = "127.0.0.1") : sock_(std::make_shared<sys::net::Socket>()) {
    sock_->setTimeout(5);
    sock_->connect(sys::net::Host(host), port);
  }

  void send(const std::string& bytes) { sock_->write(bytes); }
  sys::net::Socket& socket() { return *sock_; }

  // The next response; complete stays false when the connection ended first.
  RawResponse read() {
    RawResponse r;
    std::size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return r;
    std::string head = buf_.substr(0, end);
    buf_.erase(0, end + 4);
    std::size_t nl = head.find("\r\n");
    r.statusLine = head.substr(0, nl);
    if (r.statusLine.size() >= 12) r.status = std::stoi(r.statusLine.substr(9, 3));
    while (nl != std::string::npos) {
      std::size_t next = head.find("\r\n", nl + 2);
      std::string line = head.substr(nl + 2, next == std::string::npos ? std::string::npos : next - nl - 2);
      std::size_t colon = line.find(": ");
      if (colon != std::string::npos) r.headers[line.substr(0, colon)] = line.substr(colon + 2);
      nl = next;
    }
    std::size_t length = r.has("Content-Length") ? std::stoul(r.header("Content-Length")) : 0;
    while (buf_.size() < length)
      if (!fill()) {
        r.body = buf_;
        return r;
      }
    r.body = buf_.substr(0, length);
    buf_.erase(0, length);
    r.complete = true;
    return r;
  }

  // True when the server ends the connection (with nothing more to read).
  bool closedByPeer() {
    while (fill()) {
    }
    return eof_;
  }

  const std::string& leftover() const { return buf_; }

 private:
  bool fill() {
    char tmp[4096];
    try {
      int n = sock_->input().readBytes(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(tmp), sizeof(tmp)), 0,
                                       sizeof(tmp));
      buf_.append(tmp, static_cast<std::size_t>(n));
      return true;
    } catch (const sys::io::Eof&) {
      eof_ = true;
    } catch (const sys::io::IoError&) {
    }
    return false;
  }

  std::shared_ptr<sys::net::Socket> sock_;
  std::string buf_;
  bool eof_ = false;
};

// One request on a connection of its own.
inline RawResponse rawRequest(int port, const std::string& bytes) {
  RawConnection c(port);
  c.send(bytes);
  return c.read();
}

}  // namespace qntest
