#include "net/Http.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

#include "net/SpareRoom.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Bytes.h"
#include "rt/Record.h"
#include "rt/StringTools.h"
#include "sys/io/Input.h"
#include "sys/io/Output.h"
#include "sys/io/IoError.h"
#include "sys/net/Host.h"
#include "sys/net/HostName.h"
#include "sys/net/Socket.h"
#include "sys/ssl/Socket.h"

namespace net {

namespace {

constexpr const char* EXCHANGE_UNDER_WAY =
    "This Http is making a request already: one request at a time (make another Http for another at once)";

// Body reads go through one buffer of this size.
constexpr int READ_BUFFER = 256 * 1024;
// The header block is read in pieces of this size.
constexpr std::size_t HEAD_READ = 16 * 1024;
// The longest response header block taken.
constexpr std::size_t MAX_HEAD = 64 * 1024;
// The largest announced length whose room the output takes at once; a
// longer body grows it as it arrives.
constexpr std::int64_t MAX_RESERVE = 512 * 1024 * 1024;
constexpr int FILE_PIECE = 256 * 1024;
// Seconds from which requestDeadline bounds nothing (about a hundred years).
constexpr double LONGEST_DEADLINE = 100.0 * 365 * 24 * 3600;
// A body up to this size is sent in one write with the head.
constexpr std::size_t INLINE_BODY = 64 * 1024;
// A body larger than this goes out in pieces of WRITE_PIECE bytes, each
// bounded by the deadline.
constexpr std::size_t STAGED_BODY = 1 << 20;
constexpr std::size_t WRITE_PIECE = 256 * 1024;

std::mutex factoryMutex;
Http::SocketFactory& factory() {
  static Http::SocketFactory f = [](bool tls) -> std::shared_ptr<sys::net::Socket> {
    if (tls) return std::make_shared<sys::ssl::Socket>();
    return std::make_shared<sys::net::Socket>();
  };
  return f;
}

// A body of this size or more, of an announced length, is gathered in room
// of its own: the spare room when that fits, else fresh room whose pages
// are placed ahead of the bytes.
constexpr std::size_t LARGE_BODY = 4 << 20;
// The largest room kept spare between exchanges.
constexpr std::size_t MAX_SPARE = 256 << 20;

// The kernel's copy to the reader, like memcpy, slows to a fraction of its
// pace when the destination lies a few bytes past the source within their
// pages (a distance from 1 to NEAR_DISTANCE - 1 bytes modulo PAGE). A file
// sent from the page cache has each byte of the body at the page offset of
// its place in the file, and large room from malloc starts 16 bytes into a
// page: read straight into place, every byte would be copied at that
// distance.
constexpr std::uintptr_t PAGE = 4096;
constexpr std::uintptr_t NEAR_DISTANCE = 64;
// Whether a body whose first byte goes to at is read through the staging
// buffer rather than straight into place.
bool staged(const char* at) {
  std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(at) % PAGE;
  return offset != 0 && offset < NEAR_DISTANCE;
}

// The room of the last large body the client gathered for itself (one the
// callbacks only read), kept for the next one.
SpareRoom& spareRoom() {
  static SpareRoom* s = new SpareRoom(LARGE_BODY, MAX_SPARE);  // used until the process ends
  return *s;
}

bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// A name inside a quoted multipart parameter: quotes and line breaks are
// percent-encoded, as browsers send them.
std::string quotedPart(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '"') out += "%22";
    else if (c == '\r') out += "%0D";
    else if (c == '\n') out += "%0A";
    else out += c;
  }
  return out;
}

std::string trimSpace(const std::string& s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  std::size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The leading digits as an integer, or nothing.
std::optional<std::int64_t> leadingInt(const std::string& s) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  std::int64_t v = 0;
  std::size_t start = i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - start < 18) v = v * 10 + (s[i++] - '0');
  if (i == start) return std::nullopt;
  return neg ? -v : v;
}

void putFront(std::vector<Http::Entry>& list, const std::string& name, const std::string& value, bool replace) {
  if (replace) {
    for (auto& e : list)
      if (e.name == name) {
        e.value = value;
        return;
      }
  }
  list.insert(list.begin(), Http::Entry{name, value});
}

struct UrlParts {
  bool tls = false;
  std::string host;
  int port = 0;
  std::string path;
};

