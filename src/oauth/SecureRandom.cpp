#include "oauth/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>

#include "rt/Error.h"

namespace oauth {

std::vector<std::uint8_t> SecureRandom::bytes(std::size_t count) {
  std::vector<std::uint8_t> out(count);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = getrandom(out.data() + done, count - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw rt::Error("No random source");
    }
    done += static_cast<std::size_t>(n);
  }
  return out;
}

std::string SecureRandom::text(std::size_t count, const std::string& alphabet) {
  if (alphabet.empty() || alphabet.size() > 256) throw rt::Error("Invalid alphabet");
  // Bytes at or above the largest multiple of the alphabet's size are
  // dropped, so that every character is equally likely.
  const unsigned limit = 256 - 256 % alphabet.size();
  std::string out;
  out.reserve(count);
  while (out.size() < count) {
    for (std::uint8_t b : bytes(count - out.size() + 8)) {
      if (b >= limit) continue;
      out += alphabet[b % alphabet.size()];
      if (out.size() == count) break;
    }
  }
  return out;
}

}  // namespace oauth
