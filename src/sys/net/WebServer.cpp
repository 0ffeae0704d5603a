#include "sys/net/WebServer.h"

#include <algorithm>

#include "rt/Bind.h"
#include "rt/Trace.h"
#include "sys/net/ReflectHelpers.h"

namespace sys::net {

namespace {

// One framed request, or the status of a refused one, on its way to the worker.
class Framed : public rt::Object {
 public:
  std::shared_ptr<HTTPRequest> request;
  int error = 0;
  std::string path;  // of a refused request, when its request line names one
  bool keepAlive = true;
};

void traceHere(const std::string& text) {
  rt::trace(rt::Dynamic(text), rt::PosInfos{"sys.net.WebServer", "readClientMessage", 0, "WebServer"});
}

// The dispatch of a framed request to its connection, on the worker.
struct Dispatch {
  void operator()(const rt::Dynamic& client, const rt::Dynamic& msg) const {
    auto c = client.isObject() ? std::dynamic_pointer_cast<WebServerClient>(client.asObject()) : nullptr;
    auto f = msg.isObject() ? std::dynamic_pointer_cast<Framed>(msg.asObject()) : nullptr;
    if (!c) rt::throwNullReference();
    if (!f) return;
    if (f->error) {
      c->answerRefused(f->error);
      c->answered(f->path);
      return;
    }
    c->closeAfterResponse = !f->keepAlive;
    try {
      c->processRequest(f->request, std::nullopt);
    } catch (...) {
      // Before the first byte the failure is answered with a 500; after
      // it the connection cannot go on from the middle of a response.
      if (!c->headersSent) {
        c->setError(500, "Internal Server Error", std::nullopt);
        c->finalize();
      } else {
        c->closeAfterResponse = true;
      }
      c->endResponse();
      c->answered(c->request ? c->request->url : f->request->url);
      throw;
    }
    c->endResponse();
  }
};

}  // namespace

WebServer::WebServer(std::string host_, int port_) : ThreadSocketServer(std::move(host_), port_) { installWebHooks(); }

void WebServer::installWebHooks() {
  // The base's defaults are in place already; a derived server's
  // constructor, which runs after this one, may replace these in turn.
  readClientMessage = [this](const rt::Dynamic& client, const std::vector<std::uint8_t>& buf, int pos,
                           int len) -> std::optional<Message> {
    if (!client.isObject() || !std::dynamic_pointer_cast<WebServerClient>(client.asObject())) {
      traceHere(rt::NULL_OBJECT_REFERENCE);
      return Message{rt::Dynamic(), len, true};
    }
    std::string_view data(reinterpret_cast<const char*>(buf.data()) + pos, static_cast<std::size_t>(len));
    std::size_t maxHead = static_cast<std::size_t>(std::min(maxHeadSize, maxBufferSize));
    HTTPRequest::Frame f = HTTPRequest::frame(data, maxHead, static_cast<std::size_t>(maxBufferSize));
    if (f.error == 0 && !f.request) return std::nullopt;
    auto framed = std::make_shared<Framed>();
    if (f.error) {
      traceHere(HTTPError(f.error).message());
      framed->error = f.error;
      framed->path = std::move(f.path);
      return Message{rt::Dynamic::fromObject(framed), len, true};
    }
    framed->request = f.request;
    framed->keepAlive = f.keepAlive;
    // A request that asks to close is the peer's last: its connection may
    // close once the answer is out.
    return Message{rt::Dynamic::fromObject(framed), f.length, !f.keepAlive, !f.keepAlive};
  };
  // A connection beyond the room is told to come back, never dropped unanswered.
  if (!busyAnswer)
    busyAnswer = [] {
      const std::string body = "Error: 503\r\nStatus: Service Unavailable\r\n";
      return "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\nContent-Type: text/plain\r\nDate: " + WebServerClient::httpDate() +
             "\r\nRetry-After: 1\r\n\r\n" + body;
    };
  clientMessage = Dispatch{};
  // What a connection can answer without the worker (a plain file, say)
  // is answered on the polling thread that read it, as long as the
  // dispatch above is the one in place.
  if (!answerInPlace)
    answerInPlace = [this](const rt::Dynamic& client, const rt::Dynamic& msg) {
      if (!clientMessage.target<Dispatch>() || !client.isObject() || !msg.isObject()) return false;
      auto c = std::dynamic_pointer_cast<WebServerClient>(client.asObject());
      auto f = std::dynamic_pointer_cast<Framed>(msg.asObject());
      if (!c || !f || f->error || !f->request) return false;
      c->closeAfterResponse = !f->keepAlive;
      if (!c->answerInPlace(f->request)) return false;
      c->endResponse();
      return true;
    };
}

bool WebServer::holdsAnswers() const { return clientMessage.target<Dispatch>() != nullptr && afterEventIsDefault(); }

QN_REGISTER_CLASS(WebServer, "sys.net.WebServer", ThreadSocketServer) {
  c.ctor<std::string, int>();
}

}  // namespace sys::net
