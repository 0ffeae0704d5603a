/*
 * Feeds randomly damaged input to net::Http in two ways: chunked bodies go straight into
 * readChunk() in small pieces, and whole responses pass through readHttpResponse() over a loopback
 * socket. mutate() makes the damage from a valid seed text, and the generators start from fixed
 * numbers so that a failing round comes back on the next run. An error report counts as a good
 * result, so the one value checked is that the output is no longer than the input.
 */
#include <gtest/gtest.h>

#include <random>

#include "net/Http.h"
#include "rt/Error.h"
#include "sys/io/IoError.h"
#include "sys/net/Host.h"
#include "sys/net/Socket.h"

namespace {

std::string mutate(std::string s, std::mt19937& random) {
  static const std::string alphabet = "\r\n :;0123456789abcdefABCDEF-xz\x00\xff";
  int edits = 1 + static_cast<int>(random() % 5);
  for (int e = 0; e < edits; ++e) {
    // The position may equal the size: an insert then appends, while an erase or overwrite does
    // nothing, so a round can leave the seed as it was.
    std::size_t at = random() % (s.size() + 1);
    char c = alphabet[random() % alphabet.size()];
    switch (random() % 3) {
      case 0: s.insert(at, 1, c); break;
      case 1: if (at < s.size()) s.erase(at, 1); break;
      default: if (at < s.size()) s[at] = c;
    }
  }
  return s;
}

// Mutated chunked bodies fed in random splits never crash the decoder and
// never yield more bytes than were fed.
TEST(HttpFuzz, ChunkDecoder) {
  std::mt19937 random(77);
  const std::string seed = "4\r\nWiki\r\n5;x=y\r\npedia\r\nE\r\n in\r\n\r\nchunks.\r\n0\r\n\r\n";
  for (int round = 0; round < 20000; ++round) {
    std::string body = mutate(seed, random);
    net::Http h("127.0.0.1/");
    h.onError = [](const std::string&) {};
    std::string out;
    std::size_t pos = 0;
    while (pos < body.size()) {
      std::size_t n = 1 + random() % 8;
      n = std::min(n, body.size() - pos);
      // False means that the decoder has finished or refused the data, so feeding stops there.
      if (!h.readChunk(out, reinterpret_cast<const std::uint8_t*>(body.data() + pos), static_cast<int>(n))) break;
      pos += n;
    }
    EXPECT_LE(out.size(), body.size());
  }
}

// Mutated responses over a real loopback connection end in a success or
// a reported error, never a crash or a hang.
TEST(HttpFuzz, ResponseReader) {
  sys::net::Socket listener;
  listener.bind(sys::net::Host("127.0.0.1"), 0);
  listener.listen(8);
  int port = listener.host().port;
  std::mt19937 random(99);
  const std::vector<std::string> seeds = {
      "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX: y\r\n\r\nhello",
      "HTTP/1.1 404 No\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
      "HTTP/1.1 301 Moved\r\nLocation: /x\r\n\r\nrest of it",
  };
  for (int round = 0; round < 1500; ++round) {
    std::string response = mutate(seeds[static_cast<std::size_t>(round) % seeds.size()], random);
    sys::net::Socket client;
    // One thread can play both ends: the listen queue completes the connect before accept() runs,
    // and the short response fits the socket buffers before anyone reads.
    client.connect(sys::net::Host("127.0.0.1"), port);
    auto server = listener.accept();
    server->write(response);
    server->close();
    net::Http h("127.0.0.1/");
    h.cnxTimeout = 2;
    h.noShutdown = true;
    h.onError = [](const std::string&) {};
    std::string out;
    try {
      h.readHttpResponse(out, client);
    } catch (const rt::Error&) {
    }
    EXPECT_LE(out.size(), response.size());
  }
}

}  // namespace
