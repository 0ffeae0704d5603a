#include "hlua/SocketStreams.h"

#include "rt/Bind.h"
#include "sys/io/StreamBinding.h"

namespace hlua {

// A stream is used as its socket is: each of its calls is a use of the socket.
QN_REGISTER_CLASS(SocketInputStream, "hlua.SocketInputStream", rt::Object) {
  c.threadRule(rt::ThreadRule::AsIs);
  sys::io::describeInput(c);
}

QN_REGISTER_CLASS(SocketOutputStream, "hlua.SocketOutputStream", rt::Object) {
  c.threadRule(rt::ThreadRule::AsIs);
  sys::io::describeOutput(c);
}

}  // namespace hlua