// "(https?://)?host(:port)?rest". The host is letters, digits, ".", "_",
// "-" and bytes outside ASCII (a name in UTF-8, sent as its A-labels); it
// ends where the port, the path, the query or the fragment begins, or with
// the URL. A port is digits, ending the same way. A scheme with no host
// after it is read as the host itself.
std::optional<UrlParts> splitUrlFrom(const std::string& url, std::size_t i, bool tls) {
  UrlParts u;
  u.tls = tls;
  std::size_t h = i;
  auto hostChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  auto endsPart = [&url](std::size_t at) { return at == url.size() || url[at] == '/' || url[at] == '?' || url[at] == '#'; };
  while (i < url.size() && hostChar(url[i])) ++i;
  if (i == h || !(endsPart(i) || url[i] == ':')) return std::nullopt;
  std::optional<std::string> host = sys::net::asciiHostName(std::string_view(url).substr(h, i - h));
  if (!host || host->empty()) return std::nullopt;
  u.host = std::move(*host);
  u.port = tls ? 443 : 80;
  if (i < url.size() && url[i] == ':') {
    std::size_t p = ++i;
    while (i < url.size() && std::isdigit(static_cast<unsigned char>(url[i]))) ++i;
    if (i == p || i - p > 5 || !endsPart(i)) return std::nullopt;
    u.port = std::stoi(url.substr(p, i - p));
    if (u.port > 65535) return std::nullopt;
  }
  u.path = url.substr(i);
  if (u.path.empty() || u.path[0] != '/') u.path = "/" + u.path;
  return u;
}

std::optional<UrlParts> splitUrl(const std::string& url) {
  if (url.compare(0, 8, "https://") == 0)
    if (auto u = splitUrlFrom(url, 8, true)) return u;
  if (url.compare(0, 7, "http://") == 0)
    if (auto u = splitUrlFrom(url, 7, false)) return u;
  return splitUrlFrom(url, 0, false);
}

// Raised where the request cannot be made; its text goes to onError.
struct RequestRefused {
  std::string message;
};

}  // namespace

std::optional<Http::Proxy> Http::PROXY;
std::mutex Http::proxyMutex_;

std::optional<Http::Proxy> Http::proxy() {
  std::lock_guard lock(proxyMutex_);
  return PROXY;
}

void Http::setProxy(std::optional<Proxy> p) {
  std::lock_guard lock(proxyMutex_);
  PROXY = std::move(p);
}

void Http::setSocketFactory(SocketFactory f) {
  std::lock_guard lock(factoryMutex);
  factory() = std::move(f);
}

Http::Http(std::string url_, std::optional<std::string> method_) : method(std::move(method_)), url(std::move(url_)) {
  onError = [](const std::string&) {};
  onStatus = [](int) {};
  onResponseProgress = [](std::optional<std::int64_t>, std::int64_t) { return true; };
}

Http& Http::setHeader(const std::string& header, const std::string& value) {
  putFront(headers, header, value, true);
  return *this;
}

Http& Http::addHeader(const std::string& header, const std::string& value) {
  putFront(headers, header, value, false);
  return *this;
}

Http& Http::setParameter(const std::string& param, const std::string& value) {
  putFront(params, param, value, true);
  return *this;
}

Http& Http::addParameter(const std::string& param, const std::string& value) {
  putFront(params, param, value, false);
  return *this;
}

void Http::setPostData(std::optional<std::string> data) {
  postData = std::move(data);
  postBytes.reset();
}

void Http::setPostBytes(std::optional<std::string> bytes) {
  postBytes = std::move(bytes);
  postData.reset();
}

void Http::fileTransfer(const std::string& param, const std::string& filename, std::shared_ptr<sys::io::Input> io,
                        std::int64_t size, const std::optional<std::string>& mimeType) {
  file = FileRecord{param, std::move(io), size, mimeType.value_or("application/octet-stream"), filename};
}

std::string Http::urlEncode(const std::string& text) { return rt::StringTools::urlEncode(text); }

void Http::request(const std::optional<bool>& post) {
  std::string buffer;
  bool failed = false;
  auto callers = onError;
  onError = [&](const std::string& message) {
    // Putting the caller's handler back destroys this function: everything
    // used after that is local.
    Http* self = this;
    auto handler = callers;
    responseData = buffer;
    failed = true;
    self->onError = handler;
    if (handler) handler(message);
  };
  struct Restore {
    Http& h;
    std::function<void(const std::string&)>& callers;
    bool& failed;
    ~Restore() {
      if (!failed) h.onError = callers;
    }
  } restore{*this, callers, failed};
  setSocket(nullptr);
  customRequest(post.value_or(false), buffer, nullptr, std::nullopt);
  if (failed) return;
  onError = callers;
  // The body is held once: it moves into responseData and both callbacks
  // read it there (a script's callback takes its copy before it runs). The
  // callbacks are copies: one may replace them while it runs.
  auto data = onData;
  auto bytes = onBytesData;
  if (data) {
    responseData = std::move(buffer);
    data(*responseData);
    if (bytes) bytes(responseData ? *responseData : std::string());
  } else if (bytes) {
    bytes(buffer);
  }
  // What the callbacks only read is the next large body's room.
  spareRoom().give(std::move(buffer));
}

