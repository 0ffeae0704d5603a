/*
 * Turns loosely typed parser input into bytes or text: toString takes a string directly and sends
 * other values through toByteArray, so a class value is instantiated on the way.
 */
#include "q3d/loaders/parsers/utils/ParserUtil.h"

#include <algorithm>
#include <cctype>

#include "rt/Bind.h"

namespace q3d::loaders::parsers::utils {

nme::utils::ByteArrayPtr ParserUtil::toByteArray(const rt::Dynamic& data) {
  if (data.isClass()) {
    const rt::ClassInfo* c = data.asClass();
    return c && c->canCreate() ? std::dynamic_pointer_cast<nme::utils::ByteArray>(c->createInstance({})) : nullptr;
  }
  return data.as<nme::utils::ByteArray>();
}

std::optional<std::string> ParserUtil::toString(const rt::Dynamic& data, std::uint32_t length) {
  // A length of 0 becomes 4294967295, which lets the data's own size win in the min calls below; a
  // length of 5 on 3 bytes reads 3.
  std::size_t limit = length == 0 ? std::size_t(UINT32_MAX) : length;
  if (data.isString()) return data.asString().substr(0, std::min(limit, data.asString().size()));
  auto bytes = toByteArray(data);
  if (!bytes) return std::nullopt;
  bytes->set_position(0);
  return bytes->readUTFBytes(static_cast<int>(std::min(limit, bytes->data.size())));
}

bool ParserUtil::isExtension(const std::string& extension, const char* wanted) {
  std::string e = extension;
  // The lambda takes unsigned char because std::tolower is undefined for the negative values a
  // plain char can hold.
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e == wanted;
}

QN_REGISTER_CLASS(ParserUtil, "q3d.loaders.parsers.utils.ParserUtil", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticMethod("toByteArray", &ParserUtil::toByteArray);
  c.staticFn("toString", 2, [](rt::DynamicArgs args) {
    return rt::Conv<std::optional<std::string>>::to(
        ParserUtil::toString(rt::arg(args, 0), rt::argOr<std::uint32_t>(args, 1, 0)));
  });
}

}  // namespace q3d::loaders::parsers::utils
