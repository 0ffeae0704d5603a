/*
 * Checks HTTP request parsing on strings held in memory, with no socket involved. One entry point,
 * read, takes a whole request and throws when it is malformed or cut short. The other, frame,
 * takes a buffer that may hold part of a request or several, and reports a request, an error or
 * neither, with the number of bytes used. Tables of raw requests pin down the results, and a run
 * of random edits checks that both end in an expected way.
 */
#include <gtest/gtest.h>

#include <random>

#include "rt/Enum.h"
#include "sys/io/IoError.h"
#include "sys/net/HTTPRequest.h"

namespace {

using sys::net::HTTPError;
using sys::net::HTTPRequest;
using Pairs = std::map<std::string, std::optional<std::string>>;

// Folds the outcomes of read into one number for the table below: the status carried by an
// HTTPError, -1 when the data ends too early, 0 when the request parses. Other exceptions pass
// through and fail the test.
int errorCode(const std::string& data) {
  try {
    HTTPRequest::read(data);
  } catch (const HTTPError& e) {
    return e.code;
  } catch (const sys::io::Eof&) {
    return -1;
  }
  return 0;
}

TEST(HTTPRequest, ReadsTargetQueryHeadersAndForm) {
  auto r = HTTPRequest::read("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r->ourl, "");
  EXPECT_EQ(r->url, "");
  EXPECT_EQ(r->version, "1.1");
  EXPECT_EQ(r->method, HTTPRequest::Method::Get);
  EXPECT_EQ(r->headers, (std::map<std::string, std::string>{{"Host", "x"}}));
  EXPECT_TRUE(r->params.empty() && r->posts.empty());
  EXPECT_EQ(std::static_pointer_cast<rt::EnumValue>(r->methodValue().asObject())->name(), "get");

  // Covers the odd query forms at once: y has no equals sign and maps to null, "=3" has no name
  // and is dropped, "z=4=5" keeps only "4", and the coded spaces around w are gone from its name.
  // In the last value %C3%A9 becomes two bytes, + a space and %2F a slash.
  r = HTTPRequest::read("GET /a/b.html?x=1&y&=3&z=4=5&+w+=6&e=%C3%A9+%2F HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r->url, "a/b.html");
  // ourl keeps the query exactly as sent, still encoded; only params holds decoded text.
  EXPECT_EQ(r->ourl, "a/b.html?x=1&y&=3&z=4=5&+w+=6&e=%C3%A9+%2F");
  EXPECT_EQ(r->params, (Pairs{{"x", "1"}, {"y", std::nullopt}, {"z", "4"}, {"w", "6"}, {"e", "\xc3\xa9 /"}}));

  // The path is not decoded: %20 and + stay as they came. Just one leading slash is removed, so
  // "//x" gives "/x".
  EXPECT_EQ(HTTPRequest::read("GET /a%20b+c HTTP/1.1\r\nHost: x\r\n\r\n")->url, "a%20b+c");
  EXPECT_EQ(HTTPRequest::read("POST //x HTTP/1.1\r\nHost: x\r\n\r\n")->url, "/x");

  // Lines may end in a bare LF. A value starts after the first colon, so "b: c" stays whole, and
  // is trimmed. Names keep their case as keys, which leaves x and X as two entries, while header()
  // finds Host when asked for "host".
  r = HTTPRequest::read("GET / HTTP/1.1\nA: b: c\nAccept:  x \nHost:localhost\nX-B3-Id: 1\nEmpty:\nx: 1\nX: 2\n\n");
  EXPECT_EQ(r->headers, (std::map<std::string, std::string>{
                            {"A", "b: c"}, {"Accept", "x"}, {"Host", "localhost"}, {"X-B3-Id", "1"}, {"Empty", ""},
                            {"x", "1"}, {"X", "2"}}));
  EXPECT_EQ(*r->header("host"), "localhost");

  // The form is read from the first line of the body only: "second=line" adds nothing. A body on a
  // GET is not taken as a form at all.
  r = HTTPRequest::read("POST /f HTTP/1.1\r\nHost: x\r\nContent-Type: x\r\n\r\na=1&b=%41+B\r\nsecond=line");
  EXPECT_EQ(r->posts, (Pairs{{"a", "1"}, {"b", "A B"}}));
  EXPECT_TRUE(HTTPRequest::read("POST / HTTP/1.1\r\nHost: x\r\n\r\n")->posts.empty());
  EXPECT_TRUE(HTTPRequest::read("GET / HTTP/1.1\r\nHost: x\r\n\r\na=1")->posts.empty());
}

TEST(HTTPRequest, MalformedRequestsRaiseTheirStatus) {
  using namespace std::string_literals;
  // Each entry pairs raw bytes with the result of errorCode. The s suffix on the entry with \0
  // makes a std::string of the full literal, which would otherwise be cut at that byte. The
  // literal with \xbc is split in two because the c after it would be read as another hex digit.
  // The HTTP/1.0 entry also lacks a Host, so its 505 shows that the version is judged first.
  const std::pair<std::string, int> cases[] = {
      {"get / HTTP/1.1\r\nHost: x\r\n\r\n", 405},
      {"HEAD / HTTP/1.1\r\nHost: x\r\n\r\n", 405},
      {"GET / HTTP/1.0\r\n\r\n", 505},
      {"GET http://h/ HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"XGET /a HTTP/1.1 extra\r\n\r\n", 400},
      {"GET /a b HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: x\r\nx y: z\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: x\r\n: v\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: x\r\nA: b\0c\r\n\r\n"s, 400},
      // One Host header, naming a host and maybe a port (RFC 9112, 3.2).
      {"GET / HTTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost:\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: evil.example\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nhost: 127.0.0.1\r\nHOST: 127.0.0.1\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1 evil\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: a@evil.example\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: a:b\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: :80\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: [::1\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: [x]\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: a/b\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: b\xc3\xbc" "cher.example\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: localhost:8080\r\n\r\n", 0},
      {"GET / HTTP/1.1\r\nHost: [::1]:80\r\n\r\n", 0},
      {"GET / HTTP/1.1\r\nHost: [v1.x:y]\r\n\r\n", 0},
      {"GET / HTTP/1.1\r\nHost: xn--bcher-kva.example.\r\n\r\n", 0},
      {"GET / HTTP/1.1\r\nHost: a%2Db_c~d\r\n\r\n", 0},
      // A line ended by a lone CR, with or without an LF to come.
      {"GET / HTTP/1.1\rHost: x\r\r", 400},
      {"GET / HTTP/1.1\r\nHost: x\rX: y\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: x\r\n", -1},
      {"", -1},
  };
  for (const auto& [data, code] : cases) EXPECT_EQ(errorCode(data), code) << data;
  EXPECT_EQ(HTTPError(400).message(), "HTTPError 400");
}

TEST(HTTPRequest, FramesOneRequestAtATime) {
  // The body x=1 touches the next request with no line end between them, so only Content-Length
  // tells where the first one stops. Its head takes 48 bytes and the body 3, which puts the second
  // request at offset 51.
  std::string two = "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nx=1GET /b HTTP/1.1\r\nHost: x\r\n\r\n";
  auto f = HTTPRequest::frame(two, 16384, 65536);
  ASSERT_TRUE(f.request);
  EXPECT_EQ(f.length, two.find("GET"));
  EXPECT_EQ(f.request->posts, (Pairs{{"x", "1"}}));
  // Goes on as a caller with a receive buffer would: skip the bytes already used and frame the
  // rest.
  f = HTTPRequest::frame(std::string_view(two).substr(static_cast<std::size_t>(f.length)), 16384, 65536);
  ASSERT_TRUE(f.request);
  EXPECT_EQ(f.request->url, "b");
  // Not complete yet: no empty line, or a body still on its way; a CR
  // last may have its LF still to come.
  for (const char* partial : {"GET / HTTP/1.1\r\nHost: x\r\n", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nab",
                              "GE", "GET / HTTP/1.1\r"}) {
    f = HTTPRequest::frame(partial, 16384, 65536);
    EXPECT_FALSE(f.request) << partial;
    // No request together with error 0 means that more bytes are needed; a nonzero error means
    // that the request is refused.
    EXPECT_EQ(f.error, 0) << partial;
  }
  // Empty lines before a request are skipped.
  f = HTTPRequest::frame("\r\n\r\nGET /c HTTP/1.1\r\nHost: x\r\n\r\n", 16384, 65536);
  ASSERT_TRUE(f.request);
  EXPECT_EQ(f.request->url, "c");
  // Connection is read as a comma-separated list without regard to case, so "Close" in second
  // place is enough to clear keepAlive.
  EXPECT_FALSE(HTTPRequest::frame("GET / HTTP/1.1\r\nHost: x\r\nConnection: keep-alive, Close\r\n\r\n", 16384, 65536).keepAlive);
}

// Bytes mutated at random never crash the parser or the framing, and a
// framed length never runs past the data.
TEST(HTTPRequest, FuzzedInputIsRefusedOrFramed) {
  const std::vector<std::string> seeds = {
      "GET /a/b?c=d&e HTTP/1.1\r\nHost: h\r\nX: y\r\n\r\n",
      "POST /f HTTP/1.1\r\nHost: x\r\nContent-Length: 7\r\nConnection: close\r\n\r\na=1&b=2",
      "GET / HTTP/1.1\n\nGET /two HTTP/1.1\r\nHost: x\r\n\r\n",
  };
  // A fixed seed, with plain remainders instead of a library distribution, gives the same inputs
  // on each run, so a failing round can be repeated.
  std::mt19937 random(1234);
  const std::string alphabet = "\r\n :%?&=/GETPOSHT1.\x00\xff" "0123456789abcdef";
  for (int round = 0; round < 20000; ++round) {
    std::string s = seeds[static_cast<std::size_t>(round) % seeds.size()];
    int edits = 1 + static_cast<int>(random() % 6);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the size: an insertion there appends, while erasing and overwriting
      // skip it. The added 1 also keeps the divisor above zero for an empty string.
      std::size_t at = random() % (s.size() + 1);
      char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: s.insert(at, 1, c); break;
        case 1: if (at < s.size()) s.erase(at, 1); break;
        default: if (at < s.size()) s[at] = c;
      }
    }
    // These limits are close to the length of the seeds, so that the size checks come into play on
    // short inputs too.
    HTTPRequest::Frame f = HTTPRequest::frame(s, 64, 128);
    if (f.request) {
      // A length of zero would leave a caller that drops the used bytes with the same request at
      // the front forever.
      EXPECT_GT(f.length, 0);
      EXPECT_LE(static_cast<std::size_t>(f.length), s.size());
    }
    if (f.error) {
      EXPECT_TRUE(f.error == 400 || f.error == 405 || f.error == 413 || f.error == 431 || f.error == 501 || f.error == 505) << f.error;
    }
    try {
      HTTPRequest::read(s);
    } catch (const HTTPError&) {
    } catch (const sys::io::Eof&) {
    }
  }
}

}  // namespace