void Http::customRequest(bool post, std::string& output, std::shared_ptr<sys::net::Socket> sock,
                         const std::optional<std::string>& methodArg) {
  // One exchange at a time: its reads and writes wait on the peer while
  // another thread, or one of its own callbacks, may come to this object.
  if (exchanging_.exchange(true)) throw rt::Error(EXCHANGE_UNDER_WAY);
  struct Done {
    std::atomic<bool>& flag;
    ~Done() { flag = false; }
  } done{exchanging_};
  std::optional<std::string> m = methodArg && !methodArg->empty() ? methodArg : method;
  responseData.reset();
  std::optional<UrlParts> u = splitUrl(url);
  if (!u) {
    if (auto told = onError) told("Invalid URL");
    return;
  }
  std::optional<Proxy> via = proxy();
  try {
    if (via && u->tls) throw RequestRefused{"HTTPS through a proxy is not supported"};
    for (const auto& e : headers)
      if (e.name.empty() || hasLineBreak(e.name) || hasLineBreak(e.value)) throw RequestRefused{"Invalid header"};
    if (m && (m->empty() || hasLineBreak(*m) || m->find(' ') != std::string::npos)) throw RequestRefused{"Invalid method"};
  } catch (const RequestRefused& r) {
    if (auto told = onError) told(r.message);
    return;
  }

  bool multipart = file.has_value();
  if (multipart) post = true;
  std::optional<std::string> boundary;
  std::optional<std::string> form;
  if (multipart) {
    static thread_local std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> digit(0, 999);
    std::string b;
    for (int i = 0; i < 4; ++i) b += std::to_string(digit(random));
    while (b.size() < 38) b = "-" + b;
    boundary = b;
    std::string f;
    for (const auto& p : params)
      f += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + quotedPart(p.name) + "\"\r\n\r\n" + p.value + "\r\n";
    f += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + quotedPart(file->param) + "\"; filename=\"" +
         quotedPart(file->filename) + "\"\r\nContent-Type: " + quotedPart(file->mimeType) + "\r\n\r\n";
    form = std::move(f);
  } else if (!params.empty()) {
    std::string f;
    for (const auto& p : params) {
      if (!f.empty()) f += "&";
      f += urlEncode(p.name) + "=" + urlEncode(p.value);
    }
    form = std::move(f);
  }

  std::string req;
  req += m ? *m + " " : post ? "POST " : "GET ";
  if (via) req += "http://" + u->host + (u->port != 80 ? ":" + std::to_string(u->port) : "");
  req += u->path;
  if (!post && form) {
    req += u->path.find('?') != std::string::npos ? "&" : "?";
    req += *form;
  }
  bool defaultPort = u->port == (u->tls ? 443 : 80);
  req += " HTTP/1.1\r\nHost: " + u->host + (defaultPort ? "" : ":" + std::to_string(u->port)) + "\r\n";
  if (postData) {
    postBytes = std::move(*postData);
    postData.reset();
  }
  if (postBytes) {
    req += "Content-Length: " + std::to_string(postBytes->size()) + "\r\n";
  } else if (post && form) {
    bool callerType = std::any_of(headers.begin(), headers.end(), [](const Entry& e) { return e.name == "Content-Type"; });
    if (multipart || !callerType)
      req += "Content-Type: " + (multipart ? "multipart/form-data; boundary=" + *boundary
                                           : std::string("application/x-www-form-urlencoded")) +
             "\r\n";
    std::int64_t length = static_cast<std::int64_t>(form->size());
    if (multipart) length += file->size + static_cast<std::int64_t>(boundary->size()) + 6;
    req += "Content-Length: " + std::to_string(length) + "\r\n";
  }
  req += "Connection: close\r\n";
  for (const auto& e : headers) req += e.name + ": " + e.value + "\r\n";
  req += "\r\n";
  // A large body goes out from where it is, not copied behind the head.
  bool bodyApart = postBytes && postBytes->size() > INLINE_BODY;
  if (postBytes && !bodyApart) req += *postBytes;
  else if (!postBytes && post && form) req += *form;
  // What goes out after a wait is the exchange's own: the object may change
  // meanwhile. The body is lent and put back.
  std::optional<std::string> bodyBytes;
  if (bodyApart) bodyBytes = std::exchange(postBytes, std::nullopt);
  struct GiveBack {
    Http& h;
    std::optional<std::string>& body;
    ~GiveBack() {
      if (body && !h.postBytes) h.postBytes = std::move(body);
    }
  } giveBack{*this, bodyBytes};
  std::optional<FileRecord> upload = file;

  std::shared_ptr<sys::net::Socket> s = sock;
  try {
    if (!s) {
      SocketFactory make;
      {
        std::lock_guard lock(factoryMutex);
        make = factory();
      }
      s = make(u->tls);
    }
    setSocket(s);
    // Connecting, sending and each read wait at most cnxTimeout, and all
    // of them together at most requestDeadline.
    deadline_.reset();
    // A bound past any exchange (inf, 1e300) is no bound: it is not
    // converted to a clock reading it does not fit.
    if (requestDeadline > 0 && requestDeadline < LONGEST_DEADLINE)
      deadline_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>(requestDeadline));
    s->setTimeout(cnxTimeout);
    // The request goes out in few large writes, the last of them small
    // (a multipart body's closing line): none should wait for an ACK.
    s->setFastSend(true);
    boundWait(*s);
    if (via) s->connect(sys::net::Host(via->host), via->port);
    else s->connect(sys::net::Host(u->host), u->port);
    if (bodyApart) {
      writeBody(req, nullptr, 0, std::nullopt, *s);
      writeBody(*bodyBytes, multipart ? upload->io : nullptr, multipart ? upload->size : 0, boundary, *s);
    } else {
      writeBody(req, multipart ? upload->io : nullptr, multipart ? upload->size : 0, boundary, *s);
    }
    readHttpResponse(output, *s);
    s->close();
  } catch (const std::exception& e) {
    if (s) {
      try {
        s->close();
      } catch (...) {
      }
    }
    std::string text = e.what();
    if (const auto* io = dynamic_cast<const sys::io::IoError*>(&e); io && io->kind() == sys::io::IoErrorKind::Blocked)
      text = "Timeout";
    if (auto told = onError) told(text);
  }
}

