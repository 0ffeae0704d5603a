/*
 * Drives net::Http against loopback CannedServer peers and checks both ends of the exchange: the
 * bytes the server received and what the callbacks reported. The usual test builds a server from
 * response pieces, points an Http at its url() and passes it to run(), which installs recording
 * handlers, makes the request and returns an Outcome. The server stores the request before it
 * writes its first piece, so a client that has its answer can rely on request() being filled.
 * Where a test needs its own handler in place of one that run() installs, it sets the handlers by
 * hand and calls request() directly.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <iterator>

#include <fstream>

#include <chrono>

#include "net/CannedServer.h"
#include "net/Http.h"
#include "sys/io/File.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "sys/io/Input.h"
#include "support/LoopbackNames.h"
#include "support/TestUtil.h"

namespace {

using net::Http;
using qntest::CannedServer;

// The optionals keep "not called" apart from "called with nothing": data is nullopt after a
// failure but "" after an empty success. The lists keep repeated calls, so an error reported twice
// fails a comparison with a single one.
struct Outcome {
  std::optional<std::string> data;
  std::vector<std::string> errors;
  std::vector<int> statuses;
  std::vector<std::int64_t> loaded;
  std::optional<std::string> responseData;
};

// Replaces four handlers of h and leaves others, such as onBytesData, as the test set them. The
// new handlers refer to the local Outcome, so a later request on the same h must go through run()
// again or bring its own handlers for whatever it may call.
Outcome run(Http& h, bool post = false) {
  Outcome o;
  h.onData = [&](const std::string& d) { o.data = d; };
  h.onError = [&](const std::string& e) { o.errors.push_back(e); };
  h.onStatus = [&](int s) { o.statuses.push_back(s); };
  h.onResponseProgress = [&](std::optional<std::int64_t>, std::int64_t l) {
      o.loaded.push_back(l);
      return true;
    };
  h.request(post);
  // Read after the request has ended, so it also shows the part of a body that arrived before a
  // failure, when onData was not called.
  o.responseData = h.responseData;
  return o;
}

const std::string OK = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// The request line and headers of what the server received.
std::string head(const std::string& req) { return req.substr(0, req.find("\r\n\r\n") + 4); }
// Like head(), this expects a complete request head. Without the blank line, npos + 4 wraps round
// to 3 and the cut would fall after the third byte.
std::string body(const std::string& req) { return req.substr(req.find("\r\n\r\n") + 4); }

TEST(Http, RequestText) {
  struct Case {
    const char* name;
    std::function<void(Http&)> setup;
    bool post;
    std::string path;  // appended to the server's address
    std::string expectedHead;
    std::string expectedBody;
  };
  // Headers and parameters go out last first. Setting A, B, C and then A again replaces A in its
  // old place, so the list is A: 4, B: 2, C: 3 and is sent as C, B, A. Parameters follow the same
  // order and join a query already in the path with "&". Lengths count encoded bytes: "k=v%20w" is
  // 7, and "d" followed by the two bytes of an accented letter is 3.
  const Case cases[] = {
      {"headers in reverse order of setting",
       [](Http& h) { h.setHeader("A", "1").setHeader("B", "2").setHeader("C", "3").setHeader("A", "4"); }, false, "/a?b",
       "GET /a?b HTTP/1.1\r\nHost: HOST\r\nConnection: close\r\nC: 3\r\nB: 2\r\nA: 4\r\n\r\n", ""},
      {"added headers repeat", [](Http& h) { h.addHeader("X", "1").addHeader("X", "2"); }, false, "",
       "GET / HTTP/1.1\r\nHost: HOST\r\nConnection: close\r\nX: 2\r\nX: 1\r\n\r\n", ""},
      {"query parameters", [](Http& h) { h.setParameter("a b", "~é").setParameter("c", "d&e"); }, false, "/p?x=1",
       "GET /p?x=1&c=d%26e&a%20b=%7E%C3%A9 HTTP/1.1\r\nHost: HOST\r\nConnection: close\r\n\r\n", ""},
      {"form post", [](Http& h) { h.setParameter("k", "v w"); }, true, "/f",
       "POST /f HTTP/1.1\r\nHost: HOST\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n"
       "Connection: close\r\n\r\n",
       "k=v%20w"},
      {"caller's content type", [](Http& h) { h.setParameter("k", "v").setHeader("Content-Type", "text/x"); }, true, "",
       "POST / HTTP/1.1\r\nHost: HOST\r\nContent-Length: 3\r\nConnection: close\r\nContent-Type: text/x\r\n\r\n", "k=v"},
      {"lower-case content type does not count",
       [](Http& h) { h.setParameter("k", "v").setHeader("content-type", "text/x"); }, true, "",
       "POST / HTTP/1.1\r\nHost: HOST\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n"
       "Connection: close\r\ncontent-type: text/x\r\n\r\n",
       "k=v"},
      {"empty post", [](Http&) {}, true, "", "POST / HTTP/1.1\r\nHost: HOST\r\nConnection: close\r\n\r\n", ""},
      {"raw body on a GET", [](Http& h) { h.setPostData("d\xc3\xa9"); h.setParameter("q", "1"); }, false, "/r",
       "GET /r?q=1 HTTP/1.1\r\nHost: HOST\r\nContent-Length: 3\r\nConnection: close\r\n\r\n", "d\xc3\xa9"},
      {"raw body drops parameters on a POST", [](Http& h) { h.setPostBytes("xyz"); h.setParameter("q", "1"); }, true,
       "", "POST / HTTP/1.1\r\nHost: HOST\r\nContent-Length: 3\r\nConnection: close\r\n\r\n", "xyz"},
      {"method", [](Http& h) { h.method = "PUT"; }, false, "/m", "PUT /m HTTP/1.1\r\nHost: HOST\r\nConnection: close\r\n\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CannedServer server({OK});
    Http h(server.url(c.path));
    c.setup(h);
    Outcome o = run(h, c.post);
    EXPECT_EQ(o.data, "ok");
    std::string expected = c.expectedHead;
    // The port is known only once the server is listening, so the table holds a placeholder. The
    // search is case-sensitive and passes over the header name "Host".
    expected.replace(expected.find("HOST"), 4, "127.0.0.1:" + std::to_string(server.port));
    EXPECT_EQ(head(server.request()), expected);
    EXPECT_EQ(body(server.request()), c.expectedBody);
  }
}

TEST(Http, TextBodyIsKeptAsBytes) {
  CannedServer server({OK, OK});
  Http h(server.url());
  h.setPostData("abc");
  run(h, true);
  // By the end of the request the text form is empty and the same content sits in postBytes, so
  // the two fields do not both hold a body.
  EXPECT_FALSE(h.postData);
  EXPECT_EQ(h.postBytes, "abc");
}

// An upload source held in memory. The end is signalled by throwing Eof, not by a count of zero,
// in both read methods, and they share one position, so calls to them can be mixed.
class StringInput : public sys::io::Input {
 public:
  explicit StringInput(std::string s) : s_(std::move(s)) {}
  int readByte() override {
    if (pos_ >= s_.size()) throw sys::io::Eof();
    // The cast to unsigned keeps bytes above 127 from coming back as negative numbers.
    return static_cast<unsigned char>(s_[pos_++]);
  }
  int readBytes(std::span<std::uint8_t> buf, int pos, int len) override {
    if (pos_ >= s_.size()) throw sys::io::Eof();
    // A read near the end is short: with 10 bytes left and len 4096 it copies 10 and returns 10,
    // and the next call throws. The caller must use the returned count.
    int n = std::min(len, static_cast<int>(s_.size() - pos_));
    std::copy_n(s_.data() + pos_, n, buf.data() + pos);
    pos_ += static_cast<std::size_t>(n);
    return n;
  }

 private:
  std::string s_;
  std::size_t pos_ = 0;
};

TEST(Http, MultipartUpload) {
  CannedServer server({OK});
  Http h(server.url("/up"));
  h.setParameter("field", "value");
  std::string content(10000, 'q');
  h.fileTransfer("file", "a\"b.txt", std::make_shared<StringInput>(content), static_cast<std::int64_t>(content.size()),
                 std::nullopt);
  // The request is made with post set to false, yet the request line checked below is a POST: a
  // file transfer decides the method here.
  Outcome o = run(h, false);
  EXPECT_EQ(o.data, "ok");
  std::string req = server.request();
  std::size_t at = req.find("boundary=");
  ASSERT_NE(at, std::string::npos);
  // The 9 skips "boundary=", and the value runs to the end of that header line.
  std::string boundary = req.substr(at + 9, req.find("\r\n", at) - at - 9);
  EXPECT_EQ(boundary.size(), 38u);
  // The first character that is not a dash must also be the first digit, so the boundary is a run
  // of dashes followed by a digit.
  EXPECT_EQ(boundary.find_first_not_of('-'), boundary.find_first_of("0123456789"));
  EXPECT_EQ(req.rfind("POST /up HTTP/1.1\r\n", 0), 0u);
  std::string b = body(req);
  // The parameter comes before the file, and the quote in the file name is sent as %22, since a
  // bare one would end the quoted name early.
  std::string form = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"field\"\r\n\r\nvalue\r\n--" + boundary +
                     "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a%22b.txt\"\r\n"
                     "Content-Type: application/octet-stream\r\n\r\n";
  EXPECT_EQ(b, form + content + "\r\n--" + boundary + "--");
  // The 44 is the closing delimiter: 4 bytes for the line break and two dashes, 38 for the
  // boundary, and 2 for the final dashes. The announced length has to cover it as well as the form
  // part and the content.
  EXPECT_NE(req.find("Content-Length: " + std::to_string(form.size() + content.size() + 44) + "\r\n"), std::string::npos);
}

TEST(Http, UnsafeRequestsAreRefusedBeforeSending) {
  const std::pair<std::function<void(Http&)>, const char*> cases[] = {
      {[](Http& h) { h.setHeader("X", "a\r\nInjected: 1"); }, "Invalid header"},
      {[](Http& h) { h.setHeader("Bad\nName", "a"); }, "Invalid header"},
      {[](Http& h) { h.method = "GET / HTTP/1.1\r\n"; }, "Invalid method"},
  };
  for (const auto& [setup, error] : cases) {
    CannedServer server({OK});
    Http h(server.url());
    setup(h);
    Outcome o = run(h);
    EXPECT_EQ(o.errors, std::vector<std::string>{error});
    EXPECT_FALSE(o.data);
    // The error alone would not show when the refusal came; a count of zero shows that no
    // connection was accepted for the request.
    EXPECT_EQ(server.connections(), 0);
  }
  // In turn: no text at all, a path without a host, and a port above 65535.
  for (const char* url : {"", "/x", "h:99999/"}) {
    Http h(url);
    EXPECT_EQ(run(h).errors, std::vector<std::string>{"Invalid URL"}) << url;
  }
}

// A host ends where the port, the path, the query or the fragment begins:
// a URL whose host holds anything else is refused before any lookup,
// never sent to the host its first bytes name.
TEST(Http, AHostEndsOnlyAtItsPortPathQueryOrFragment) {
  CannedServer server({OK});
  // These names make a wrong cut visible. If "a b" were shortened to "a", the lookup would be
  // recorded in asked() and the connection could reach the server, so both checks after the loop
  // would notice.
  qntest::LoopbackNames names({"a", "b", "h"});
  const std::string port = std::to_string(server.port);
  // The first literal is split after \xff because a hex escape takes in every hex digit that
  // follows, and the "b" would become part of it.
  for (const std::string& url : std::vector<std::string>{"http://a\xff" "b.example.test:" + port + "/", "http://a@b:" + port + "/",
                                "http://a b:" + port + "/", "http://a\\b:" + port + "/", "http://a%41:" + port + "/",
                                "http://a*b:" + port + "/", "http://h:" + port + "x/", "https://a]b/",
                                // IDNA 2008 refuses this label.
                                "http://ab--c.\xc3\xbc.test:" + port + "/"}) {
    Http h(url);
    EXPECT_EQ(run(h).errors, std::vector<std::string>{"Invalid URL"}) << url;
  }
  // These two checks must come before the URLs below, which are accepted and so do look up h and
  // connect to the same server.
  EXPECT_EQ(server.connections(), 0);
  EXPECT_TRUE(names.asked().empty());
  // The query or the fragment may follow the host or the port at once.
  for (const auto& [url, line] : std::vector<std::pair<std::string, std::string>>{
           {"http://h:" + port + "?q=1", "GET /?q=1 HTTP/1.1"}, {"h:" + port + "#top", "GET /#top HTTP/1.1"},
           {"http://h:" + port + "/p?q", "GET /p?q HTTP/1.1"}}) {
    Http h(url);
    EXPECT_EQ(run(h).data, "ok") << url;
    // The path is "/" when the URL has none, and a fragment is sent along in the request line as
    // it stands.
    EXPECT_EQ(server.request().substr(0, server.request().find("\r\n")), line);
  }
}

// A host outside ASCII is looked up, named in the Host header and so
// reached by its A-labels, as a browser reaches it.
TEST(Http, AHostOutsideAsciiIsReachedByItsALabels) {
  CannedServer server({OK});
  // Only the A-label form is registered. The host in the URL also has a capital B, so the match
  // needs lower-casing as well as the conversion.
  qntest::LoopbackNames names({"xn--bcher-kva.example.test"});
  const std::string port = std::to_string(server.port);
  Http h("http://B\xc3\xbc" "cher.example.test:" + port + "/secret-path?token=abc");
  Outcome o = run(h);
  EXPECT_TRUE(o.errors.empty()) << o.errors[0];
  EXPECT_EQ(o.data, "ok");
  EXPECT_EQ(names.asked(), std::vector<std::string>{"xn--bcher-kva.example.test"});
  EXPECT_EQ(head(server.request()), "GET /secret-path?token=abc HTTP/1.1\r\nHost: xn--bcher-kva.example.test:" + port +
                                        "\r\nConnection: close\r\n\r\n");
}

// One response and the reports expected from it. A failed case can have responseData without data:
// the bytes that arrived stay readable although onData was not called.
struct ResponseCase {
  const char* name;
  std::vector<std::string> pieces;
  std::optional<std::string> data;  // what onData receives
  std::vector<std::string> errors;
  std::optional<std::string> responseData;
  std::vector<int> statuses;
};

TEST(Http, ResponseReading) {
  // Shared head for the chunked cases. Sizes are hexadecimal: the E in the split case announces 14
  // bytes, which are " in" (3), two line breaks (4) and "chunks." (7).
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // How a body is framed decides what an early close means. Without a length the close is the
  // normal end and the case succeeds; with a length or chunks still open it is "Transfer aborted",
  // and the bytes so far are kept. A broken head reports no status, while a broken body comes
  // after the status was reported. In the 500 case with a bad chunk, the chunk error takes the
  // place of the status error instead of adding to it. The limit on chunk sizes concerns the
  // value: 1000000000000 (2 to the 48th) is refused, but 16 digits that amount to 3 are accepted.
  const ResponseCase cases[] = {
      {"counted", {OK}, "ok", {}, "ok", {200}},
      {"head one byte at a time", {"H", "T", "TP/1.1 200 OK\r", "\n", "Content-Length: 3\r\n\r", "\n", "abc"}, "abc", {}, "abc", {200}},
      {"404 with a body", {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"}, std::nullopt, {"Http Error #404"}, "gone", {404}},
      {"redirect is a success", {"HTTP/1.1 301 Moved\r\nLocation: /x\r\nContent-Length: 1\r\n\r\nm"}, "m", {}, "m", {301}},
      {"to the end", {"HTTP/1.1 200 OK\r\n\r\nall", " of it"}, "all of it", {}, "all of it", {200}},
      {"cut counted body", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}, std::nullopt, {"Transfer aborted"}, "abc", {200}},
      {"no status", {"HTTP/1.1 abc\r\n\r\n"}, std::nullopt, {"Response status error"}, "", {}},
      {"no space", {"HTTP/1.1\r\n\r\n"}, std::nullopt, {"Response status error"}, "", {}},
      {"cut head", {"HTTP/1.1 200 OK\r\nX: y"}, std::nullopt, {"Eof"}, "", {}},
      {"chunks split everywhere", {chunked + "4\r", "\nWiki\r", "\n5;ext=1\r\npedia\r\nE\r\n in\r\n\r\nchunks.\r\n00\r\n\r\n"},
       "Wikipedia in\r\n\r\nchunks.", {}, "Wikipedia in\r\n\r\nchunks.", {200}},
      {"hex digits either case", {chunked + "a\r\n0123456789\r\nA\r\nabcdefghij\r\n0\r\n\r\n"},
       "0123456789abcdefghij", {}, "0123456789abcdefghij", {200}},
      {"chunked is the last coding", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\nContent-Length: 99\r\n\r\n3\r\nabc\r\n0\r\n\r\n"},
       "abc", {}, "abc", {200}},
      {"cut chunk", {chunked + "5\r\nab"}, std::nullopt, {"Transfer aborted"}, "ab", {200}},
      {"invalid chunk reported once", {"HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\nzzzzzzzzzzzzzzzz\r\n"},
       std::nullopt, {"Invalid chunk"}, "", {500}},
      {"empty counted body", {"HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n"}, "", {}, "", {204}},
      // A size line is digits, blanks and an extension only, and a size
      // this client can hold; leading zeros do not count.
      {"junk after a chunk size", {chunked + "5x\r\nabcde\r\n0\r\n\r\n"}, std::nullopt, {"Invalid chunk"}, "", {200}},
      {"a chunk size of 13 hex digits", {chunked + "1000000000000\r\nabc"}, std::nullopt, {"Invalid chunk"}, "", {200}},
      {"a chunk size of 16 hex digits", {chunked + "FFFFFFFFFFFFFFFF\r\nabc"}, std::nullopt, {"Invalid chunk"}, "", {200}},
      {"a small size written in 16 digits", {chunked + "0000000000000003\r\nabc\r\n0\r\n\r\n"}, "abc", {}, "abc", {200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server pauses after each piece, so pieces tend to arrive in separate reads and the
    // parser has to carry its state from one to the next.
    CannedServer server(c.pieces);
    Http h(server.url());
    Outcome o = run(h);
    EXPECT_EQ(o.data, c.data);
    EXPECT_EQ(o.errors, c.errors);
    EXPECT_EQ(o.responseData, c.responseData);
    EXPECT_EQ(o.statuses, c.statuses);
  }
}

// The chunk decoder's count is the decoder's own: a script reads it but
// cannot write it, and a count it never leaves (below the -1 of an
// outstanding LF) is refused instead of stepping back before the buffer.
TEST(Http, TheChunkDecoderKeepsItsStateToItself) {
  auto h = std::make_shared<Http>("127.0.0.1/");
  const rt::Dynamic self = rt::Dynamic::fromObject(h);
  h->chunk_size = 3;
  EXPECT_EQ(rt::Reflect::field(self, "chunk_size"), rt::Dynamic(3));
  // Only the reflected write is refused. The C++ member stays writable, which is how the rest of
  // this test puts decoders into chosen states.
  EXPECT_ANY_THROW(rt::Reflect::setField(self, "chunk_size", rt::Dynamic(-5)));
  EXPECT_EQ(h->chunk_size, 3);

  // The fed bytes sit after three others, which a step back would read.
  const std::string stored = "2\r\nXY\r\n0\r\n\r\n";
  const auto* fed = reinterpret_cast<const std::uint8_t*>(stored.data()) + 3;
  const int length = static_cast<int>(stored.size() - 3);
  // Both values lie below -1, the lowest state the decoder leaves behind, so the call must stop
  // before it uses them as an offset.
  for (int state : {-2, -5}) {
    SCOPED_TRACE(state);
    Http d("127.0.0.1/");
    std::vector<std::string> errors;
    d.onError = [&](const std::string& e) { errors.push_back(e); };
    d.chunk_size = state;
    std::string out;
    EXPECT_FALSE(d.readChunk(out, fed, length));
    EXPECT_EQ(out, "");
    EXPECT_EQ(errors, std::vector<std::string>{"Invalid chunk"});
    // The bad state is cleared with the error.
    EXPECT_FALSE(d.chunk_size);
  }
  // The states the decoder does leave go on as before.
  Http d("127.0.0.1/");
  d.chunk_size = -1;
  std::string out;
  const std::string rest = "\n3\r\nabc\r\n0\r\n\r\n";
  // False is also the result of a normal end. Here the leading LF settles the outstanding one, "3"
  // brings in abc, and the zero chunk finishes the body; the output tells this apart from a
  // refusal.
  EXPECT_FALSE(d.readChunk(out, reinterpret_cast<const std::uint8_t*>(rest.data()), static_cast<int>(rest.size())));
  EXPECT_EQ(out, "abc");
}

TEST(Http, HeadersAndProgress) {
  CannedServer server({"HTTP/1.1 200 OK\r\nX-Case: Kept\r\nNoColon\r\nV: a: b \r\nContent-Length: 5\r\n\r\n", "12", "345"});
  Http h(server.url());
  Outcome o = run(h);
  ASSERT_TRUE(h.responseHeaders);
  // Names keep the case the server sent. A line without a colon becomes a name with an empty
  // value, and a value is split off at the first colon only and trimmed, so "V: a: b " gives "a:
  // b".
  EXPECT_EQ(h.responseHeaders->at("X-Case"), "Kept");
  EXPECT_EQ(h.responseHeaders->at("NoColon"), "");
  EXPECT_EQ(h.responseHeaders->at("V"), "a: b");
  // The count is a running total: the pieces of 2 and 3 bytes end at 5.
  EXPECT_EQ(o.loaded.back(), 5);

  // A progress callback that says no ends the body, as a success.
  CannedServer again({OK});
  Http stop(again.url());
  Outcome s;
  // The handlers are set by hand because run() would replace the progress callback with its own,
  // which always agrees.
  stop.onData = [&](const std::string& d) { s.data = d; };
  stop.onResponseProgress = [](std::optional<std::int64_t> total, std::int64_t) {
    EXPECT_EQ(total, 2);
    return false;
  };
  stop.request(false);
  // An empty string rather than nullopt: onData was still called, though the callback had declined
  // at its first call.
  EXPECT_EQ(s.data, "");
}

TEST(Http, FailuresReachTheCallersHandler) {
  // Nothing listens on a port just freed.
  int port;
  {
    // The inner scope matters: the destructor closes the listener and joins its thread, so the
    // port has no listener when the client tries it.
    CannedServer s({});
    port = s.port;
  }
  Http refused("127.0.0.1:" + std::to_string(port) + "/");
  Outcome o = run(refused);
  ASSERT_EQ(o.errors.size(), 1u);
  EXPECT_NE(o.errors[0].find("Can't connect"), std::string::npos) << o.errors[0];
  // Even with no connection made, responseData is set and empty, not missing.
  EXPECT_EQ(o.responseData, "");

  // A server that never answers: the read gives up after cnxTimeout.
  CannedServer silent({}, false);
  Http slow(silent.url());
  // The server holds the connection open for up to 300 pauses of 10 ms, about 3 seconds, so the
  // client's 0.2 seconds run out first.
  slow.cnxTimeout = 0.2;
  EXPECT_EQ(run(slow).errors, std::vector<std::string>{"Timeout"});
  // The handler is the caller's again after the exchange.
  std::string last;
  slow.onError = [&](const std::string& e) { last = e; };
  // The server may still be holding the first connection. This one then waits in the listen queue,
  // where the connect succeeds and the read times out as before.
  slow.request(false);
  EXPECT_EQ(last, "Timeout");

  CannedServer failing({"HTTP/1.1 500 Boom\r\nContent-Length: 0\r\n\r\n"});
  try {
    // requestUrl() has no handler to call, so it turns a reported error into a thrown rt::Error
    // with the same text.
    Http::requestUrl(failing.url());
    ADD_FAILURE() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_STREQ(e.what(), "Http Error #500");
  }
  CannedServer fine({OK});
  EXPECT_EQ(Http::requestUrl(fine.url()), "ok");
}

TEST(Http, ADeadlineBoundsAPeerThatTrickles) {
  // A byte every few milliseconds: each read is quick, the whole is slow.
  std::vector<std::string> pieces{"HTTP/1.1 200 OK\r\nContent-Length: 150\r\n\r\n"};
  // With at least 3 ms after each piece, 150 single bytes need 450 ms or more, three times the
  // deadline set below. A timeout for single reads would not fire, as no gap is long.
  for (int i = 0; i < 150; ++i) pieces.push_back("t");
  {
    CannedServer trickle(pieces);
    Http h(trickle.url());
    h.requestDeadline = 0.15;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(h).errors, std::vector<std::string>{"Timeout"});
    // The bound is generous so that a slow machine passes; it shows that the client did not go on
    // waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
  // Off by default: the same peer is waited for to the end.
  CannedServer trickle(pieces);
  Http h(trickle.url());
  EXPECT_EQ(h.requestDeadline, 0);
  Outcome o = run(h);
  EXPECT_TRUE(o.errors.empty());
  EXPECT_EQ(o.data, std::string(150, 't'));
}

TEST(Http, ALargeBodyAndALargeAnswerArriveWhole) {
  // The sizes lie on both sides of where the body goes out through a
  // staging buffer and the answer gathers in room of its own; the answer is
  // counted or runs to the close. The largest is beyond what malloc takes
  // from its heap: its room is mapped apart and begins a few bytes into a
  // page, so that a counted answer comes in through the staging buffer.
  for (std::size_t size : {std::size_t{300000}, std::size_t{6000001}, std::size_t{40000003}}) {
    for (bool counted : {true, false}) {
      SCOPED_TRACE(std::to_string(size) + (counted ? " counted" : " to the close"));
      std::string body(size, '\0');
      // The pattern repeats every 251 bytes, which does not divide a power of two, so a block
      // repeated or misplaced by a usual buffer size changes the content.
      for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31 % 251);
      // The answer is the request body reversed, so bytes of the one turning up in the other would
      // fail the comparison.
      std::string answer(body.rbegin(), body.rend());
      CannedServer server({"HTTP/1.1 200 OK\r\n" +
                               (counted ? "Content-Length: " + std::to_string(answer.size()) + "\r\n" : std::string()) +
                               "\r\n",
                           answer});
      Http h(server.url());
      h.setPostBytes(body);
      std::string bytes;
      // run() leaves this handler alone, so one request shows that onData and onBytesData both
      // receive the full body.
      h.onBytesData = [&](const std::string& d) { bytes = d; };
      Outcome o = run(h, true);
      EXPECT_TRUE(o.errors.empty()) << (o.errors.empty() ? "" : o.errors[0]);
      // Compared inside EXPECT_TRUE so that a failure does not print megabytes of content.
      EXPECT_TRUE(o.data == answer);
      EXPECT_TRUE(bytes == answer);
      std::string req = server.request();
      EXPECT_NE(head(req).find("Content-Length: " + std::to_string(size) + "\r\n"), std::string::npos);
      // The local string named body hides the helper of that name, so the received body is cut off
      // by the length of the head.
      EXPECT_TRUE(req.substr(head(req).size()) == body);
    }
  }
}

TEST(Http, ALargeBodyTheCallbacksOnlyReadIsTheNextOnesRoom) {
  // The next large body arrives in the room of one that the callbacks only
  // read, not in fresh memory, exactly, whatever the room held before, and
  // a body cut short shows only what came; a body kept in responseData
  // stays its holder's.
  auto answer = [](std::size_t size, char fill) {
    return std::vector<std::string>{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n",
                                    std::string(size, fill)};
  };
  // The second size is smaller than the first, so the next body fits into the room the first one
  // leaves.
  const std::size_t first = 6000000, next = 5200000;
  CannedServer a(answer(first, 'a')), b(answer(next, 'b')), c(answer(next, 'c'));
  CannedServer cut({"HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\n\r\n", std::string(1000000, 'd')});
  const char* room = nullptr;
  {
    Http h(a.url());
    h.onBytesData = [&](const std::string& d) {
      // Only the address is kept. It is compared later but not read through, since the string it
      // belongs to ends with the scope of h.
      room = d.data();
      EXPECT_TRUE(d == std::string(first, 'a'));
    };
    h.request(false);
  }
  ASSERT_NE(room, nullptr);
  // Where the system would place the next large block of memory.
  std::string elsewhere(first, 'e');
  Http kept(b.url());
  Outcome o = run(kept);
  EXPECT_TRUE(o.errors.empty());
  ASSERT_TRUE(kept.responseData);
  // The string elsewhere is still alive here and would have taken the freed block if the first
  // body had gone back to the system, so an equal address points to reuse and not to a chance of
  // allocation.
  EXPECT_EQ(static_cast<const void*>(kept.responseData->data()), static_cast<const void*>(room));
  EXPECT_TRUE(*kept.responseData == std::string(next, 'b'));
  std::size_t got = 0;
  bool whole = false;
  Http later(c.url());
  later.onBytesData = [&](const std::string& d) {
    got = d.size();
    whole = d == std::string(next, 'c');
  };
  // kept still holds the reused room, so this body has to arrive somewhere else; the last check of
  // the test confirms that kept was not overwritten.
  later.request(false);
  EXPECT_EQ(got, next);
  EXPECT_TRUE(whole);
  Http shortened(cut.url());
  o = run(shortened);
  EXPECT_EQ(o.errors, std::vector<std::string>{"Transfer aborted"});
  ASSERT_TRUE(o.responseData);
  // The size is what was sent, not the 5000000 announced, and the fill check shows that nothing
  // from an earlier body remains.
  EXPECT_EQ(o.responseData->size(), 1000000u);
  EXPECT_TRUE(*o.responseData == std::string(1000000, 'd'));
  EXPECT_TRUE(*kept.responseData == std::string(next, 'b'));
}

TEST(Http, ABodyCanGoStraightToAFile) {
  std::string body(700000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 253);
  qntest::TempDir tmp("http-download");
  std::string path = tmp.path("download.bin");
  const std::vector<std::vector<std::string>> answers = {
      {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n", body},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
       "55555\r\n" + body.substr(0, 0x55555) + "\r\n",
       std::to_string(0) + "\r\n\r\n"},
  };
  // The chunk size 55555 is hexadecimal for 349525, so the second answer carries only the first
  // half or so of the 700000 bytes.
  const std::vector<std::string> expected = {body, body.substr(0, 0x55555)};
  for (std::size_t k = 0; k < answers.size(); ++k) {
    SCOPED_TRACE(k);
    CannedServer server(answers[k]);
    Http h(server.url());
    // Both rounds write to the same path and the second answer is shorter, so the exact comparison
    // also needs the file to start out empty each time.
    auto out = sys::io::File::write(path);
    h.downloadTo = out;
    Outcome o = run(h);
    // Closed before the file is read back, so that bytes still held by the output cannot be
    // missing from the comparison.
    out->close();
    EXPECT_TRUE(o.errors.empty());
    // onData still reports the success, but with an empty string, as the body went to the file.
    EXPECT_EQ(o.data, "");
    std::ifstream in(path, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got == expected[k], true) << got.size();
  }
  std::remove(path.c_str());
}

// A body cut short is an error also where it is not read into its place
// at once: on its way to a file, and past the size taken up front.
TEST(Http, ABodyCutShortOnItsWayIsAnError) {
  qntest::TempDir tmp("http-cut");
  std::string path = tmp.path("cut.bin");
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    bool toFile;
    std::size_t arrived;  // body bytes sent before the close
  };
  // 600 shifted by 20 is 629145600 bytes, announced while only 3000 are sent.
  const std::string past = std::to_string(std::int64_t{600} << 20);
  const Case cases[] = {
      {"counted, to a file", {"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n", std::string(3000, 'f')}, true, 3000},
      {"counted past the reserve", {"HTTP/1.1 200 OK\r\nContent-Length: " + past + "\r\n\r\n", std::string(3000, 'r')}, false, 3000},
      {"counted past the reserve, to a file", {"HTTP/1.1 200 OK\r\nContent-Length: " + past + "\r\n\r\n", std::string(3000, 'p')}, true, 3000},
      {"chunked, to a file", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "1000\r\n" + std::string(3000, 'c')}, true, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CannedServer server(c.pieces);
    Http h(server.url());
    std::shared_ptr<sys::io::Output> out;
    // out stays null in the case that keeps the body in memory, and the close below depends on
    // that.
    if (c.toFile) h.downloadTo = out = sys::io::File::write(path);
    Outcome o = run(h);
    if (out) out->close();
    EXPECT_EQ(o.errors, std::vector<std::string>{"Transfer aborted"});
    EXPECT_FALSE(o.data);
    // Progress counts bytes as they came, framing included. In the chunked case that is 3006: 6
    // for the size line "1000" with its line break and 3000 of content, out of the 4096 the size
    // announces. The file is then checked for the 3000 content bytes alone.
    EXPECT_EQ(o.loaded.empty() ? 0 : o.loaded.back(), static_cast<std::int64_t>(c.pieces[1].size()));
    if (c.toFile) {
      std::ifstream in(path, std::ios::binary);
      std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(got.size(), c.arrived);
    } else {
      ASSERT_TRUE(o.responseData);
      EXPECT_EQ(o.responseData->size(), c.arrived);
    }
  }
  std::remove(path.c_str());
}

TEST(Http, CancelEndsAWaitingExchange) {
  CannedServer server({"HTTP/1.1 200 OK\r\n\r\nfirst part"}, false);
  Http h(server.url());
  Outcome o;
  h.onData = [&](const std::string& d) { o.data = d; };
  h.onResponseProgress = [&](std::optional<std::int64_t>, std::int64_t) {
    // The callback cancels but still returns true, so the end comes from cancel() and not from a
    // refused progress call. The server keeps the connection open, and without the cancel the
    // client would wait for it to close.
    h.cancel();
    return true;
  };
  h.request(false);
  // A body read to its end completes with what had arrived.
  EXPECT_EQ(o.data, "first part");
}

TEST(Http, ProxyCarriesTheWholeAddress) {
  CannedServer proxy({OK});
  Http::setProxy(Http::Proxy{"127.0.0.1", proxy.port});
  // Names under .invalid are reserved and do not resolve, so an answer can only have come through
  // the proxy.
  Http h("http://example.invalid:8080/x?y=1");
  Outcome o = run(h);
  Http tls("https://example.invalid/");
  Outcome t = run(tls);
  // The proxy applies to the whole process, so it is cleared as soon as both requests are done,
  // before the checks and before other tests run.
  Http::setProxy(std::nullopt);
  EXPECT_EQ(o.data, "ok");
  // The request line carries the full address instead of the path alone, and Host names the target
  // with its port, not the proxy.
  EXPECT_EQ(proxy.request().rfind("GET http://example.invalid:8080/x?y=1 HTTP/1.1\r\nHost: example.invalid:8080\r\n", 0), 0u)
      << proxy.request();
  EXPECT_EQ(t.errors, std::vector<std::string>{"HTTPS through a proxy is not supported"});
}

}  // namespace
