/*
 * Builds the HTTP response of one connection and hands its bytes to the socket server's queue.
 * processRequest resets the response state and opens a text buffer, which writeString fills;
 * finalize turns status, headers and buffer into bytes in ConnectionOutput, while sendData does so
 * for a text given whole. ConnectionOutput gathers small writes and passes them on, with an open
 * file if there is one, through ThreadSocketServer's static queue functions. endResponse comes
 * last: it flushes what is left and, when closeAfterResponse is set, has the connection end after
 * the final byte.
 */
#include "sys/net/WebServerClient.h"

#include <ctime>
#include <unistd.h>

#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "sys/io/IoError.h"
#include "sys/net/ReflectHelpers.h"
#include "sys/net/ThreadSocketServer.h"

namespace sys::net {

namespace {

// Gathered output goes out once it reaches this size.
constexpr std::size_t FLUSH_AT = 64 * 1024;

// sendHeaders joins names and values into lines as they stand, so a line break inside one would
// start a header of its own: the value "a\r\nB: c" would go out as two. Callers check before they
// store, so a throw leaves the response unchanged.
void checkHeaderText(const std::string& what, const std::string& text) {
  for (char c : text)
    if (c == '\r' || c == '\n' || c == '\0') throw rt::Error("Invalid character in header " + what);
}

}  // namespace

// A descriptor still held here was never handed over by flush; after the hand-over fileFd_ is -1
// and the server closes the file.
ConnectionOutput::~ConnectionOutput() {
  if (fileFd_ >= 0) ::close(fileFd_);
}

void ConnectionOutput::writeByte(int c) {
  // pending_ goes out ahead of the held file, so a byte added now would overtake it. Flushing
  // first keeps the order of the writes.
  if (fileFd_ >= 0) flush();
  pending_ += static_cast<char>(c);
  if (pending_.size() >= FLUSH_AT) flush();
}

int ConnectionOutput::writeBytes(std::span<const std::uint8_t> buf, int pos, int len) {
  io::checkBounds(buf.size(), pos, len);
  if (fileFd_ >= 0) flush();
  pending_.append(reinterpret_cast<const char*>(buf.data()) + pos, static_cast<std::size_t>(len));
  if (pending_.size() >= FLUSH_AT) flush();
  return len;
}

void ConnectionOutput::flush() {
  std::string out;
  // Emptied before the queue calls, which raise on a failed write: a later flush then cannot send
  // the same bytes again.
  out.swap(pending_);
  if (fileFd_ >= 0) {
    int fd = fileFd_;
    // Ownership passes with the call below, so the field is cleared first; otherwise the
    // destructor would close the descriptor a second time.
    fileFd_ = -1;
    ThreadSocketServer::queueFile(socket_, fd, fileSize_, std::move(out));
    return;
  }
  if (out.empty()) return;
  ThreadSocketServer::queueBytes(socket_, std::move(out));
}

// Takes over fd but sends nothing until the next flush, so headers written before it leave
// together with the file's start. Only one file is held at a time; a second pushes out the first.
void ConnectionOutput::sendFile(int fd, std::int64_t size) {
  if (fileFd_ >= 0) flush();
  fileFd_ = fd;
  fileSize_ = size;
}

void ConnectionOutput::closeAfterSending() {
  // The close takes effect after what is already queued, so gathered bytes must be queued before
  // it.
  flush();
  ThreadSocketServer::queueClose(socket_);
}

std::shared_ptr<const WebServerClient::MimeTable> WebServerClient::baseMime() {
  static const auto table = std::make_shared<const MimeTable>(MimeTable{
      {"css", "text/css"},
      {"gif", "image/gif"},
      {"html", "text/html"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"js", "application/javascript"},
      {"png", "image/png"},
      {"txt", "text/plain"},
      {"xml", "text/xml"}});
  return table;
}

WebServerClient::WebServerClient(std::shared_ptr<Socket> socket_)
    : socket(socket_), output(socket_), mime_(baseMime()) {}

std::shared_ptr<HTTPRequest> WebServerClient::readRequest(const std::vector<std::uint8_t>& bytes, int pos, int len) {
  return HTTPRequest::read(bytes, pos, len);
}

void WebServerClient::processRequest(const std::shared_ptr<HTTPRequest>& req, const std::optional<std::string>&) {
  request = req;
  headersSent = false;
  responseCode = {200, "OK"};
  // Reads closeAfterResponse, which the caller must therefore set for this request beforehand, as
  // the server's dispatch does; set later, the "Connection: close" header would be missing.
  responseHeaders = createResponseHeaders();
  bufferOutput = std::string();
}

std::string WebServerClient::getFileContentType(const std::string& path) const {
  // Cutting at the last separator keeps a dot in a directory name from counting: "/v1.2/readme"
  // has no extension, while "/v1.2/a.b.png" yields "png".
  std::size_t slash = path.find_last_of("/\\");
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = last.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : last.substr(dot + 1);
  auto it = mime_->find(ext);
  return it == mime_->end() ? "unknown/unknown" : it->second;
}

std::string WebServerClient::httpDate() {
  std::time_t now = std::time(nullptr);
  // Kept per thread, so no lock is needed, and the text is formatted again only when the second
  // changes.
  thread_local std::time_t lastTime = -1;
  thread_local std::string lastText;
  if (now == lastTime) return lastText;
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[64];
  // The C locale's names are the ones the header form wants.
  std::strftime(buf, sizeof(buf), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  lastTime = now;
  lastText = buf;
  return lastText;
}

std::map<std::string, std::string> WebServerClient::createResponseHeaders() {
  std::map<std::string, std::string> h{{"Date", httpDate()}};
  if (closeAfterResponse) h["Connection"] = "close";
  return h;
}

// Any one of the three signs is enough. After finalize has taken the buffer, the headers still let
// sendHeaders pass; a refused request has no request object, but setError has filled the headers.
void WebServerClient::requireStarted() const {
  if (!bufferOutput && !request && responseHeaders.empty()) rt::throwNullReference();
}

void WebServerClient::setHeader(const std::string& name, const std::string& value) {
  requireStarted();
  if (name.empty()) throw rt::Error("Invalid header name");
  checkHeaderText("name", name);
  checkHeaderText("value", value);
  responseHeaders[name] = value;
}

// Needs an open buffer, so it throws before processRequest and after finalize. An absent text is
// written as the word "null".
void WebServerClient::writeString(const std::optional<std::string>& text) {
  if (!bufferOutput) rt::throwNullReference();
  *bufferOutput += text ? *text : std::string("null");
}

void WebServerClient::setRedirect(const std::string& url) {
  requireStarted();
  checkHeaderText("value", url);
  responseCode = {301, "Moved Permanently"};
  responseHeaders["Location"] = url;
}

void WebServerClient::finalize() {
  if (!bufferOutput) rt::throwNullReference();
  std::string body = std::move(*bufferOutput);
  // With the buffer closed, a second finalize throws instead of sending another response.
  bufferOutput.reset();
  // Counts bytes and replaces any length set earlier. The body setError(404, "Not Found") makes
  // without a message gives 31.
  responseHeaders["Content-Length"] = std::to_string(body.size());
  sendHeaders();
  output.writeString(body);
  output.flush();
}

// Drops the text and headers gathered so far, so nothing of a half-built page reaches the error
// answer. It only prepares the response; finalize sends it.
void WebServerClient::setError(int code, const std::string& text, const std::optional<std::string>& message) {
  bufferOutput.reset();
  responseCode = {code, text};
  responseHeaders = createResponseHeaders();
  responseHeaders["Content-Type"] = "text/plain";
  std::string body = "Error: " + std::to_string(code) + "\r\nStatus: " + text + "\r\n";
  if (message) body += "Message: " + *message;
  bufferOutput = std::move(body);
}

void WebServerClient::sendData(const std::string& text) {
  requireStarted();
  responseHeaders["Content-Length"] = std::to_string(text.size());
  sendHeaders();
  output.writeString(text);
  output.flush();
}

void WebServerClient::sendHeaders() {
  requireStarted();
  std::string head = "HTTP/1.1 " + std::to_string(responseCode.code) + " " + responseCode.text + "\r\n";
  for (const auto& [name, value] : responseHeaders) head += name + ": " + value + "\r\n";
  head += "\r\n";
  // Set before the write, which may raise: the dispatch then ends the connection rather than
  // adding a 500 to a response already begun.
  headersSent = true;
  output.writeString(head);
}

void WebServerClient::endResponse() {
  if (closeAfterResponse) output.closeAfterSending();
  else output.flush();
}

void WebServerClient::answerRefused(int code) {
  // Must precede setError, whose fresh headers announce the close only if this is set.
  closeAfterResponse = true;
  request.reset();
  setError(code, reasonPhrase(code), std::nullopt);
  // Added after setError, which replaces all headers, and before finalize, which sends them.
  if (code == 405) responseHeaders["Allow"] = "GET, POST";
  finalize();
  endResponse();
}

std::string WebServerClient::reasonPhrase(int code) {
  switch (code) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

QN_REGISTER_CLASS(WebServerClient, "sys.net.WebServerClient", rt::Object) {
  using W = WebServerClient;
  c.ctor<std::shared_ptr<Socket>>();
  reflect::dataField(
      c.info(), "mime", [](rt::Object* o) { return rt::Conv<W::MimeTable>::to(static_cast<W*>(o)->mime()); },
      [](rt::Object* o, const rt::Dynamic& v) {
        static_cast<W*>(o)->setMime(rt::Conv<W::MimeTable>::from(v));
        return v;
      });
  c.field("socket", &W::socket);
  reflect::dataField(c.info(), "output", [](rt::Object*) { return rt::Dynamic(); });
  reflect::dataField(c.info(), "bufferOutput", [](rt::Object* o) {
    const auto& b = static_cast<W*>(o)->bufferOutput;
    return b ? rt::Dynamic::fromObject(rt::Bytes::ofString(*b)) : rt::Dynamic();
  });
  reflect::dataField(
      c.info(), "responseCode",
      [](rt::Object* o) {
        // A new record for each read: changing its fields leaves the response alone, and only
        // assigning a record back takes effect.
        auto r = std::make_shared<rt::Record>();
        r->set("code", rt::Dynamic(static_cast<W*>(o)->responseCode.code));
        r->set("text", rt::Dynamic(static_cast<W*>(o)->responseCode.text));
        return rt::Dynamic::fromObject(r);
      },
      [](rt::Object* o, const rt::Dynamic& v) {
        // A value that is not a record is ignored and the current status stays.
        if (const rt::Record* r = v.asRecord())
          static_cast<W*>(o)->responseCode = {r->get("code").asInt(), r->get("text").toString()};
        return v;
      });
  c.field("responseHeaders", &W::responseHeaders);
  c.field("request", &W::request);
  c.method("processRequest", &W::processRequest);
  c.method("getFileContentType", &W::getFileContentType);
  c.method("createResponseHeaders", &W::createResponseHeaders);
  c.method("setHeader", &W::setHeader);
  c.method("writeString", &W::writeString);
  c.method("setRedirect", &W::setRedirect);
  c.method("finalize", &W::finalize);
  c.method("setError", &W::setError);
  c.method("getRequest", &W::getRequest);
  c.method("sendData", &W::sendData);
  c.method("sendHeaders", &W::sendHeaders);
  c.method("readRequest", &WebServerClient::readRequest);
}

}  // namespace sys::net
