#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rt/Record.h"

namespace nme::net {

// Name and value pairs for a request or from an answer in URL-encoded form
// ("a=1&b=two"). The variables are the object's own fields, read and set by
// name; its text form is the encoded form.
class URLVariables : public rt::Record {
  QN_OBJECT(URLVariables)
 public:
  explicit URLVariables(std::optional<std::string> source = std::nullopt);

  // Adds the variables of an encoded text; a repeated name keeps the last.
  void decode(std::string_view source);
  std::string toString() const override;
};

}  // namespace nme::net
