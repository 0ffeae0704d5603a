/*
 * Registers the two socket stream classes with the script runtime, each self-locking and with its
 * members taken from a shared stream description.
 */
#include "hlua/SocketStreams.h"

#include "rt/Bind.h"
#include "sys/io/StreamBinding.h"

namespace hlua {

QN_REGISTER_CLASS(SocketInputStream, "hlua.SocketInputStream", rt::Object) {
  c.threadRule(rt::ThreadRule::OwnLock);
  sys::io::describeInput(c);
}

QN_REGISTER_CLASS(SocketOutputStream, "hlua.SocketOutputStream", rt::Object) {
  c.threadRule(rt::ThreadRule::OwnLock);
  sys::io::describeOutput(c);
}

}  // namespace hlua
