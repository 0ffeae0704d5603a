/*
 * Converts between encoded text and the fields of a record: decode splits the text and sets
 * fields, toString joins them again.
 */
#include "nme/net/URLVariables.h"

#include "rt/Bind.h"
#include "rt/StringTools.h"

namespace nme::net {

URLVariables::URLVariables(std::optional<std::string> source) {
  if (source) decode(*source);
}

void URLVariables::decode(std::string_view rest) {
  while (!rest.empty()) {
    std::size_t amp = rest.find('&');
    // Splitting comes before decoding, so an encoded & or = stays part of its name or value.
    std::string_view part = rest.substr(0, amp);
    std::size_t eq = part.find('=');
    if (!part.empty()) {
      // Only the first = splits: a=b=c gives a the value b=c, and a part without = gets an empty
      // value.
      std::string value = eq == std::string_view::npos ? std::string() : rt::StringTools::urlDecode(part.substr(eq + 1));
      set(rt::StringTools::urlDecode(part.substr(0, eq)), rt::Dynamic(value));
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
}

std::string URLVariables::toString() const {
  std::string out;
  for (const auto& [name, value] : entries()) {
    if (!out.empty()) out += '&';
    out += rt::StringTools::urlEncode(name) + "=" + rt::StringTools::urlEncode(value.toString());
  }
  return out;
}

QN_REGISTER_CLASS(URLVariables, "nme.net.URLVariables", rt::Record) {
  c.ctor<std::optional<std::string>>(rt::declared);
}

}  // namespace nme::net
