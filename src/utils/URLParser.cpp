#include "utils/URLParser.h"

#include "rt/Bind.h"
#include "rt/EReg.h"

namespace utils {

// The look-ahead keeps "user:password@" from being read as a scheme.
const char* const URLParser::EXPRESSION =
    "^(?:(?![^:@]+:[^:@/]*@)([^:/?#.]+):)?(?://)?((?:(([^:@]*)(?::([^:@]*))?)?@)?([^:/?#]*)(?::(\\d*))?)"
    "(((/(?:[^?#](?![^?#/]*\\.[^?#/.]+(?:[?#]|$)))*/?)?([^?#/]*))(?:\\?([^#]*))?(?:#(.*))?)";

std::vector<std::string> URLParser::_parts = {"source",   "protocol", "authority", "userInfo", "user",
                                              "password", "host",     "port",      "relative", "path",
                                              "directory", "file",    "query",     "anchor"};

URLParser::URLParser(std::string text) : url(std::move(text)) {
  // Compiled once per thread: an EReg keeps the state of its last match.
  thread_local rt::EReg expression(EXPRESSION);
  bool matched = expression.match(url);
  const rt::ClassInfo& info = staticClass();
  for (size_t i = 0; i < _parts.size() && int(i) <= expression.groupCount(); ++i) {
    const rt::Member* member = info.find(_parts[i]);
    if (member == nullptr || !member->set) continue;
    std::optional<std::string> part = matched ? expression.matched(int(i)) : std::nullopt;
    member->set(this, part ? rt::Dynamic(*part) : rt::Dynamic());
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