void Http::boundWait(sys::net::Socket& sock) {
  if (!deadline_) return;
  double left = std::chrono::duration<double>(*deadline_ - std::chrono::steady_clock::now()).count();
  if (left <= 0) throw sys::io::IoError::blocked();
  double wait = cnxTimeout > 0 ? std::min(cnxTimeout, left) : left;
  if (wait != sock.timeout()) sock.setTimeout(wait);
}

void Http::setSocket(std::shared_ptr<sys::net::Socket> s) {
  std::lock_guard lock(socketMutex_);
  socket = std::move(s);
}

void Http::cancel() {
  std::shared_ptr<sys::net::Socket> s;
  {
    std::lock_guard lock(socketMutex_);
    s = socket;
  }
  if (s) {
    try {
      s->shutdown(true, true);
    } catch (...) {
    }
  }
}

void Http::writeBody(const std::string& body, const std::shared_ptr<sys::io::Input>& fileInput, std::int64_t fileSize,
                     const std::optional<std::string>& boundary, sys::net::Socket& sock) {
  if (body.size() <= STAGED_BODY) {
    boundWait(sock);
    sock.output().writeString(body);
  } else {
    // A large body goes out through one buffer that stays in the cache, as
    // a file's would: the system reads every fresh page of the body itself
    // far slower than a copy into that buffer costs.
    std::vector<std::uint8_t> stage(WRITE_PIECE);
    for (std::size_t at = 0; at < body.size(); at += WRITE_PIECE) {
      std::size_t n = std::min(WRITE_PIECE, body.size() - at);
      std::memcpy(stage.data(), body.data() + at, n);
      boundWait(sock);
      sock.output().writeFullBytes(stage, 0, static_cast<int>(n));
    }
  }
  if (!boundary) return;
  if (fileInput) {
    std::vector<std::uint8_t> piece(FILE_PIECE);
    std::int64_t left = fileSize;
    while (left > 0) {
      int n;
      try {
        n = fileInput->readBytes(piece, 0, static_cast<int>(std::min<std::int64_t>(left, FILE_PIECE)));
      } catch (const sys::io::Eof&) {
        break;
      }
      boundWait(sock);
      sock.output().writeFullBytes(piece, 0, n);
      left -= n;
    }
  }
  sock.output().writeString("\r\n--" + *boundary + "--");
}

// The body of the response under way: what the head's last read brought
// past its end, then the socket; and where its bytes go, the output after
// base or the caller's stream.
//
// A read may wait on the peer without the turn, while another thread may
// change the object: the body keeps its own copies of the stream it writes
// to and of the progress callback.
struct Http::Body {
  Body(Http& http, sys::net::Socket& sock, std::string& output, std::string early,
       std::optional<std::int64_t> announced)
      : http(http),
        sock(sock),
        output(output),
        early(std::move(early)),
        announced(announced),
        base(output.size()),
        downloadTo(http.downloadTo),
        onProgress(http.onResponseProgress) {}

  Http& http;
  sys::net::Socket& sock;
  std::string& output;
  std::string early;
  std::optional<std::int64_t> announced;
  std::size_t base;
  std::size_t earlyAt = 0;
  std::int64_t loaded = 0;
  std::vector<std::uint8_t> buf;
  std::vector<std::uint8_t> stage;
  const std::shared_ptr<sys::io::Output> downloadTo;
  const std::function<bool(std::optional<std::int64_t>, std::int64_t)> onProgress;

