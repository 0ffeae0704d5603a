#pragma once

#include <memory>

#include "rt/Object.h"
#include "sys/io/Input.h"
#include "sys/io/Output.h"
#include "sys/net/Socket.h"

namespace hlua {

// The input and output streams of a socket as script objects. Each keeps
// its socket alive and reads or writes through the socket's own streams;
// closing either closes the socket, as the socket's streams do. Like the
// socket, they guard themselves (ThreadRule::OwnLock).
class SocketInputStream final : public rt::Object, public sys::io::Input {
  QN_OBJECT(SocketInputStream)

 public:
  explicit SocketInputStream(std::shared_ptr<sys::net::Socket> socket) : socket_(std::move(socket)) {
    guardsItself();
  }
  int readByte() override {
    return socket_->input().readByte();
  }
  int readBytes(std::span<std::uint8_t> buf, int pos, int len) override {
    return socket_->input().readBytes(buf, pos, len);
  }
  std::string readLine() override {
    return socket_->input().readLine();
  }
  void close() override {
    socket_->input().close();
  }
  bool waits() const override { return true; }

 private:
  std::shared_ptr<sys::net::Socket> socket_;
};

class SocketOutputStream final : public rt::Object, public sys::io::Output {
  QN_OBJECT(SocketOutputStream)

 public:
  explicit SocketOutputStream(std::shared_ptr<sys::net::Socket> socket) : socket_(std::move(socket)) {
    guardsItself();
  }
  void writeByte(int c) override {
    socket_->output().writeByte(c);
  }
  int writeBytes(std::span<const std::uint8_t> buf, int pos, int len) override {
    return socket_->output().writeBytes(buf, pos, len);
  }
  void flush() override {
    socket_->output().flush();
  }
  void close() override {
    socket_->output().close();
  }
  bool waits() const override { return true; }

 private:
  std::shared_ptr<sys::net::Socket> socket_;
};

}  // namespace hlua
