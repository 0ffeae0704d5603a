/*
 * Reads, writes and copies ranges of one byte vector, and registers part of that for scripts. The
 * indexed accessors pass through check before they touch data. The 16-, 32- and 64-bit ones then
 * share readUInt and writeUInt, which build numbers with shifts, so the machine's own byte order
 * plays no part. Scripts get alloc and ofString through wrappers that do the work without the
 * turn.
 */
#include "rt/Bytes.h"

#include "rt/Array.h"

#include <cstring>
#include <new>

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/OwnWork.h"

namespace rt {

namespace {

// As scripts reach them: the copy of a text, which is the call's own, and
// a new buffer's memory are made without the turn (rt/OwnWork.h).
std::shared_ptr<Bytes> ofStringOwn(std::string_view s) {
  // The lambda holds a view, not a copy, so the characters must stay alive and unchanged until the
  // call returns.
  return withoutTurn(s.size(), [s] { return Bytes::ofString(s); });
}

std::shared_ptr<Bytes> allocOwn(std::size_t length) {
  try {
    return withoutTurn(length, [length] { return Bytes::alloc(length); });
  } catch (const std::bad_alloc&) {
    // A failed allocation reaches the script as the runtime's own error, which is given the
    // requested length.
    throwOutOfMemory(length);
  }
}

}  // namespace

std::shared_ptr<Bytes> Bytes::ofString(std::string_view s) {
  return std::make_shared<Bytes>(std::vector<std::uint8_t>(s.begin(), s.end()));
}

std::string Bytes::toString() const { return std::string(data.begin(), data.end()); }

void Bytes::check(std::size_t pos, std::size_t len) const {
  // pos + len is never computed, as it could wrap; the first test keeps the subtraction from
  // wrapping. With 10 bytes, pos 8 and len 3 throws (3 > 2), while pos 10 and len 0 passes.
  if (pos > data.size() || len > data.size() - pos) throw Error(std::string("OutsideBounds"));
}

std::uint8_t Bytes::get(std::size_t pos) const {
  check(pos, 1);
  return data[pos];
}

void Bytes::set(std::size_t pos, int value) {
  check(pos, 1);
  // Only the low eight bits are kept: 256 stores 0 and -1 stores 255.
  data[pos] = static_cast<std::uint8_t>(value);
}

std::shared_ptr<Bytes> Bytes::sub(std::size_t pos, std::size_t len) const {
  check(pos, len);
  return std::make_shared<Bytes>(ownCopy<std::vector<std::uint8_t>>(data, pos, len));
}

void Bytes::blit(std::size_t pos, const Bytes& src, std::size_t srcPos, std::size_t len) {
  check(pos, len);
  src.check(srcPos, len);
  // src may be this same buffer with overlapping ranges, which memmove allows and memcpy does not.
  if (len) std::memmove(data.data() + pos, src.data.data() + srcPos, len);
}

void Bytes::fill(std::size_t pos, std::size_t len, int value) {
  check(pos, len);
  std::memset(data.data() + pos, value & 0xff, len);
}

std::string Bytes::getString(std::size_t pos, std::size_t len) const {
  check(pos, len);
  return ownCopy<std::string>(data, pos, len);
}

// n may be at most 8, the bytes v can hold. Bytes are taken from the most significant down: 01 02
// reads as 258 big-endian and 513 little-endian.
std::uint64_t Bytes::readUInt(std::size_t pos, std::size_t n, bool bigEndian) const {
  check(pos, n);
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t b = data[pos + (bigEndian ? i : n - 1 - i)];
    v = (v << 8) | b;
  }
  return v;
}

void Bytes::writeUInt(std::size_t pos, std::size_t n, std::uint64_t v, bool bigEndian) {
  check(pos, n);
  // Goes from the least significant byte up, so big-endian fills the range from its end. Bits
  // above the n bytes are dropped.
  for (std::size_t i = 0; i < n; ++i) {
    data[pos + (bigEndian ? n - 1 - i : i)] = static_cast<std::uint8_t>(v & 0xff);
    v >>= 8;
  }
}

std::uint16_t Bytes::getUInt16(std::size_t pos, bool be) const { return static_cast<std::uint16_t>(readUInt(pos, 2, be)); }
std::int32_t Bytes::getInt32(std::size_t pos, bool be) const { return static_cast<std::int32_t>(readUInt(pos, 4, be)); }
std::int64_t Bytes::getInt64(std::size_t pos, bool be) const { return static_cast<std::int64_t>(readUInt(pos, 8, be)); }
float Bytes::getFloat(std::size_t pos, bool be) const {
  std::uint32_t u = static_cast<std::uint32_t>(readUInt(pos, 4, be));
  float f;
  // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
  std::memcpy(&f, &u, 4);
  return f;
}
double Bytes::getDouble(std::size_t pos, bool be) const {
  std::uint64_t u = readUInt(pos, 8, be);
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}
// The cast keeps the low 16 bits, so -1 is stored as FF FF and getUInt16 reads it back as 65535.
void Bytes::setUInt16(std::size_t pos, int v, bool be) { writeUInt(pos, 2, static_cast<std::uint16_t>(v), be); }
void Bytes::setInt32(std::size_t pos, std::int32_t v, bool be) { writeUInt(pos, 4, static_cast<std::uint32_t>(v), be); }
void Bytes::setInt64(std::size_t pos, std::int64_t v, bool be) { writeUInt(pos, 8, static_cast<std::uint64_t>(v), be); }
void Bytes::setFloat(std::size_t pos, float v, bool be) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  writeUInt(pos, 4, u, be);
}
void Bytes::setDouble(std::size_t pos, double v, bool be) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  writeUInt(pos, 8, u, be);
}

QN_REGISTER_CLASS(Bytes, "Bytes", Object) {
  c.threadRule(ThreadRule::Owned);
  c.prop("length", &Bytes::length);
  c.method("get", &Bytes::get);
  c.method("set", &Bytes::set);
  c.method("sub", &Bytes::sub);
  c.method("getString", &Bytes::getString);
  c.method("toString", &Bytes::toString);
  c.staticMethod("alloc", &allocOwn);
  c.staticMethod("ofString", &ofStringOwn);
  // A buffer of the given byte values (each taken modulo 256).
  c.staticFn("ofData", 1, [](DynamicArgs a) {
    // Another buffer is copied, not shared. If the argument is neither a list nor a buffer, the
    // result stays empty.
    auto out = std::make_shared<Bytes>();
    if (Array* list = arg(a, 0).asArray())
      for (const Dynamic& v : list->items) out->data.push_back(static_cast<std::uint8_t>(Conv<int>::from(v)));
    else if (Bytes* b = arg(a, 0).asBytes())
      out->data = b->data;
    return Dynamic::fromObject(out);
  });
  c.staticFn("fastGet", 2, [](DynamicArgs a) {
    // Goes through get, so the bounds check applies here too.
    return Dynamic(int(deref(argAt<std::shared_ptr<Bytes>>(a, 0)).get(argAt<std::size_t>(a, 1))));
  });
}

}  // namespace rt
