#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "rt/Object.h"
#include "sys/io/Output.h"
#include "sys/net/HTTPRequest.h"
#include "sys/net/Socket.h"

namespace sys::net {

// The output of one connection: what is written is gathered and goes out
// on flush (or once a good amount has gathered), through the server's
// outbox when the socket is a server's connection, so that a peer that
// reads slowly holds up only itself.
class ConnectionOutput : public io::Output {
 public:
  explicit ConnectionOutput(std::shared_ptr<Socket> socket) : socket_(std::move(socket)) {}
  ~ConnectionOutput() override;
  ConnectionOutput(const ConnectionOutput&) = delete;
  ConnectionOutput& operator=(const ConnectionOutput&) = delete;
  void writeByte(int c) override;
  int writeBytes(std::span<const std::uint8_t> buf, int pos, int len) override;
  void flush() override;
  // Sends size bytes of the open file fd after what was written, on the
  // next flush or write, the two leaving together; fd is closed by the time
  // the connection is done with it.
  void sendFile(int fd, std::int64_t size);
  void closeAfterSending();

 private:
  std::shared_ptr<Socket> socket_;
  std::string pending_;
  int fileFd_ = -1;  // a file to go after pending_, not queued yet
  std::int64_t fileSize_ = 0;
};

// One connection of the HTTP server: the response under construction
// (status, headers, body) and its HTTP/1.1 form on the wire. Header names
// and values that would break the header block (CR, LF, NUL) are refused.
class WebServerClient : public rt::Object {
  QN_OBJECT(WebServerClient)
 public:
  struct ResponseCode {
    int code = 200;
    std::string text = "OK";
  };

  using MimeTable = std::map<std::string, std::string>;

  explicit WebServerClient(std::shared_ptr<Socket> socket);

  // File name extensions and their content types. The connections share
  // one table until one of them is given a table of its own.
  const MimeTable& mime() const { return *mime_; }
  void setMime(MimeTable table) { mime_ = std::make_shared<const MimeTable>(std::move(table)); }
  std::shared_ptr<Socket> socket;
  ConnectionOutput output;
  std::optional<std::string> bufferOutput;
  ResponseCode responseCode;
  std::map<std::string, std::string> responseHeaders;
  std::shared_ptr<HTTPRequest> request;

  std::shared_ptr<HTTPRequest> readRequest(const std::vector<std::uint8_t>& bytes, int pos, int len);
  virtual void processRequest(const std::shared_ptr<HTTPRequest>& req, const std::optional<std::string>& root);
  std::string getFileContentType(const std::string& path) const;
  virtual std::map<std::string, std::string> createResponseHeaders();
  void setHeader(const std::string& name, const std::string& value);
  void writeString(const std::optional<std::string>& text);
  void setRedirect(const std::string& url);
  void finalize();
  void setError(int code, const std::string& text, const std::optional<std::string>& message);
  std::shared_ptr<HTTPRequest> getRequest() const { return request; }
  void sendData(const std::string& text);
  void sendHeaders();

  // The server's side of one exchange: whether the connection ends after
  // this response (set before processRequest), and the end of the response.
  bool closeAfterResponse = false;
  bool headersSent = false;  // the status line of the current response has gone out
  void endResponse();
  // Answers a request the server refused with its status, and ends the connection.
  void answerRefused(int code);
  // Told once the server has answered a request that processRequest did
  // not see through (one refused, one whose processing failed), with the
  // request's path (as its url; empty when unknown).
  virtual void answered(const std::string& path) {}
  // Answers req at once when that needs nothing of the worker (no script,
  // no hook, nothing that could fail half-way); false leaves it, untouched,
  // to processRequest on the worker. Called on the connection's polling
  // thread while no other request of the connection is under way.
  virtual bool answerInPlace(const std::shared_ptr<HTTPRequest>& req) { return false; }

  static std::string reasonPhrase(int code);
  // The current time in the form of the Date header (GMT).
  static std::string httpDate();

 protected:
  void requireStarted() const;
  // The table every connection of this class starts with.
  static std::shared_ptr<const MimeTable> baseMime();
  std::shared_ptr<const MimeTable> mime_;
};

}  // namespace sys::net
