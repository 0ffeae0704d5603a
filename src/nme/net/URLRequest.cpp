/*
 * Registers the request and its header class by name, so a program can build both and set the
 * fields that URLLoader reads when a load starts. The authentication constants are added to the
 * class one by one as static members.
 */
#include "nme/net/URLRequest.h"

#include "rt/Bind.h"

namespace nme::net {

// No address gives an empty url, not an error.
URLRequest::URLRequest(std::optional<std::string> url_) : url(url_.value_or("")) {}

QN_REGISTER_CLASS(URLRequestHeader, "nme.net.URLRequestHeader", rt::Object) {
  c.ctor<std::string, std::string>(rt::declared, rt::declared);
  c.field("name", &URLRequestHeader::name);
  c.field("value", &URLRequestHeader::value);
}

QN_REGISTER_CLASS(URLRequest, "nme.net.URLRequest", rt::Object) {
  using R = URLRequest;
  c.ctor<std::optional<std::string>>(rt::declared);
  c.field("url", &R::url);
  c.field("method", &R::method);
  c.field("data", &R::data);
  c.field("contentType", &R::contentType);
  c.field("requestHeaders", &R::requestHeaders);
  c.field("userAgent", &R::userAgent);
  c.field("authType", &R::authType);
  c.field("cookieString", &R::cookieString);
  c.field("verbose", &R::verbose);
  c.field("credentials", &R::credentials);
  c.field("followRedirects", &R::followRedirects);
  // The first entry spells out std::pair so that the type of the whole list can be deduced from
  // it.
  for (const auto& [name, value] : {std::pair{"AUTH_NOAUTH", R::AUTH_NOAUTH}, {"AUTH_BASIC", R::AUTH_BASIC},
                                    {"AUTH_DIGEST", R::AUTH_DIGEST}, {"AUTH_GSSNEGOTIATE", R::AUTH_GSSNEGOTIATE},
                                    {"AUTH_NTLM", R::AUTH_NTLM}, {"AUTH_DIGEST_IE", R::AUTH_DIGEST_IE},
                                    {"AUTH_DIGEST_ANY", R::AUTH_DIGEST_ANY}, {"AUTH_ANY", R::AUTH_ANY},
                                    {"AUTH_ANYSAFE", R::AUTH_ANYSAFE}}) {
    rt::Member m;
    m.name = name;
    m.kind = rt::MemberKind::Field;
    m.isStatic = true;
    // The getter ignores its object and returns the captured value; no setter is given.
    m.get = [v = rt::Dynamic(value)](rt::Object*) { return v; };
    c.info().add(std::move(m));
  }
}

}  // namespace nme::net
