#pragma once

#include <memory>

#include "rt/Object.h"
#include "rt/ObjectUse.h"
#include "sys/io/Input.h"
#include "sys/io/Output.h"
#include "sys/net/Socket.h"

namespace hlua {

// The input and output streams of a socket as script objects. Each keeps
// its socket alive and reads or writes through the socket's own streams;
// closing either closes the socket, as the socket's streams do. Each call is
// a use of the socket, under the socket's rule.
class SocketInputStream final : public rt::Object, public sys::io::Input {
  QN_OBJECT(SocketInputStream)

 public:
  explicit SocketInputStream(std::shared_ptr<sys::net::Socket> socket) : socket_(std::move(socket)) {}
  int readByte() override {
    rt::ObjectUse use(*socket_);
    return socket_->input().readByte();
  }
  int readBytes(std::span<std::uint8_t> buf, int pos, int len) override {
    rt::ObjectUse use(*socket_);
    return socket_->input().readBytes(buf, pos, len);
  }
  std::string readLine() override {
    rt::ObjectUse use(*socket_);
    return socket_->input().readLine();
  }
  void close() override {
    rt::ObjectUse use(*socket_);
    socket_->input().close();
  }

 private:
  std::shared_ptr<sys::net::Socket> socket_;
};

class SocketOutputStream final : public rt::Object, public sys::io::Output {
  QN_OBJECT(SocketOutputStream)

 public:
  explicit SocketOutputStream(std::shared_ptr<sys::net::Socket> socket) : socket_(std::move(socket)) {}
  void writeByte(int c) override {
    rt::ObjectUse use(*socket_);
    socket_->output().writeByte(c);
  }
  int writeBytes(std::span<const std::uint8_t> buf, int pos, int len) override {
    rt::ObjectUse use(*socket_);
    return socket_->output().writeBytes(buf, pos, len);
  }
  void flush() override {
    rt::ObjectUse use(*socket_);
    socket_->output().flush();
  }
  void close() override {
    rt::ObjectUse use(*socket_);
    socket_->output().close();
  }

 private:
  std::shared_ptr<sys::net::Socket> socket_;
};

}  // namespace hlua