  // At most want bytes of the body into to; 0 once the peer has closed.
  int readInto(std::uint8_t* to, int want) {
    if (earlyAt < early.size()) {
      std::size_t n = std::min(static_cast<std::size_t>(want), early.size() - earlyAt);
      std::memcpy(to, early.data() + earlyAt, n);
      earlyAt += n;
      return static_cast<int>(n);
    }
    http.boundWait(sock);
    try {
      return sock.input().readBytes(std::span<std::uint8_t>(to, static_cast<std::size_t>(want)), 0, want);
    } catch (const sys::io::Eof&) {
      return 0;
    }
  }
  // The same into buf.
  int readSome(int want) {
    if (buf.empty()) buf.resize(READ_BUFFER);
    return readInto(buf.data(), want);
  }
  // At most want bytes of the body, the one at offset done of the body
  // first, into the staging buffer and from there to to: the bytes land
  // half a page from where a file's pages hold them, and from there half a
  // page from where they go, so that neither copy runs at a near distance.
  int readStaged(std::uint8_t* to, std::size_t done, int want) {
    if (stage.empty()) stage.resize(READ_BUFFER + 2 * PAGE);
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(stage.data());
    std::uint8_t* page = stage.data() + (PAGE - start % PAGE) % PAGE;
    std::uint8_t* at = page + (done + PAGE / 2) % PAGE;
    int n = readInto(at, want);
    std::memcpy(to, at, static_cast<std::size_t>(n));
    return n;
  }
  // A body of unknown length grows its room by doubling.
  void roomFor(std::size_t n) {
    if (output.size() + n <= output.capacity()) return;
    std::size_t old = output.capacity();
    output.reserve(std::max(old * 2, output.size() + n));
    if (output.capacity() >= LARGE_BODY) placePages(output.data() + old, output.capacity() - old);
  }
  void sink(const std::uint8_t* data, std::size_t n) {
    if (downloadTo) {
      downloadTo->writeFullBytes(std::span<const std::uint8_t>(data, n), 0, static_cast<int>(n));
    } else {
      roomFor(n);
      output.append(reinterpret_cast<const char*>(data), n);
    }
  }
  // Counts n more bytes come; false when the caller wants no more.
  bool progress(int n) {
    loaded += n;
    return onProgress ? onProgress(announced, loaded) : true;
  }
};

void Http::readChunked(Body& body) {
  std::string& output = body.output;
  for (;;) {
    int n = body.readSome(READ_BUFFER);
    if (n == 0) throw rt::Error("Transfer aborted");
    if (!body.progress(n)) break;
    if (!body.downloadTo) body.roomFor(static_cast<std::size_t>(n));
    bool more = readChunk(output, body.buf.data(), n);
    if (body.downloadTo && output.size() > body.base) {
      body.sink(reinterpret_cast<const std::uint8_t*>(output.data()) + body.base, output.size() - body.base);
      output.resize(body.base);
    }
    if (!more) break;
  }
}

void Http::readUntilClose(Body& body) {
  if (!noShutdown) {
    try {
      body.sock.shutdown(false, true);
    } catch (...) {
    }
  }
  for (;;) {
    int n = body.readSome(READ_BUFFER);
    if (n == 0) break;
    if (!body.progress(n)) break;
    body.sink(body.buf.data(), static_cast<std::size_t>(n));
  }
}

void Http::readAnnounced(Body& body, std::int64_t length) {
  if (length <= MAX_RESERVE && !body.downloadTo) {
    readInPlace(body, static_cast<std::size_t>(length));
    return;
  }
  for (std::int64_t left = length; left > 0;) {
    int n = body.readSome(static_cast<int>(std::min<std::int64_t>(left, READ_BUFFER)));
    if (n == 0) throw rt::Error("Transfer aborted");
    if (!body.progress(n)) break;
    body.sink(body.buf.data(), static_cast<std::size_t>(n));
    left -= n;
  }
}

// The body is read straight into its place in the output, a piece at a
// time. Room of its own comes from the spare room when that fits, read over
// as it is; else it is taken at once, its pages placed a step at a time, at
// most a step ahead of what has come, and the piece that the next read
// overwrites is the only one cleared first, while it is in the cache.
void Http::readInPlace(Body& body, std::size_t total) {
  std::string& output = body.output;
  std::size_t base = body.base;
  std::size_t done = 0;
  std::size_t placed = total;
  if (base == 0 && total >= LARGE_BODY && output.capacity() < total) {
    std::string spare = spareRoom().take(total);
    if (spare.size() == total) {
      output = std::move(spare);
    } else {
      output.reserve(total);
      placed = 0;
    }
  } else {
    output.reserve(base + total);
  }
  auto keep = [&] { output.resize(base + done); };
  bool throughStage = staged(output.data() + base);
  try {
    while (done < total) {
      if (placed <= done) {
        std::size_t step = std::min(total - placed, LARGE_BODY);
        placePages(output.data() + base + placed, step);
        placed += step;
      }
      if (output.size() <= base + done) output.resize(base + std::min(total, done + READ_BUFFER));
      int want = static_cast<int>(std::min<std::size_t>(output.size() - base - done, READ_BUFFER));
      auto* to = reinterpret_cast<std::uint8_t*>(output.data()) + base + done;
      int n = throughStage ? body.readStaged(to, done, want) : body.readInto(to, want);
      if (n == 0) throw rt::Error("Transfer aborted");
      if (!body.progress(n)) break;
      done += static_cast<std::size_t>(n);
    }
  } catch (...) {
    keep();
    throw;
  }
  keep();
}

