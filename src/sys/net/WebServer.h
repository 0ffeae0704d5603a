#pragma once

#include <memory>
#include <string>

#include "sys/net/ThreadSocketServer.h"
#include "sys/net/WebServerClient.h"

namespace sys::net {

// The HTTP/1.1 layer over the socket server: the bytes of a connection are
// framed into requests (the header block up to its empty line, then the
// body its Content-Length announces; pipelined requests wait their turn),
// and each request goes to the connection's WebServerClient on the worker.
// A request the framing refuses is answered with its status (400, 405, 413,
// 431, 501, 505) and the connection ends.
//
// The connection objects come from clientConnected, which a derived server
// supplies; without one there is nobody to answer.
class WebServer : public ThreadSocketServer {
  QN_OBJECT(WebServer)
 public:
  WebServer(std::string host, int port);

  // Largest header block; a longer one is answered with 431.
  int maxHeadSize = 16384;

 protected:
  void installWebHooks();
  // While the dispatch below is the one in place: each job answers one
  // request, and nothing after it in the job needs the answer gone.
  bool holdsAnswers() const override;
};

}  // namespace sys::net
