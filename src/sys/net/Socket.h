#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Object.h"
#include "sys/io/Input.h"
#include "sys/io/Output.h"
#include "sys/net/Host.h"

namespace sys::net {

struct HostPort {
  std::shared_ptr<Host> host;
  int port = 0;
};

class Socket;

class SocketInput : public io::Input {
 public:
  explicit SocketInput(Socket& socket) : socket_(socket) {}
  int readByte() override;
  int readBytes(std::span<std::uint8_t> buf, int pos, int len) override;
  std::string readLine() override;
  void close() override;
  bool waits() const override { return true; }

 private:
  Socket& socket_;
};

class SocketOutput : public io::Output {
 public:
  explicit SocketOutput(Socket& socket) : socket_(socket) {}
  void writeByte(int c) override;
  int writeBytes(std::span<const std::uint8_t> buf, int pos, int len) override;
  void close() override;
  bool waits() const override { return true; }

 private:
  Socket& socket_;
};

// A TCP socket. The OS socket is made by connect or bind, of the family of
// the host's address; options set before then are applied to it.
//
// Reads and writes raise Eof when the peer has closed, Blocked when a
// non-blocking socket is not ready or a time-out has passed, and IoError
// with the OS reason otherwise. Closing either stream closes the socket.
//
// Its state is guarded by locks of its own, so threads may share it
// without the turn (rt::Turn): reads and writes move bytes between the OS
// and a buffer of the socket's own. A line read takes what has arrived in
// one read and keeps the rest for the next read.
class Socket : public rt::Object {
 public:
  Socket();
  ~Socket() override;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  virtual void connect(const Host& host, int port);
  virtual void bind(const Host& host, int port);
  void listen(int connections);
  virtual std::shared_ptr<Socket> accept();
  // A connection that is blocking or not from its first moment, at no
  // further cost.
  std::shared_ptr<Socket> acceptAs(bool blocking);

  void setBlocking(bool blocking);
  // Seconds a read or write may wait before raising Blocked; 0 or less: no limit.
  void setTimeout(double seconds);
  double timeout() const;
  // Disables Nagle's algorithm, for small interactive writes.
  void setFastSend(bool fast);
  virtual void shutdown(bool read, bool write);
  virtual void close();
  bool isClosed() const { return fd_ < 0; }

  io::Input& input() { return input_; }
  io::Output& output() { return output_; }
  // Everything until the peer closes.
  std::string read();
  void write(std::string_view content);

  HostPort peer() const;
  HostPort host() const;
  // Waits until the socket can be read; raises Interrupted when the calling
  // thread is interrupted.
  void waitForRead();

  // Bytes already received and buffered above the OS socket (read ahead
  // by a line read, TLS records).
  virtual int pendingBytes() const;
  // One line without its "\n" or "\r\n", as io::Input::readLine reads it.
  std::string readLine();
  int fd() const { return fd_; }

  // Free for the owner's use.
  rt::Dynamic custom;

 protected:
  friend class SocketInput;
  friend class SocketOutput;

  // One read or write of at most len bytes, with the error rules above:
  // what a line read left over first, else the OS's (or the TLS layer's).
  int read(std::uint8_t* buf, int len);
  virtual int receive(std::uint8_t* buf, int len);
  virtual int send(const std::uint8_t* buf, int len);

  // The unopened socket that accept gives a new connection to: a subclass
  // makes its own kind, so that connections are what their listener is.
  virtual std::shared_ptr<Socket> newConnection() { return std::make_shared<Socket>(); }

  // The fd, or an error when the socket is not open.
  int openFd() const;
  [[noreturn]] void fail(const std::string& what, int err) const;

 public:
  // A call that may block on the descriptor holds a Use; close from another
  // thread then wakes it and leaves closing the descriptor to the last one.
  class Use;

 private:
  void create(int family);
  void applyOptions();
  HostPort endOf(int (*query)(int, sockaddr*, socklen_t*), const char* what) const;
  void closeParked();

  std::atomic<int> fd_{-1};
  std::atomic<int> users_{0};
  std::mutex parkedMutex_;
  std::vector<int> parked_;  // shut down, closed when the last Use ends
  mutable std::mutex options_;  // over the options and what the descriptor has
  std::atomic<bool> blocking_{true};
  double timeout_ = 0;
  bool fastSend_ = false;
  // What the descriptor has now (a new one has the system's defaults), so
  // that only changes cost a system call: a server sets up every connection.
  bool fdBlocking_ = true;
  double fdTimeout_ = 0;
  bool fdFastSend_ = false;
  // What a line read took past its line, for the next read.
  mutable std::mutex ahead_;
  std::string readAhead_;
  std::size_t aheadPos_ = 0;
  SocketInput input_;
  SocketOutput output_;
};

class Socket::Use {
 public:
  explicit Use(Socket& socket) : socket_(socket) {
    ++socket_.users_;
    try {
      fd = socket_.openFd();
    } catch (...) {
      leave();
      throw;
    }
  }
  ~Use() { leave(); }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  int fd = -1;

 private:
  void leave() {
    if (--socket_.users_ == 0) socket_.closeParked();
  }
  Socket& socket_;
};

}  // namespace sys::net
