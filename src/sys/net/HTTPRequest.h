#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Error.h"
#include "rt/Object.h"

namespace rt {
class EnumInfo;
}

namespace sys::net {

// The request methods: get, post, and custom(name).
const rt::EnumInfo& HTTPMethodInfo();

// A request the server refuses, with the status that says why (400, 405,
// 413, 431, 501, 505). Its text is "HTTPError " and the code.
class HTTPError : public rt::Error {
 public:
  explicit HTTPError(int code);
  int code;
};

// The reflected face of an HTTPError, for scripts that meet one.
class HTTPErrorValue : public rt::Object {
  QN_OBJECT(HTTPErrorValue)
 public:
  explicit HTTPErrorValue(int code_) : code(code_) {}
  std::string toString() const override { return "HTTPError " + std::to_string(code); }
  int code;
};

// Named status codes.
class HTTPStatusCode {
 public:
  static const rt::ClassInfo& staticClass();
};

// One parsed HTTP/1.1 request.
//
// Strings are bytes as received. `url` and `ourl` keep their escapes; the
// query parameters and form fields are percent-decoded ("+" is a space).
class HTTPRequest : public rt::Object {
  QN_OBJECT(HTTPRequest)
 public:
  enum class Method { Get, Post };

  HTTPRequest(std::string url, std::string version);

  std::string ourl;
  std::string url;
  std::string version;
  std::map<std::string, std::string> headers;
  std::optional<Method> method;
  std::map<std::string, std::optional<std::string>> params;
  std::map<std::string, std::optional<std::string>> posts;

  // Reads the request held in len bytes of bytes from pos: the request line,
  // the header block up to its empty line and, for a POST, the first line of
  // what follows as form fields. A malformed request raises HTTPError; bytes
  // that end before the empty line raise Eof.
  static std::shared_ptr<HTTPRequest> read(const std::vector<std::uint8_t>& bytes, int pos, int len);
  static std::shared_ptr<HTTPRequest> read(std::string_view data);

  // Framing of a byte stream into requests.
  struct Frame {
    std::shared_ptr<HTTPRequest> request;  // set when complete
    int length = 0;                        // bytes the request takes, head and body
    int error = 0;                         // a status to answer with, the stream being unusable after it
    bool keepAlive = true;
    // With error: the path the request line names (as a request's url),
    // empty when it names none.
    std::string path;
  };
  // The first request in data: complete (request and length set), not yet
  // complete (nothing set), or refused (error set). A head longer than
  // maxHead gives 431; a request longer than maxRequest, its head and body
  // together (the room it is read into), gives 413.
  static Frame frame(std::string_view data, std::size_t maxHead, std::size_t maxRequest);

  // The header's value, the name compared without letter case.
  const std::string* header(std::string_view name) const;
  rt::Dynamic methodValue() const;

  static std::string percentDecode(std::string_view text, bool plusIsSpace);
  // Splits "a=1&b" into pairs, decoding both sides; a key without "=" has a
  // null value and a blank key is skipped.
  static void readPairs(std::string_view text, std::map<std::string, std::optional<std::string>>& into);

 private:
  static Frame frameRequest(std::string_view data, std::size_t maxHead, std::size_t maxRequest);
  // The request line and header block (without the empty line); not
  // whole: the request line alone, or the lines come so far.
  static std::shared_ptr<HTTPRequest> readHead(std::string_view head, bool whole = true);
};

}  // namespace sys::net
