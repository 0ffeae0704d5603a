#pragma once

#include <memory>
#include <string>

#include "nme/events/EventDispatcher.h"
#include "nme/net/NetConnection.h"
#include "rt/Dynamic.h"

namespace nme::net {

// A video stream over a net connection. This target decodes no video: a
// stream without a connected connection, and every play, reports its
// failure through "netStatus" and shows nothing.
class NetStream : public events::EventDispatcher {
  QN_OBJECT(NetStream)
 public:
  explicit NetStream(std::shared_ptr<NetConnection> connection = nullptr, std::string peerID = std::string());

  double time = 0;
  double bytesLoaded = 0;
  double bytesTotal = 0;
  double bufferTime = 0.1;
  double bufferLength = 0;
  rt::Dynamic client;
  std::string peerID;

  void play(const rt::Dynamic& name);
  void pause() {}
  void resume() {}
  void togglePause() {}
  void seek(double) {}
  void close();

 private:
  void status(const char* code, const char* level);
  std::shared_ptr<NetConnection> connection_;
};

}  // namespace nme::net
