/*
 * Publishes a table of HTTP status names as static fields of a reflected class registered as
 * "HTTPStatusCode". A file-local class carries the registration, whose body turns each table row
 * into one member, and HTTPStatusCode::staticClass hands out that class's info. The table itself
 * is visible in this file alone, so other code reaches the names through reflection.
 */
#include <utility>

#include "rt/Bind.h"
#include "sys/net/HTTPRequest.h"

namespace sys::net {

namespace {

// The named status codes, in their declared order; two values are named
// twice and 408 has no name.
constexpr std::pair<const char*, int> CODES[] = {
    {"CONTINUE", 100}, {"SWITCHING_PROTOCOLS", 101}, {"PROCESSING", 102},
    {"OK", 200}, {"CREATED", 201}, {"ACCEPTED", 202}, {"NON_AUTORITATIVE_INFORMATION", 203},
    {"NO_CONTENT", 204}, {"RESET_CONTENT", 205}, {"PARTIAL_CONTENT", 206}, {"MULTI_STATUS", 207},
    {"ALREADY_REPORTED", 208}, {"LOW_ON_STORAGE_SPACE", 250}, {"IM_USED", 226},
    {"MULTIPLE_CHOICE", 300}, {"MOVED_PERMANENTLY", 301}, {"FOUND", 302}, {"SEE_OTHER", 303},
    {"NOT_MODIFIED", 304}, {"USE_PROXY", 305}, {"SWITCH_PROXY", 306}, {"TEMPORARY_REDIRECT", 307},
    {"PERMANENT_REDIRECT", 308},
    {"BAD_REQUEST", 400}, {"UNAUTHORIZED", 401}, {"PAYMENT_REQUIRED", 402}, {"FORBIDDEN", 403},
    {"NOT_FOUND", 404}, {"METHOD_NOT_ALLOWED", 405}, {"NOT_ACCEPTABLE", 406},
    {"PROXY_AUTHENTICATION_REQUIRED", 407}, {"CONFLICT", 409}, {"GONE", 410}, {"LENGTH_REQUIRED", 411},
    {"PRECONDITION_FAILED", 412}, {"REQUEST_ENTITY_TOO_LARGE", 413}, {"REQUEST_URI_TOO_LARGE", 414},
    {"UNSUPPORTED_MEDIA_TYPE", 415}, {"REQUEST_RANGE_NOT_SATISFIABLE", 416}, {"EXPECTATION_FAILED", 417},
    {"I_AM_A_TEAPOT", 418}, {"AUTHENTICATION_TIMEOUT", 419}, {"METHOD_FAILURE", 420},
    {"ENHANCE_YOUR_CALM", 420}, {"UNPROCESSABLE_ENTITY", 422}, {"LOCKED", 423}, {"FAILED_DEPENDENCY", 424},
    {"UNORDERED_COLLECTION", 425}, {"UPGRADE_REQUIRED", 426}, {"PRECONDITION_REQUIRED", 428},
    {"TOO_MANY_REQUESTS", 429}, {"REQUEST_HEADER_FIELDS_TOO_LARGE", 431}, {"NO_RESPONSE", 444},
    {"RETRY_WITH", 449}, {"BLOCKED_BY_WINDOWS_PARENTAL_CONTROLS", 450}, {"UNAVAILABLE_FOR_LEGAL_REASONS", 451},
    {"REDIRECT", 451}, {"REQUEST_HEADER_TOO_LARGE", 494}, {"CERT_ERROR", 495}, {"NO_CERT", 496},
    {"HTTP_TO_HTTPS", 497}, {"CLIENT_CLOSED_REQUEST", 499},
    {"INTERNAL_SERVER_ERROR", 500}, {"NOT_IMPLEMENTED", 501}, {"BAD_GATEWAY", 502},
    {"SERVICE_UNAVAILABLE", 503}, {"GATEWAY_TIMEOUT", 504}, {"HTTP_VERSION_NOT_SUPPORTED", 505},
    {"VARIANT_ALSO_NEGOTIATES", 506}, {"INSUFFICIENTS_STORAGE", 507}, {"LOOP_DETECTED", 508},
    {"BANDWITH_LIMIT_EXCEEDED", 509}, {"NOT_EXTENDED", 510}, {"NETWORK_AUTHENTICATION_REQUIRED", 511},
    {"NETWORK_READ_TIMEOUT_ERROR", 598}, {"NETWORK_CONNECT_TIMEOUT_ERROR", 599},
};

// A class object to hang the constants on; never instantiated.
class StatusCodes : public rt::Object {
  QN_OBJECT(StatusCodes)
};

}  // namespace

// Members are added in table order. A name leads to one code, but a code need not lead back to one
// name: METHOD_FAILURE and ENHANCE_YOUR_CALM both give 420.
QN_REGISTER_CLASS(StatusCodes, "HTTPStatusCode", rt::Object) {
  for (const auto& [name, code] : CODES) {
    rt::Member m;
    m.name = name;
    m.kind = rt::MemberKind::Field;
    m.isStatic = true;
    // The value is boxed once, at registration, and captured by copy; the object pointer is
    // ignored because the field is static. The row {"OK", 200} becomes a field OK whose getter
    // returns 200. No setter is given.
    m.get = [v = rt::Dynamic(code)](rt::Object*) { return v; };
    c.info().add(std::move(m));
  }
}

// HTTPStatusCode is not an rt::Object and has no class info of its own, so it answers with that of
// StatusCodes.
const rt::ClassInfo& HTTPStatusCode::staticClass() { return StatusCodes::staticClass(); }

}  // namespace sys::net
