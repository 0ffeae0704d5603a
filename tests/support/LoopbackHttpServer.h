/*
 * Runs a background thread that accepts a connection, parses its request into an HttpExchange,
 * records it, and writes back the HttpAnswer the handler returns. The test's thread meanwhile
 * reads copies of the record, which m_ guards on both sides. The handler runs on the server's
 * thread, so state it shares with the test needs its own synchronisation. Destruction waits for
 * that thread to end. freePort stands apart from the server and serves tests that need an address
 * where connecting fails.
 */
#pragma once

// A small HTTP/1.1 peer on 127.0.0.1 for client tests: one connection at a
// time, one request each. Every request is parsed (method, target, headers,
// body by Content-Length), kept for the test to inspect, and answered by the
// test's handler.

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "rt/StringTools.h"
#include "sys/net/Host.h"
#include "sys/net/Socket.h"

namespace qntest {

struct HttpExchange {
  std::string method;
  std::string target;  // as on the request line
  std::string path;    // the target without its query
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  bool has(const std::string& name) const { return headers.count(name) > 0; }
  // Names must be given in lower case, as they are stored. A missing header and an empty one both
  // give an empty string; has() tells them apart.
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  // The body's (or the query's) form fields, decoded.
  static std::map<std::string, std::string> form(const std::string& text) {
    std::map<std::string, std::string> out;
    if (text.empty()) return out;
    // Decoding comes after splitting, so an encoded & or = stays part of its field.
    // "a=1&b=x%3Dy&c" gives a as "1", b as "x=y" and c as an empty string. When a name repeats,
    // its last value stays.
    for (const std::string& piece : rt::StringTools::split(text, "&")) {
      std::size_t eq = piece.find('=');
      out[rt::StringTools::urlDecode(piece.substr(0, eq))] =
          eq == std::string::npos ? std::string() : rt::StringTools::urlDecode(piece.substr(eq + 1));
    }
    return out;
  }
  std::map<std::string, std::string> fields() const { return form(body); }
  std::map<std::string, std::string> query() const {
    std::size_t q = target.find('?');
    return form(q == std::string::npos ? std::string() : target.substr(q + 1));
  }
};

struct HttpAnswer {
  // Not explicit, so a handler declared to return HttpAnswer can simply return a status number.
  HttpAnswer(int status = 200, std::string body = {}, std::string contentType = "application/json",
             std::map<std::string, std::string> headers = {})
      : status(status), body(std::move(body)), contentType(std::move(contentType)), headers(std::move(headers)) {}
  int status;
  std::string body;
  std::string contentType;
  std::map<std::string, std::string> headers;
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpAnswer(const HttpExchange&)>;

  explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_.bind(sys::net::Host("127.0.0.1"), 0);
    listener_.listen(8);
    // Port 0 in the bind lets the system choose, so the real number is known only now. It is
    // stored before the thread starts and not changed afterwards.
    port = listener_.host().port;
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackHttpServer() {
    // The flag is read only between connections, so a request already being served is finished
    // first. The join must come before the members go, since serve() uses them.
    stop_ = true;
    listener_.close();
    thread_.join();
  }

  std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  std::vector<HttpExchange> exchanges() {
    std::lock_guard lock(m_);
    return exchanges_;
  }
  HttpExchange last() {
    std::lock_guard lock(m_);
    return exchanges_.empty() ? HttpExchange() : exchanges_.back();
  }
  std::size_t count() {
    std::lock_guard lock(m_);
    return exchanges_.size();
  }

  int port = 0;

 private:
  static std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  }

  static const char* reason(int status) {
    switch (status) {
      case 200: return "OK";
      case 201: return "Created";
      case 206: return "Partial Content";
      case 302: return "Found";
      case 400: return "Bad Request";
      case 401: return "Unauthorized";
      case 404: return "Not Found";
      case 409: return "Conflict";
      case 415: return "Unsupported Media Type";
      case 416: return "Range Not Satisfiable";
      default: return "Status";
    }
  }

  void serve() {
    while (!stop_) {
      std::shared_ptr<sys::net::Socket> c;
      try {
        c = listener_.accept();
      } catch (const std::exception&) {
        return;
      }
      try {
        c->setTimeout(5);
        HttpExchange ex;
        std::string line = c->input().readLine();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The target lies between the first and the last space. In "GET /a?b=1 HTTP/1.1" these are
        // at 3 and 10, giving the 6 characters "/a?b=1". With a single space the length wraps to
        // npos and the rest of the line is taken.
        std::size_t s1 = line.find(' '), s2 = line.rfind(' ');
        ex.method = line.substr(0, s1);
        ex.target = s1 == std::string::npos ? std::string() : line.substr(s1 + 1, s2 - s1 - 1);
        ex.path = ex.target.substr(0, ex.target.find('?'));
        for (;;) {
          std::string h = c->input().readLine();
          if (!h.empty() && h.back() == '\r') h.pop_back();
          if (h.empty()) break;
          std::size_t colon = h.find(':');
          std::string value = colon == std::string::npos ? std::string() : h.substr(colon + 1);
          while (!value.empty() && value.front() == ' ') value.erase(0, 1);
          // A repeated header keeps its last value, and a line without a colon becomes a name with
          // an empty value.
          ex.headers[lower(h.substr(0, colon))] = value;
        }
        if (ex.has("content-length")) {
          int n = std::stoi(ex.header("content-length"));
          if (n > 0) ex.body = c->input().readString(n);
        }
        {
          // Recorded before the handler runs, so a client that has its answer finds its request in
          // last(), even if the handler threw. The lock ends with this block, which lets the
          // handler call count() or exchanges() without deadlock.
          std::lock_guard lock(m_);
          exchanges_.push_back(ex);
        }
        HttpAnswer a = handler_(ex);
        std::string out = "HTTP/1.1 " + std::to_string(a.status) + " " + reason(a.status) + "\r\n";
        out += "Content-Type: " + a.contentType + "\r\n";
        for (const auto& [name, value] : a.headers) out += name + ": " + value + "\r\n";
        out += "Content-Length: " + std::to_string(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body;
        c->write(out);
      } catch (const std::exception&) {
      }
      // Reached after a failure too: a malformed length or a throwing handler ends that connection
      // without an answer, and the loop goes on.
      c->close();
    }
  }

  Handler handler_;
  sys::net::Socket listener_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::vector<HttpExchange> exchanges_;
};

// A loopback port nobody listens on now: the system's pick for a socket
// that is closed again at once, so that parallel runs do not meet on one
// number.
inline int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroing leaves sin_port at 0, which asks the system to choose; getsockname then overwrites the
  // structure with the port chosen.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace qntest
