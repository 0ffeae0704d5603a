#include "sys/net/HTTPRequest.h"

#include <arpa/inet.h>
#include <cctype>

#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/Enum.h"
#include "rt/StringTools.h"
#include "sys/io/IoError.h"
#include "sys/net/ReflectHelpers.h"

namespace sys::net {

namespace {

bool isTokenChar(unsigned char c) {
  if (std::isalnum(c)) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

bool isToken(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!isTokenChar(c)) return false;
  return true;
}

// One line up to "\n", without it and without a "\r" before it.
std::string_view takeLine(std::string_view& rest) {
  std::size_t nl = rest.find('\n');
  std::string_view line = nl == std::string_view::npos ? rest : rest.substr(0, nl);
  rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view trimOws(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view trimBlank(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A CR that a byte other than LF follows: no line of a request holds one.
bool hasBareCr(std::string_view s) {
  for (std::size_t i = s.find('\r'); i != std::string_view::npos && i + 1 < s.size(); i = s.find('\r', i + 1))
    if (s[i + 1] != '\n') return true;
  return false;
}

bool isHex(unsigned char c) { return std::isxdigit(c) != 0; }

// unreserved / sub-delims (RFC 3986), the bytes a host's name is made of
// beside its percent-escapes.
bool isNameChar(unsigned char c) {
  if (std::isalnum(c)) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'':
    case '(': case ')': case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

// Whether a Host header's value is a host and an optional port: a name
// (with percent-escapes), a dotted address or an address in brackets; no
// user, no blanks, nothing after the port's digits.
bool isHostValue(std::string_view v) {
  std::string_view host = v, port;
  if (!v.empty() && v.front() == '[') {
    std::size_t close = v.find(']');
    if (close == std::string_view::npos) return false;
    std::string inside(v.substr(1, close - 1));
    host = v.substr(0, close + 1);
    port = v.substr(close + 1);
    unsigned char bytes[16];
    bool future = inside.size() > 1 && (inside[0] == 'v' || inside[0] == 'V');
    if (future) {
      // IPvFuture: "v", hex digits, ".", then names and colons.
      std::size_t dot = inside.find('.');
      if (dot == std::string::npos || dot < 2 || dot + 1 == inside.size()) return false;
      for (std::size_t i = 1; i < dot; ++i)
        if (!isHex(static_cast<unsigned char>(inside[i]))) return false;
      for (std::size_t i = dot + 1; i < inside.size(); ++i)
        if (!isNameChar(static_cast<unsigned char>(inside[i])) && inside[i] != ':') return false;
    } else if (::inet_pton(AF_INET6, inside.c_str(), bytes) != 1) {
      return false;
    }
  } else {
    std::size_t colon = v.find(':');
    host = v.substr(0, colon);
    port = colon == std::string_view::npos ? std::string_view() : v.substr(colon);
    if (host.empty()) return false;
    for (std::size_t i = 0; i < host.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(host[i]);
      if (c == '%' && i + 2 < host.size() && isHex(static_cast<unsigned char>(host[i + 1])) &&
          isHex(static_cast<unsigned char>(host[i + 2]))) {
        i += 2;
      } else if (!isNameChar(c)) {
        return false;
      }
    }
  }
  if (port.empty()) return true;
  return port.front() == ':' && port.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

// Where the header block ends (just past its empty line), or npos.
std::size_t headEnd(std::string_view data) {
  for (std::size_t i = data.find('\n'); i != std::string_view::npos; i = data.find('\n', i + 1)) {
    if (i + 1 < data.size() && data[i + 1] == '\n') return i + 2;
    if (i + 2 < data.size() && data[i + 1] == '\r' && data[i + 2] == '\n') return i + 3;
  }
  return std::string_view::npos;
}

}  // namespace

const rt::EnumInfo& HTTPMethodInfo() {
  static const rt::EnumInfo info("HTTPMethod", {{"get"}, {"post"}, {"custom", 1}});
  return info;
}

[[maybe_unused]] static const rt::EnumInfo& methodAtStart = HTTPMethodInfo();

HTTPError::HTTPError(int code_) : rt::Error(rt::Dynamic::fromObject(std::make_shared<HTTPErrorValue>(code_))), code(code_) {}

HTTPRequest::HTTPRequest(std::string url_, std::string version_)
    : ourl(url_), url(std::move(url_)), version(std::move(version_)) {}

std::string HTTPRequest::percentDecode(std::string_view text, bool plusIsSpace) {
  return rt::StringTools::percentDecode(text, plusIsSpace);
}

void HTTPRequest::readPairs(std::string_view text, std::map<std::string, std::optional<std::string>>& into) {
  while (true) {
    std::size_t amp = text.find('&');
    std::string_view part = text.substr(0, amp);
    std::size_t eq = part.find('=');
    std::string key = percentDecode(trimBlank(part.substr(0, eq)), true);
    if (!trimBlank(key).empty()) {
      std::optional<std::string> value;
      if (eq != std::string_view::npos) {
        std::string_view v = part.substr(eq + 1);
        value = percentDecode(v.substr(0, v.find('=')), true);
      }
      into[std::string(trimBlank(key))] = std::move(value);
    }
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
}

std::shared_ptr<HTTPRequest> HTTPRequest::readHead(std::string_view head, bool whole) {
  std::string_view rest = head;
  std::string_view line = takeLine(rest);
  std::size_t sp1 = line.find(' ');
  std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos) throw HTTPError(400);
  std::string_view method = line.substr(0, sp1);
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string_view version = line.substr(sp2 + 1);
  if (!isToken(method) || target.empty() || target[0] != '/') throw HTTPError(400);
  for (unsigned char c : target)
    if (c <= 0x20 || c == 0x7F) throw HTTPError(400);
  if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || !std::isdigit(static_cast<unsigned char>(version[5])) ||
      version[6] != '.' || !std::isdigit(static_cast<unsigned char>(version[7])))
    throw HTTPError(400);
  if (version.substr(5) != "1.1") throw HTTPError(505);
  std::optional<Method> m;
  if (method == "GET") m = Method::Get;
  else if (method == "POST") m = Method::Post;
  else throw HTTPError(405);

  auto req = std::make_shared<HTTPRequest>(std::string(target.substr(1)), "1.1");
  req->method = m;
  std::optional<std::string> length;  // two different lengths make the framing ambiguous
  // One Host header, naming a host: with two, what names the server would
  // depend on which one is read (RFC 9112, 3.2).
  int hosts = 0;
  while (!rest.empty()) {
    std::string_view h = takeLine(rest);
    if (h.empty()) break;
    std::size_t colon = h.find(':');
    if (colon == std::string_view::npos || !isToken(h.substr(0, colon))) throw HTTPError(400);
    std::string_view value = trimOws(h.substr(colon + 1));
    for (unsigned char c : value)
      if ((c < 0x20 && c != '\t') || c == 0x7F) throw HTTPError(400);
    if (equalsNoCase(h.substr(0, colon), "Content-Length")) {
      if (length && *length != value) throw HTTPError(400);
      length = std::string(value);
    }
    if (equalsNoCase(h.substr(0, colon), "Host") && (++hosts > 1 || !isHostValue(value))) throw HTTPError(400);
    req->headers[std::string(h.substr(0, colon))] = std::string(value);
  }
  if (whole && hosts == 0) throw HTTPError(400);
  std::size_t q = req->url.find('?');
  if (q != std::string::npos) {
    readPairs(std::string_view(req->url).substr(q + 1), req->params);
    req->url.resize(q);
  }
  return req;
}

std::shared_ptr<HTTPRequest> HTTPRequest::read(const std::vector<std::uint8_t>& bytes, int pos, int len) {
  io::checkBounds(bytes.size(), pos, len);
  return read(std::string_view(reinterpret_cast<const char*>(bytes.data()) + pos, static_cast<std::size_t>(len)));
}

std::shared_ptr<HTTPRequest> HTTPRequest::read(std::string_view data) {
  std::size_t end = headEnd(data);
  if (end == std::string_view::npos) {
    // A broken request line fails as such before the missing end is noticed.
    if (hasBareCr(data)) throw HTTPError(400);
    std::size_t nl = data.find('\n');
    if (nl != std::string_view::npos) readHead(data.substr(0, nl + 1), false);
    throw io::Eof();
  }
  auto req = readHead(data.substr(0, end));
  if (req->method == Method::Post) {
    std::string_view body = data.substr(end);
    if (!body.empty()) readPairs(takeLine(body), req->posts);
  }
  return req;
}

namespace {

// The path of a request line's target without its leading "/" and its query
// string, for a request refused whole; empty when the line has no such target.
std::string refusedPath(std::string_view rest) {
  std::string_view line = rest.substr(0, rest.find('\n'));
  std::size_t sp1 = line.find(' ');
  if (sp1 == std::string_view::npos) return {};
  std::string_view target = line.substr(sp1 + 1);
  target = target.substr(0, target.find(' '));
  if (target.empty() || target[0] != '/') return {};
  for (unsigned char c : target)
    if (c < 0x20 || c == 0x7F) return {};
  target.remove_prefix(1);
  return std::string(target.substr(0, target.find('?')));
}

}  // namespace

HTTPRequest::Frame HTTPRequest::frame(std::string_view data, std::size_t maxHead, std::size_t maxRequest) {
  Frame f = frameRequest(data, maxHead, maxRequest);
  if (f.error) {
    std::size_t start = data.find_first_not_of("\r\n");
    if (start != std::string_view::npos) f.path = refusedPath(data.substr(start));
  }
  return f;
}

HTTPRequest::Frame HTTPRequest::frameRequest(std::string_view data, std::size_t maxHead, std::size_t maxRequest) {
  Frame f;
  // Empty lines before a request line are allowed and skipped.
  std::size_t start = 0;
  while (start < data.size() && (data[start] == '\n' || (data[start] == '\r' && start + 1 < data.size() && data[start + 1] == '\n')))
    start += data[start] == '\n' ? 1 : 2;
  std::string_view rest = data.substr(start);
  std::size_t end = headEnd(rest);
  std::size_t nl = rest.find('\n');
  if (end == std::string_view::npos) {
    if (rest.size() > maxHead) f.error = 431;
    // A line ended by a lone CR would keep the head from ever ending.
    else if (hasBareCr(rest)) f.error = 400;
    else if (nl != std::string_view::npos) {
      // A broken request line needs no more bytes to be refused.
      try {
        readHead(rest.substr(0, nl + 1), false);
      } catch (const HTTPError& e) {
        f.error = e.code;
      }
    }
    return f;
  }
  if (end > maxHead) {
    f.error = 431;
    return f;
  }
  std::shared_ptr<HTTPRequest> req;
  try {
    req = readHead(rest.substr(0, end));
  } catch (const HTTPError& e) {
    f.error = e.code;
    return f;
  }
  if (req->header("Transfer-Encoding")) {
    f.error = 501;
    return f;
  }
  std::size_t length = 0;
  bool seen = false;
  for (const auto& [name, value] : req->headers) {
    if (!equalsNoCase(name, "Content-Length")) continue;
    if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos) {
      f.error = 400;
      return f;
    }
    std::size_t v = std::stoull(value);
    if (seen && v != length) {
      f.error = 400;
      return f;
    }
    seen = true;
    length = v;
  }
  // A request that cannot fit whole would never be complete.
  if (start + end + length > maxRequest) {
    f.error = 413;
    return f;
  }
  if (rest.size() - end < length) return f;
  if (req->method == Method::Post && length > 0) {
    std::string_view body = rest.substr(end, length);
    readPairs(takeLine(body), req->posts);
  }
  if (const std::string* c = req->header("Connection")) {
    std::string_view v = *c;
    while (!v.empty()) {
      std::size_t comma = v.find(',');
      if (equalsNoCase(trimOws(v.substr(0, comma)), "close")) f.keepAlive = false;
      if (comma == std::string_view::npos) break;
      v.remove_prefix(comma + 1);
    }
  }
  f.request = std::move(req);
  f.length = static_cast<int>(start + end + length);
  return f;
}

const std::string* HTTPRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (equalsNoCase(k, name)) return &v;
  return nullptr;
}

rt::Dynamic HTTPRequest::methodValue() const {
  if (!method) return rt::Dynamic();
  return HTTPMethodInfo().createByIndex(*method == Method::Get ? 0 : 1);
}

QN_REGISTER_CLASS(HTTPRequest, "HTTPRequest", rt::Object) {
  c.ctor<std::string, std::string>();
  c.field("ourl", &HTTPRequest::ourl);
  c.field("url", &HTTPRequest::url);
  c.field("version", &HTTPRequest::version);
  c.field("headers", &HTTPRequest::headers);
  reflect::dataField(
      c.info(), "method", [](rt::Object* o) { return static_cast<HTTPRequest*>(o)->methodValue(); },
      [](rt::Object* o, const rt::Dynamic& v) {
        auto* r = static_cast<HTTPRequest*>(o);
        r->method.reset();
        if (v.isEnum()) {
          auto e = std::static_pointer_cast<rt::EnumValue>(v.asObject());
          if (&e->enumInfo() == &HTTPMethodInfo() && e->index() < 2)
            r->method = e->index() == 0 ? HTTPRequest::Method::Get : HTTPRequest::Method::Post;
        }
        return r->methodValue();
      });
  c.field("params", &HTTPRequest::params);
  c.field("posts", &HTTPRequest::posts);
  c.staticFn("read", 3, [](rt::DynamicArgs a) {
    auto bytes = rt::Conv<std::shared_ptr<rt::Bytes>>::from(a.size() > 0 ? a[0] : rt::Dynamic());
    const auto& data = rt::deref(bytes).data;
    return rt::Dynamic::fromObject(HTTPRequest::read(data, rt::argOr(a, 1, 0), rt::argOr(a, 2, static_cast<int>(data.size()))));
  });
}

QN_REGISTER_CLASS(HTTPErrorValue, "HTTPError", rt::Object) {
  c.ctor<int>();
  c.field("code", &HTTPErrorValue::code);
  c.methodFn("toString", 0, [](rt::Object* o, rt::DynamicArgs) { return rt::Dynamic(o->toString()); });
}

}  // namespace sys::net
