#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/Object.h"

namespace utils {

// Splits a URL, or any text shaped like one, into fourteen named parts: the
// groups of EXPRESSION, with ASCII digits for the port, found in one pass.
// Every text gives a result; absent parts are null.
class URLParser : public rt::Object {
  QN_OBJECT(URLParser)
 public:
  static const char* const EXPRESSION;
  // The part names in group order; the constructor sets the fields named here.
  static std::vector<std::string> _parts;

  explicit URLParser(std::string url);
  static std::shared_ptr<URLParser> parse(std::string url);

  // "For Url -> " + url, then one "name: value" line per part.
  std::string toString() const override;

  std::string url;
  std::optional<std::string> source;
  std::optional<std::string> protocol;
  std::optional<std::string> authority;
  std::optional<std::string> userInfo;
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::optional<std::string> host;
  std::optional<std::string> port;
  std::optional<std::string> relative;
  std::optional<std::string> path;
  std::optional<std::string> directory;
  std::optional<std::string> file;
  std::optional<std::string> query;
  std::optional<std::string> anchor;
};

}  // namespace utils
