#pragma once

#include <string>

#include "nme/events/EventDispatcher.h"
#include "rt/Dynamic.h"

namespace nme::net {

// The link a net stream plays through. This target knows no media servers:
// connecting to null (progressive play of local files and URLs) succeeds
// at once, any other address fails; either way "netStatus" tells.
class NetConnection : public events::EventDispatcher {
  QN_OBJECT(NetConnection)
 public:
  NetConnection() = default;

  bool connected = false;
  std::string uri;

  void connect(const rt::Dynamic& command);
  void close();

 private:
  void status(const char* code, const char* level);
};

}  // namespace nme::net
