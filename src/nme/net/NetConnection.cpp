/*
 * Answers connection requests at once, with no network traffic: connect accepts only null or the
 * text "null", and close undoes it. Both set the state first and then dispatch through status, so
 * a listener already sees the new connected value.
 */
#include "nme/net/NetConnection.h"

#include "nme/events/NetStatusEvent.h"
#include "rt/Bind.h"
#include "rt/Record.h"

namespace nme::net {

void NetConnection::status(const char* code, const char* level) {
  dispatchEvent(std::make_shared<events::NetStatusEvent>(events::NetStatusEvent::NET_STATUS, false, false,
                                                         rt::makeRecord({{"code", code}, {"level", level}})));
}

void NetConnection::connect(const rt::Dynamic& command) {
  if (command.isNull() || (command.isString() && command.asString() == "null")) {
    connected = true;
    uri = "null";
    status("NetConnection.Connect.Success", "status");
    return;
  }
  // A failed connect also ends an earlier successful one, without a Closed event.
  connected = false;
  uri = command.toString();
  status("NetConnection.Connect.Failed", "error");
}

void NetConnection::close() {
  // Closing twice, or after a failure, dispatches nothing.
  if (!connected) return;
  connected = false;
  status("NetConnection.Connect.Closed", "status");
}

QN_REGISTER_CLASS(NetConnection, "nme.net.NetConnection", events::EventDispatcher) {
  c.ctor<>();
  c.field("connected", &NetConnection::connected);
  c.field("uri", &NetConnection::uri);
  c.method("connect", &NetConnection::connect);
  c.method("close", &NetConnection::close);
}

}  // namespace nme::net
