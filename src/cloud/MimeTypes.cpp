#include "cloud/MimeTypes.h"

#include <mutex>

namespace cloud {

namespace {

std::mutex& lookupMutex() {
  static std::mutex m;
  return m;
}

MimeTypeLookup& installed() {
  static MimeTypeLookup lookup;
  return lookup;
}

}  // namespace

void setMimeTypeLookup(MimeTypeLookup lookup) {
  std::lock_guard lock(lookupMutex());
  installed() = std::move(lookup);
}

std::string mimeTypeOf(const std::string& dottedExtension) {
  MimeTypeLookup lookup;
  {
    std::lock_guard lock(lookupMutex());
    lookup = installed();
  }
  return lookup ? lookup(dottedExtension) : "application/octet-stream";
}

}  // namespace cloud