void Http::readHttpResponse(std::string& output, sys::net::Socket& sock) {
  sock.setTimeout(cnxTimeout);
  boundWait(sock);
  // The header block. Reads are large; what one brings past the block's
  // end is the start of the body, taken before the socket's next bytes.
  std::string head;
  std::size_t headEnd = std::string::npos;
  while (headEnd == std::string::npos) {
    if (head.size() > MAX_HEAD) throw rt::Error("Response headers too large");
    std::size_t at = head.size();
    head.resize(at + HEAD_READ);
    boundWait(sock);
    int n = sock.input().readBytes(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(head.data()), head.size()),
                                   static_cast<int>(at), static_cast<int>(HEAD_READ));
    head.resize(at + static_cast<std::size_t>(n));
    headEnd = head.find("\r\n\r\n", at >= 3 ? at - 3 : 0);
  }
  if (headEnd + 4 > MAX_HEAD) throw rt::Error("Response headers too large");
  std::string early = head.substr(headEnd + 4);
  head.resize(headEnd + 4);
  std::vector<std::string> lines;
  for (std::size_t b = 0;;) {
    std::size_t e = head.find("\r\n", b);
    if (e == std::string::npos) {
      lines.push_back(head.substr(b));
      break;
    }
    lines.push_back(head.substr(b, e - b));
    b = e + 2;
  }
  std::optional<std::int64_t> status;
  {
    const std::string& sl = lines[0];
    std::size_t sp = sl.find(' ');
    if (sp != std::string::npos) {
      std::size_t sp2 = sl.find(' ', sp + 1);
      status = leadingInt(sl.substr(sp + 1, sp2 == std::string::npos ? std::string::npos : sp2 - sp - 1));
    }
  }
  if (!status || *status == 0) throw rt::Error("Response status error");
  lines.resize(lines.size() >= 2 ? lines.size() - 2 : 0);
  responseHeaders.emplace();
  std::optional<std::int64_t> announced;
  bool chunked = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::size_t sep = line.find(": ");
    std::string name = sep == std::string::npos ? line : line.substr(0, sep);
    std::string value = sep == std::string::npos ? std::string() : trimSpace(line.substr(sep + 2));
    (*responseHeaders)[name] = value;
    std::string lname = rt::StringTools::toLowerCase(name);
    if (lname == "content-length") {
      announced = leadingInt(value);
    } else if (lname == "transfer-encoding") {
      // The body is chunked when chunked is the last coding applied.
      std::string v = rt::StringTools::toLowerCase(value);
      std::size_t comma = v.rfind(',');
      chunked = trimSpace(comma == std::string::npos ? v : v.substr(comma + 1)) == "chunked";
    }
  }
  int code = static_cast<int>(*status);
  // A copy: the callback may replace it.
  if (auto told = onStatus) told(code);
  chunk_size.reset();
  chunk_buf.reset();
  chunkFailed_ = false;

  Body body(*this, sock, output, std::move(early), announced);
  if (chunked) {
    readChunked(body);
  } else if (!announced) {
    readUntilClose(body);
  } else if (*announced > 0) {
    readAnnounced(body, *announced);
  }
  // A broken chunked body has been reported already, once.
  if (chunkFailed_) return;
  if (code < 200 || code >= 400) throw rt::Error("Http Error #" + std::to_string(code));
}

