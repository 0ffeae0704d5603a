/*
 * Answers every play with an error event and otherwise keeps fields for the program. play picks
 * the error by the state of the connection passed to the constructor, and status wraps it in a
 * netStatus event.
 */
#include "nme/net/NetStream.h"

#include "nme/events/NetStatusEvent.h"
#include "rt/Bind.h"
#include "rt/Record.h"

namespace nme::net {

NetStream::NetStream(std::shared_ptr<NetConnection> connection, std::string peer)
    : peerID(std::move(peer)), connection_(std::move(connection)) {}

void NetStream::status(const char* code, const char* level) {
  dispatchEvent(std::make_shared<events::NetStatusEvent>(events::NetStatusEvent::NET_STATUS, false, false,
                                                         rt::makeRecord({{"code", code}, {"level", level}})));
}

void NetStream::play(const rt::Dynamic&) {
  // The null test comes first, so a stream built without a connection reports Failed; one with a
  // connected connection reports StreamNotFound, whatever the name.
  if (!connection_ || !connection_->connected) {
    status("NetStream.Play.Failed", "error");
    return;
  }
  status("NetStream.Play.StreamNotFound", "error");
}

// Resets only the time; the connection stays, and no event is dispatched.
void NetStream::close() { time = 0; }

QN_REGISTER_CLASS(NetStream, "nme.net.NetStream", events::EventDispatcher) {
  using S = NetStream;
  c.ctor<std::shared_ptr<NetConnection>, std::string>(rt::declared, rt::declared);
  c.field("time", &S::time);
  c.field("bytesLoaded", &S::bytesLoaded);
  c.field("bytesTotal", &S::bytesTotal);
  c.field("bufferTime", &S::bufferTime);
  c.field("bufferLength", &S::bufferLength);
  c.field("client", &S::client);
  c.field("peerID", &S::peerID);
  c.method("play", &S::play);
  c.method("pause", &S::pause);
  c.method("resume", &S::resume);
  c.method("togglePause", &S::togglePause);
  c.method("seek", &S::seek);
  c.method("close", &S::close);
}

}  // namespace nme::net
