#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "rt/Bind.h"
#include "rt/Dynamic.h"
#include "rt/Error.h"
#include "sys/net/Host.h"
#include "sys/net/Socket.h"

namespace hlua {

// A hook of a socket: a function value that one thread may replace (the
// session's end clears it) while another copies it (an accept hands it to
// the new connection, an open or a close calls it). The value is read and
// written under a lock of its own; a replaced value is let go outside it.
class SocketHook {
 public:
  SocketHook() = default;
  SocketHook(const SocketHook& other) : value_(other.get()) {}
  SocketHook& operator=(const SocketHook& other) {
    if (this != &other) set(other.get());
    return *this;
  }
  SocketHook& operator=(rt::Dynamic value) {
    set(std::move(value));
    return *this;
  }

  rt::Dynamic get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(rt::Dynamic value) {
    {
      std::lock_guard lock(mutex_);
      std::swap(value_, value);
    }
    // value now holds the old one, released here without the lock.
  }
  bool isNull() const { return get().isNull(); }
  bool isFunction() const { return get().isFunction(); }

 private:
  mutable std::mutex mutex_;
  rt::Dynamic value_;
};

// A socket that tells its owner when it opens and when it closes, so that
// a session can close whatever its program left open. The TCP and the TLS
// socket differ only in their base.
//
// _closed is true until a successful connect or bind and again from the
// first close on; a close of a closed socket reports nothing. Scripts read it
// by name; only the socket itself writes it. The hooks are functions of
// the socket, null when unset; they run on the thread that opens or
// closes.
template <class Base>
class SessionSocket : public Base {
 public:
  void connect(const sys::net::Host& host, int port) override {
    Base::connect(host, port);
    opened();
  }
  void bind(const sys::net::Host& host, int port) override {
    Base::bind(host, port);
    opened();
  }
  // A connection belongs where its listener does: it takes the listener's
  // hooks and is reported open like a socket that connected.
  std::shared_ptr<sys::net::Socket> accept() override {
    std::shared_ptr<sys::net::Socket> accepted = Base::accept();
    if (auto* own = dynamic_cast<SessionSocket*>(accepted.get())) {
      own->__onConnectSocket = __onConnectSocket;
      own->__onCloseSocket = __onCloseSocket;
      own->opened();
    }
    return accepted;
  }
  void close() override {
    const bool wasOpen = !_closed.exchange(true);
    // Not open yet may mean opening on another thread (a connect in its TLS
    // handshake): that ends too.
    Base::close();
    if (!wasOpen) return;
    rt::Dynamic hook = __onCloseSocket.get();
    if (hook.isFunction()) hook(self());
  }

  std::shared_ptr<sys::net::Socket> sharedSocket() {
    return std::static_pointer_cast<sys::net::Socket>(this->shared_from_this());
  }

  std::atomic<bool> _closed{true};
  SocketHook __onConnectSocket;
  SocketHook __onCloseSocket;

 private:
  void opened() {
    _closed = false;
    rt::Dynamic hook = __onConnectSocket.get();
    if (hook.isFunction()) hook(self());
  }
  rt::Dynamic self() { return rt::Dynamic::fromObject(this->shared_from_this()); }
};

// The host argument of connect and bind from a script: a name or a host.
std::shared_ptr<sys::net::Host> hostArg(const rt::Dynamic& host);
// An end of a connection for a script: {host = the Host, port = the port}.
rt::Dynamic hostPortValue(const sys::net::HostPort& end);
// A socket's streams for a script.
rt::Dynamic inputValue(const std::shared_ptr<sys::net::Socket>& socket);
rt::Dynamic outputValue(const std::shared_ptr<sys::net::Socket>& socket);

// The members that scripts reach by name, the same for both sockets.
template <class S>
void describeSessionSocket(rt::ClassBuilder<S>& c) {
  // Its methods guard what they reach; the hooks run in the turn (the
  // function's call takes it), its fields and properties take it.
  c.threadRule(rt::ThreadRule::OwnLock);
  c.template ctor<>();
  c.field("_closed", &S::_closed, rt::readOnly);
  // The hooks are read and written under their own lock, by name too.
  auto hook = [&c](const char* name, SocketHook S::*mp) {
    c.propFn(
        name, [mp](rt::Object* o) { return (static_cast<S*>(o)->*mp).get(); },
        [mp](rt::Object* o, const rt::Dynamic& v) {
          (static_cast<S*>(o)->*mp).set(v);
          return v;
        });
  };
  hook("__onConnectSocket", &S::__onConnectSocket);
  hook("__onCloseSocket", &S::__onCloseSocket);
  c.methodFn("connect", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<S*>(o)->connect(*hostArg(rt::arg(a, 0)), rt::argOr(a, 1, 0));
    return rt::Dynamic();
  });
  c.methodFn("bind", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<S*>(o)->bind(*hostArg(rt::arg(a, 0)), rt::argOr(a, 1, 0));
    return rt::Dynamic();
  });
  c.methodFn("close", 0, [](rt::Object* o, rt::DynamicArgs) {
    static_cast<S*>(o)->close();
    return rt::Dynamic();
  });
  c.methodFn("shutdown", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<S*>(o)->shutdown(rt::argOr(a, 0, false), rt::argOr(a, 1, false));
    return rt::Dynamic();
  });
  c.methodFn("listen", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<S*>(o)->listen(rt::argOr(a, 0, 1));
    return rt::Dynamic();
  });
  c.methodFn("setTimeout", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<S*>(o)->setTimeout(rt::argOr(a, 0, 0.0));
    return rt::Dynamic();
  });
  c.methodFn("setBlocking", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<S*>(o)->setBlocking(rt::argOr(a, 0, true));
    return rt::Dynamic();
  });
  c.methodFn("write", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<S*>(o)->write(rt::argOr<std::string>(a, 0, ""));
    return rt::Dynamic();
  });
  c.methodFn("read", 0, [](rt::Object* o, rt::DynamicArgs) { return rt::Dynamic(static_cast<S*>(o)->read()); });
  c.methodFn("readLine", 0, [](rt::Object* o, rt::DynamicArgs) {
    return rt::Dynamic(static_cast<S*>(o)->input().readLine());
  });
  c.methodFn("port", 0, [](rt::Object* o, rt::DynamicArgs) { return rt::Dynamic(static_cast<S*>(o)->host().port); });
  c.methodFn("accept", 0, [](rt::Object* o, rt::DynamicArgs) { return rt::Dynamic::fromObject(static_cast<S*>(o)->accept()); });
  c.methodFn("peer", 0, [](rt::Object* o, rt::DynamicArgs) { return hostPortValue(static_cast<S*>(o)->peer()); });
  c.methodFn("host", 0, [](rt::Object* o, rt::DynamicArgs) { return hostPortValue(static_cast<S*>(o)->host()); });
  c.methodFn("waitForRead", 0, [](rt::Object* o, rt::DynamicArgs) {
    static_cast<S*>(o)->waitForRead();
    return rt::Dynamic();
  });
  c.methodFn("setFastSend", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<S*>(o)->setFastSend(rt::argOr(a, 0, true));
    return rt::Dynamic();
  });
  c.propFn("input", [](rt::Object* o) { return inputValue(static_cast<S*>(o)->sharedSocket()); });
  c.propFn("output", [](rt::Object* o) { return outputValue(static_cast<S*>(o)->sharedSocket()); });
  c.field("custom", &S::custom);
}

}  // namespace hlua