bool Http::readChunk(std::string& output, const std::uint8_t* buffer, int length) {
  std::string carried;
  const char* data = reinterpret_cast<const char*>(buffer);
  std::size_t len = length > 0 ? static_cast<std::size_t>(length) : 0;
  for (;;) {
    if (!chunk_size) {
      if (chunk_buf) {
        carried = *chunk_buf + std::string(data, len);
        chunk_buf.reset();
        data = carried.data();
        len = carried.size();
      }
      // "hex digits, blanks, an optional extension, CR LF"
      std::string_view text(data, len);
      std::size_t i = 0;
      while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]))) ++i;
      std::size_t digits = i;
      std::size_t lineEnd = text.find("\r\n");
      bool ok = digits > 0 && lineEnd != std::string_view::npos && digits <= lineEnd;
      if (ok) {
        std::size_t j = digits;
        while (j < lineEnd && (text[j] == ' ' || text[j] == '\t')) ++j;
        ok = j == lineEnd || text[j] == ';';
      }
      if (!ok) {
        // Wait for the rest of a size line that has only begun.
        bool couldGrow = lineEnd == std::string_view::npos;
        if (len > 10 || !couldGrow) {
          chunkFailed_ = true;
          if (auto told = onError) told("Invalid chunk");
          return false;
        }
        chunk_buf = std::string(data, len);
        return true;
      }
      // Leading zeros are allowed; a size too large for this client is not.
      std::size_t first = 0;
      while (first + 1 < digits && text[first] == '0') ++first;
      if (digits - first > 12) {
        chunkFailed_ = true;
        if (auto told = onError) told("Invalid chunk");
        return false;
      }
      std::int64_t size = std::stoll(std::string(text.substr(first, digits - first)), nullptr, 16);
      if (size == 0) {
        chunk_size.reset();
        chunk_buf.reset();
        return false;
      }
      chunk_size = static_cast<int>(std::min<std::int64_t>(size, INT32_MAX - 2));
      std::size_t used = lineEnd + 2;
      data += used;
      len -= used;
      if (len == 0) return true;
      continue;
    }
    std::int64_t remaining = *chunk_size;
    // Only the closing CR LF of a chunk can be outstanding below zero: any
    // other count is not one this decoder left, and would step back before
    // the buffer.
    if (remaining < -1) {
      chunk_size.reset();
      chunk_buf.reset();
      chunkFailed_ = true;
      if (auto told = onError) told("Invalid chunk");
      return false;
    }
    if (remaining > static_cast<std::int64_t>(len)) {
      output.append(data, len);
      chunk_size = static_cast<int>(remaining - static_cast<std::int64_t>(len));
      return true;
    }
    std::int64_t end = remaining + 2;
    if (static_cast<std::int64_t>(len) >= end) {
      if (remaining > 0) output.append(data, static_cast<std::size_t>(remaining));
      chunk_size.reset();
      data += end;
      len -= static_cast<std::size_t>(end);
      if (len == 0) return true;
      continue;
    }
    if (remaining > 0) output.append(data, static_cast<std::size_t>(remaining));
    chunk_size = static_cast<int>(remaining - static_cast<std::int64_t>(len));
    return true;
  }
}

std::string Http::requestUrl(const std::string& url) {
  Http h(url);
  std::string kept;
  std::optional<std::string> failure;
  h.onData = [&](const std::string& d) { kept = d; };
  h.onError = [&](const std::string& m) { failure = m; };
  h.request(false);
  if (failure) throw rt::Error(*failure);
  return kept;
}

namespace {

rt::Dynamic entriesValue(const std::vector<Http::Entry>& list, const char* key) {
  auto a = std::make_shared<rt::Array>();
  for (const auto& e : list) {
    auto r = std::make_shared<rt::Record>();
    r->set(key, rt::Dynamic(e.name));
    r->set("value", rt::Dynamic(e.value));
    a->items.push_back(rt::Dynamic::fromObject(r));
  }
  return rt::Dynamic::fromObject(a);
}

template <class F>
void callback(rt::ClassBuilder<Http>& c, const char* name, F Http::*mp) {
  c.propFn(
      name, [mp](rt::Object* o) { return rt::Conv<F>::to(static_cast<Http*>(o)->*mp); },
      [mp](rt::Object* o, const rt::Dynamic& v) {
        static_cast<Http*>(o)->*mp = rt::Conv<F>::from(v);
        return v;
      });
}

rt::Dynamic bytesOrNull(const std::optional<std::string>& b) {
  return b ? rt::Dynamic::fromObject(rt::Bytes::ofString(*b)) : rt::Dynamic();
}

std::optional<std::string> bytesArg(const rt::Dynamic& v) {
  if (v.isNull()) return std::nullopt;
  if (auto b = rt::Conv<std::shared_ptr<rt::Bytes>>::from(v)) return std::string(b->data.begin(), b->data.end());
  return v.toString();
}

}  // namespace

