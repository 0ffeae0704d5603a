/*
 * Holds plain data: a request shares ownership of its headers, and nothing is checked when a field
 * is set. URLLoader reads the fields when a load starts and builds a fresh request for each
 * redirect it follows.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace nme::net {

class URLRequestHeader : public rt::Object {
  QN_OBJECT(URLRequestHeader)
 public:
  explicit URLRequestHeader(std::string name = std::string(), std::string value = std::string())
      : name(std::move(name)), value(std::move(value)) {}
  std::string name;
  std::string value;
};

// What a URL loader fetches: the address, the method and data, and the
// request's headers and settings.
class URLRequest : public rt::Object {
  QN_OBJECT(URLRequest)
 public:
  // The single methods are separate bits that combine with |: 1, 2, 4 and 8 together make the 15
  // of AUTH_DIGEST_ANY.
  static constexpr int AUTH_NOAUTH = 0;
  static constexpr int AUTH_BASIC = 1;
  static constexpr int AUTH_DIGEST = 2;
  static constexpr int AUTH_GSSNEGOTIATE = 4;
  static constexpr int AUTH_NTLM = 8;
  static constexpr int AUTH_DIGEST_IE = 16;
  static constexpr int AUTH_DIGEST_ANY = 15;
  static constexpr int AUTH_ANY = ~0;
  // Every bit except AUTH_BASIC.
  static constexpr int AUTH_ANYSAFE = ~1;

  explicit URLRequest(std::optional<std::string> url = std::nullopt);

  std::string url;
  std::string method = "GET";
  rt::Dynamic data;
  // Left unset, the loader adds no Content-Type header from it.
  std::optional<std::string> contentType;
  std::vector<std::shared_ptr<URLRequestHeader>> requestHeaders;
  std::string userAgent;
  int authType = AUTH_NOAUTH;
  std::string cookieString;
  bool verbose = false;
  std::string credentials;
  bool followRedirects = true;
};

using URLRequestPtr = std::shared_ptr<URLRequest>;

}  // namespace nme::net
