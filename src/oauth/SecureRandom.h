#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oauth {

// Values that a peer must not guess (nonces, states, PKCE verifiers) come
// from the kernel's cryptographic generator, never from the general one.
class SecureRandom {
 public:
  static std::vector<std::uint8_t> bytes(std::size_t count);
  // count characters drawn uniformly from alphabet (at most 256 of them).
  static std::string text(std::size_t count, const std::string& alphabet);
};

}  // namespace oauth