QN_REGISTER_CLASS(Http, "Http", rt::Object) {
  c.ctor<std::string, std::optional<std::string>>(rt::declared);
  c.field("method", &Http::method);
  c.field("url", &Http::url);
  c.field("responseData", &Http::responseData);
  c.field("noShutdown", &Http::noShutdown);
  c.field("cnxTimeout", &Http::cnxTimeout);
  c.field("requestDeadline", &Http::requestDeadline);
  c.field("responseHeaders", &Http::responseHeaders);
  c.field("chunk_size", &Http::chunk_size, rt::readOnly);
  c.propFn("chunk_buf", [](rt::Object* o) { return bytesOrNull(static_cast<Http*>(o)->chunk_buf); });
  c.propFn("file", [](rt::Object* o) {
    const auto& f = static_cast<Http*>(o)->file;
    if (!f) return rt::Dynamic();
    auto r = std::make_shared<rt::Record>();
    r->set("param", rt::Dynamic(f->param));
    r->set("size", rt::Dynamic(static_cast<double>(f->size)));
    r->set("mimeType", rt::Dynamic(f->mimeType));
    r->set("filename", rt::Dynamic(f->filename));
    return rt::Dynamic::fromObject(r);
  });
  c.field("postData", &Http::postData);
  c.propFn(
      "postBytes", [](rt::Object* o) { return bytesOrNull(static_cast<Http*>(o)->postBytes); },
      [](rt::Object* o, const rt::Dynamic& v) {
        static_cast<Http*>(o)->postBytes = bytesArg(v);
        return v;
      });
  c.propFn("headers", [](rt::Object* o) { return entriesValue(static_cast<Http*>(o)->headers, "header"); });
  c.propFn("params", [](rt::Object* o) { return entriesValue(static_cast<Http*>(o)->params, "param"); });
  c.field("socket", &Http::socket);
  callback(c, "onData", &Http::onData);
  c.propFn(
      "onBytesData",
      [](rt::Object* o) {
        auto f = static_cast<Http*>(o)->onBytesData;
        if (!f) return rt::Dynamic();
        return rt::makeTypedFunction(std::function<void(std::shared_ptr<rt::Bytes>)>(
            [f](std::shared_ptr<rt::Bytes> b) { f(b ? std::string(b->data.begin(), b->data.end()) : std::string()); }));
      },
      [](rt::Object* o, const rt::Dynamic& v) {
        if (!v.isFunction()) {
          static_cast<Http*>(o)->onBytesData = nullptr;
        } else {
          static_cast<Http*>(o)->onBytesData = [v](const std::string& bytes) {
            v(rt::Dynamic::fromObject(rt::Bytes::ofString(bytes)));
          };
        }
        return v;
      });
  callback(c, "onError", &Http::onError);
  callback(c, "onStatus", &Http::onStatus);
  c.propFn(
      "onResponseProgress",
      [](rt::Object* o) { return rt::Conv<decltype(Http::onResponseProgress)>::to(static_cast<Http*>(o)->onResponseProgress); },
      [](rt::Object* o, const rt::Dynamic& v) {
        if (!v.isFunction()) {
          static_cast<Http*>(o)->onResponseProgress = nullptr;
        } else {
          // A callback that returns no value stops the transfer.
          static_cast<Http*>(o)->onResponseProgress = [v](std::optional<std::int64_t> total, std::int64_t loaded) {
            rt::Dynamic r = v(total ? rt::Dynamic(static_cast<double>(*total)) : rt::Dynamic(),
                              rt::Dynamic(static_cast<double>(loaded)));
            return r.asBool();
          };
        }
        return v;
      });
  c.staticProp(
      "PROXY",
      +[]() -> rt::Dynamic {
        auto p = Http::proxy();
        if (!p) return rt::Dynamic();
        auto r = std::make_shared<rt::Record>();
        r->set("host", rt::Dynamic(p->host));
        r->set("port", rt::Dynamic(p->port));
        return rt::Dynamic::fromObject(r);
      },
      +[](rt::Dynamic v) {
        const rt::Record* r = v.asRecord();
        if (!r) {
          Http::setProxy(std::nullopt);
          return;
        }
        Http::setProxy(Http::Proxy{r->get("host").toString(), r->get("port").asInt()});
      });
  c.methodFn("setHeader", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Http*>(o)->setHeader(rt::argOr<std::string>(a, 0, ""), rt::argOr<std::string>(a, 1, ""));
    return o->self();
  });
  c.methodFn("addHeader", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Http*>(o)->addHeader(rt::argOr<std::string>(a, 0, ""), rt::argOr<std::string>(a, 1, ""));
    return o->self();
  });
  c.methodFn("setParameter", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Http*>(o)->setParameter(rt::argOr<std::string>(a, 0, ""), rt::argOr<std::string>(a, 1, ""));
    return o->self();
  });
  c.methodFn("addParameter", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Http*>(o)->addParameter(rt::argOr<std::string>(a, 0, ""), rt::argOr<std::string>(a, 1, ""));
    return o->self();
  });
  c.method("setPostData", &Http::setPostData);
  c.methodFn("setPostBytes", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Http*>(o)->setPostBytes(bytesArg(a.empty() ? rt::Dynamic() : a[0]));
    return rt::Dynamic();
  });
  c.method("request", &Http::request);
  c.method("cancel", &Http::cancel);
  c.staticMethod("requestUrl", &Http::requestUrl);
  // The steps of an exchange, with what they write returned.
  c.method("fileTransfer", &Http::fileTransfer);
  rt::bindMethod(c, "customRequest", [](Http* h, bool post, const std::shared_ptr<sys::net::Socket>& sock,
                                        const std::optional<std::string>& method) {
    std::string output;
    h->customRequest(post, output, sock, method);
    return output;
  });
  rt::bindMethod(c, "writeBody", &Http::writeBody);
  rt::bindMethod(c, "readHttpResponse", [](Http* h, sys::net::Socket& sock) {
    std::string output;
    h->readHttpResponse(output, sock);
    return output;
  });
  // Feeds bytes (a text holding them) to the chunk decoder: [more to come, the decoded part].
  rt::bindMethod(c, "readChunk", [](Http* h, const std::string& bytes) {
    std::string output;
    const bool more = h->readChunk(output, reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    auto out = std::make_shared<rt::Array>();
    out->items = {rt::Dynamic(more), rt::Dynamic(output)};
    return rt::Dynamic::fromObject(out);
  });
}

}  // namespace net
