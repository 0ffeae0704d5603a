#include "utils/URLParser.h"

#include <string_view>

#include "rt/Bind.h"

namespace utils {

// The look-ahead keeps "user:password@" from being read as a scheme.
const char* const URLParser::EXPRESSION =
    "^(?:(?![^:@]+:[^:@/]*@)([^:/?#.]+):)?(?://)?((?:(([^:@]*)(?::([^:@]*))?)?@)?([^:/?#]*)(?::(\\d*))?)"
    "(((/(?:[^?#](?![^?#/]*\\.[^?#/.]+(?:[?#]|$)))*/?)?([^?#/]*))(?:\\?([^#]*))?(?:#(.*))?)";

std::vector<std::string> URLParser::_parts = {"source",   "protocol", "authority", "userInfo", "user",
                                              "password", "host",     "port",      "relative", "path",
                                              "directory", "file",    "query",     "anchor"};

namespace {

// Length of the well-formed UTF-8 character at pos, 0 if the bytes there are
// not one. The expression runs in UTF mode, where no part of it matches
// ill-formed bytes: the parse ends before the first of them.
std::size_t charLength(std::string_view s, std::size_t pos) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = at(pos);
  if (lead < 0x80) return 1;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (pos + n > s.size()) return 0;
  if (at(pos + 1) < lo || at(pos + 1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if ((at(pos + i) & 0xC0) != 0x80) return 0;
  return n;
}

std::size_t validLength(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t n = charLength(s, pos);
    if (n == 0) break;
    pos += n;
  }
  return pos;
}

// A hand-run of EXPRESSION, group for group, in one pass over the text (the
// expression itself backtracks into quadratic time on long paths and trips
// the match limit). Positions are byte offsets; every delimiter is ASCII.
struct Groups {
  std::optional<std::string_view> part[14];
};

Groups run(std::string_view all) {
  const std::size_t len = all.size();
  const std::size_t lim = validLength(all);
  const std::string_view s = all.substr(0, lim);
  auto is = [&](std::size_t i, char c) { return i < lim && s[i] == c; };
  // First index at or after from holding one of the characters, or lim.
  auto find = [&](std::size_t from, const char* chars) {
    std::size_t p = s.find_first_of(chars, from);
    return p == std::string_view::npos ? lim : p;
  };
  auto cut = [&](std::size_t from, std::size_t to) { return std::optional<std::string_view>(s.substr(from, to - from)); };
  Groups g;

  // Scheme: "([^:/?#.]+):", unless the text starts as "x:y@" (user information).
  std::size_t pos = 0;
  std::size_t c = find(0, ":@");
  bool userInfoAhead = c > 0 && is(c, ':') && is(find(c + 1, ":@/"), '@');
  if (!userInfoAhead) {
    std::size_t p = find(0, ":/?#.");
    if (p > 0 && is(p, ':')) {
      g.part[1] = cut(0, p);
      pos = p + 1;
    }
  }
  if (is(pos, '/') && is(pos + 1, '/')) pos += 2;

  // Authority: "user[:password]@", host, ":port".
  const std::size_t authority = pos;
  std::size_t a = find(pos, ":@");
  if (is(a, '@')) {
    g.part[3] = g.part[4] = cut(pos, a);
    pos = a + 1;
  } else if (is(a, ':')) {
    std::size_t b = find(a + 1, ":@");
    if (is(b, '@')) {
      g.part[3] = cut(pos, b);
      g.part[4] = cut(pos, a);
      g.part[5] = cut(a + 1, b);
      pos = b + 1;
    }
  }
  std::size_t h = find(pos, ":/?#");
  g.part[6] = cut(pos, h);
  pos = h;
  if (is(pos, ':')) {
    std::size_t d = pos + 1;
    while (d < lim && s[d] >= '0' && s[d] <= '9') ++d;
    g.part[7] = cut(pos + 1, d);
    pos = d;
  }
  g.part[2] = cut(authority, pos);

  // Directory: from a leading "/", every character up to the last path
  // segment that looks like a file name ("x.y" followed by "?", "#" or the
  // end), then one optional "/".
  const std::size_t relative = pos;
  if (is(pos, '/')) {
    std::size_t j = pos + 1;
    // The segment around a position: its end and its last dot.
    std::size_t segEnd = 0, segDot = std::string_view::npos, segFrom = std::string_view::npos;
    auto looksLikeFile = [&](std::size_t i) {
      if (i < lim && (s[i] == '?' || s[i] == '#' || s[i] == '/')) return false;
      if (segFrom == std::string_view::npos || i >= segEnd || i < segFrom) {
        segFrom = i;
        segEnd = find(i, "?#/");
        std::size_t d = s.substr(i, segEnd - i).rfind('.');
        segDot = d == std::string_view::npos ? d : i + d;
      }
      bool endsWell = segEnd == len || (segEnd < lim && (s[segEnd] == '?' || s[segEnd] == '#'));
      return segDot != std::string_view::npos && segDot >= i && segDot + 1 < segEnd && endsWell;
    };
    while (j < lim && s[j] != '?' && s[j] != '#') {
      std::size_t n = charLength(s, j);
      if (looksLikeFile(j + n)) break;
      j += n;
    }
    if (is(j, '/')) ++j;
    g.part[10] = cut(pos, j);
    pos = j;
  }
  std::size_t fileEnd = find(pos, "?#/");
  g.part[11] = cut(pos, fileEnd);
  g.part[9] = cut(relative, fileEnd);
  pos = fileEnd;
  if (is(pos, '?')) {
    std::size_t q = find(pos + 1, "#");
    g.part[12] = cut(pos + 1, q);
    pos = q;
  }
  if (is(pos, '#')) {
    std::size_t e = find(pos + 1, "\n");  // "." stops at a line feed
    g.part[13] = cut(pos + 1, e);
    pos = e;
  }
  g.part[8] = cut(relative, pos);
  g.part[0] = cut(0, pos);
  return g;
}

}  // namespace

URLParser::URLParser(std::string text) : url(std::move(text)) {
  Groups groups = run(url);
  const rt::ClassInfo& info = staticClass();
  for (size_t i = 0; i < _parts.size(); ++i) {
    const rt::Member* member = info.find(_parts[i]);
    if (member == nullptr || !member->set) continue;
    const auto& part = groups.part[i];
    member->set(this, part ? rt::Dynamic(std::string(*part)) : rt::Dynamic());
  }
}

std::shared_ptr<URLParser> URLParser::parse(std::string url) { return std::make_shared<URLParser>(std::move(url)); }

std::string URLParser::toString() const {
  std::string out = "For Url -> " + url + "\n";
  const rt::ClassInfo& info = staticClass();
  for (size_t i = 0; i < _parts.size(); ++i) {
    const rt::Member* member = info.find(_parts[i]);
    rt::Dynamic value = member && member->get ? member->get(const_cast<URLParser*>(this)) : rt::Dynamic();
    if (i > 0) out += "\n";
    out += _parts[i] + ": " + value.toString();
  }
  return out;
}

QN_REGISTER_CLASS(URLParser, "utils.URLParser", rt::Object) {
  c.ctor<std::string>();
  c.field("url", &URLParser::url);
  c.field("source", &URLParser::source);
  c.field("protocol", &URLParser::protocol);
  c.field("authority", &URLParser::authority);
  c.field("userInfo", &URLParser::userInfo);
  c.field("user", &URLParser::user);
  c.field("password", &URLParser::password);
  c.field("host", &URLParser::host);
  c.field("port", &URLParser::port);
  c.field("relative", &URLParser::relative);
  c.field("path", &URLParser::path);
  c.field("directory", &URLParser::directory);
  c.field("file", &URLParser::file);
  c.field("query", &URLParser::query);
  c.field("anchor", &URLParser::anchor);
  c.method("toString", &URLParser::toString);
  c.staticField("_parts", &URLParser::_parts);
  c.staticMethod("parse", &URLParser::parse);
}

}  // namespace utils
