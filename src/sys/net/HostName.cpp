/*
 * Converts host names to the ASCII form used for lookups and holds the process-wide replacement
 * resolver. The resolver is read and written under one mutex.
 */
#include "sys/net/HostName.h"

#include <cstdlib>
#include <mutex>

#include <idn2.h>

namespace sys::net {

namespace {

std::mutex resolverMutex;
NameResolver& resolver() {
  static NameResolver r;
  return r;
}

}  // namespace

bool isInternationalName(std::string_view name) {
  for (unsigned char c : name)
    if (c >= 0x80) return true;
  return false;
}

std::optional<std::string> asciiHostName(std::string_view name, std::string* why) {
  if (!isInternationalName(name)) return std::string(name);
  // The library call below takes a C string, which would end at the NUL, so only the part before
  // it would be checked and converted.
  if (name.find('\0') != std::string_view::npos) {
    if (why) *why = "it holds a NUL byte";
    return std::nullopt;
  }
  std::string text(name);
  char* out = nullptr;
  int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(text.c_str()), reinterpret_cast<uint8_t**>(&out),
                          IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  if (rc != IDN2_OK) {
    if (why) *why = idn2_strerror(rc);
    return std::nullopt;
  }
  std::string ascii = out;
  idn2_free(out);
  return ascii;
}

void setNameResolver(NameResolver r) {
  std::lock_guard lock(resolverMutex);
  resolver() = std::move(r);
}

NameResolver nameResolver() {
  std::lock_guard lock(resolverMutex);
  // Returns a copy, so the caller runs the resolver after the lock is released.
  return resolver();
}

}  // namespace sys::net
