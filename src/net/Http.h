#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace sys::io {
class Input;
class Output;
}
namespace sys::net {
class Socket;
}

namespace net {

// The system's blocking HTTP/1.1 client. One object describes one request
// target; request() opens a connection of its own (TLS for "https://",
// verified against the system's roots and the host name), sends the whole
// request, reads the whole response and reports through the callbacks,
// all on the calling thread before it returns. Redirects are not followed.
//
// The URL's host ends at its port, path, query or fragment (anything else
// in it is "Invalid URL"); a host outside ASCII is looked up, sent and
// checked against the certificate by its A-labels, as browsers do.
//
// Connecting, sending and every read are bounded by cnxTimeout; the whole
// exchange by requestDeadline when one is set. Header
// names and values, parameter names and the upload's names must not hold
// CR or LF: such a request fails with "Invalid header" before anything is
// sent. HTTPS through a proxy is refused.
class Http : public rt::Object {
  QN_OBJECT(Http)
 public:
  struct Proxy {
    std::string host;
    int port = 0;
  };
  struct Entry {
    std::string name;  // `header` or `param`
    std::string value;
  };
  struct FileRecord {
    std::string param;
    std::shared_ptr<sys::io::Input> io;
    std::int64_t size = 0;
    std::string mimeType;
    std::string filename;
  };

  explicit Http(std::string url, std::optional<std::string> method = std::nullopt);

  std::optional<std::string> method;
  std::string url;
  std::optional<std::string> responseData;
  bool noShutdown = false;
  double cnxTimeout = 10.0;
  // Seconds the whole exchange may take, from the connect to the body's
  // last byte, however the peer trickles (0: no bound). Past it the
  // request fails with "Timeout".
  double requestDeadline = 0;
  std::optional<std::map<std::string, std::string>> responseHeaders;
  std::optional<int> chunk_size;
  std::optional<std::string> chunk_buf;
  std::optional<FileRecord> file;
  std::optional<std::string> postData;
  std::optional<std::string> postBytes;
  std::vector<Entry> headers;  // front first: the last one added comes first
  std::vector<Entry> params;
  std::shared_ptr<sys::net::Socket> socket;
  // When set, the response body goes here as it arrives, through one
  // buffer, and is not gathered: a download of any size in constant memory.
  // The callbacks then see an empty body.
  std::shared_ptr<sys::io::Output> downloadTo;

  std::function<void(const std::string&)> onData;
  std::function<void(const std::string&)> onBytesData;
  std::function<void(const std::string&)> onError;
  std::function<void(int)> onStatus;
  std::function<bool(std::optional<std::int64_t> total, std::int64_t loaded)> onResponseProgress;

  // Process-wide; null for none. Read at every exchange.
  static std::optional<Proxy> PROXY;
  static std::optional<Proxy> proxy();
  static void setProxy(std::optional<Proxy> proxy);

  // Makes the connection of an exchange (TLS or not) when the caller gives
  // none. The default makes the OS layer's sockets; the session layer puts
  // its own socket classes here.
  using SocketFactory = std::function<std::shared_ptr<sys::net::Socket>(bool tls)>;
  static void setSocketFactory(SocketFactory factory);

  Http& setHeader(const std::string& header, const std::string& value);
  Http& addHeader(const std::string& header, const std::string& value);
  Http& setParameter(const std::string& param, const std::string& value);
  Http& addParameter(const std::string& param, const std::string& value);
  // The body is taken as given: a caller that moves it in has it held once.
  void setPostData(std::optional<std::string> data);
  void setPostBytes(std::optional<std::string> bytes);
  void fileTransfer(const std::string& param, const std::string& filename, std::shared_ptr<sys::io::Input> io,
                    std::int64_t size, const std::optional<std::string>& mimeType);

  void request(const std::optional<bool>& post);
  // The exchange itself: the body goes to output; sock is used when given.
  void customRequest(bool post, std::string& output, std::shared_ptr<sys::net::Socket> sock,
                     const std::optional<std::string>& method);
  void cancel();

  void writeBody(const std::string& body, const std::shared_ptr<sys::io::Input>& fileInput, std::int64_t fileSize,
                 const std::optional<std::string>& boundary, sys::net::Socket& sock);
  void readHttpResponse(std::string& output, sys::net::Socket& sock);
  // Feeds length bytes to the chunk decoder; false once the body is over.
  bool readChunk(std::string& output, const std::uint8_t* buffer, int length);

  static std::string requestUrl(const std::string& url);

  static std::string urlEncode(const std::string& text);

 private:
  static std::mutex proxyMutex_;
  // The exchange sets socket under this lock, for cancel from any thread.
  void setSocket(std::shared_ptr<sys::net::Socket> s);
  std::mutex socketMutex_;
  std::atomic<bool> exchanging_{false};
  bool chunkFailed_ = false;
  // The end of the exchange under way (requestDeadline), if any.
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  // Before a wait on sock: its time-out is what is left, at most cnxTimeout;
  // raises "Timeout" once the deadline has passed.
  void boundWait(sys::net::Socket& sock);
  // The readers of a response body, by how its end is known.
  struct Body;
  void readChunked(Body& body);
  void readUntilClose(Body& body);
  void readAnnounced(Body& body, std::int64_t length);
  // An announced length gathered in the output itself.
  void readInPlace(Body& body, std::size_t total);
};

}  // namespace net
