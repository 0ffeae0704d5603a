#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace rt {

// A fixed-length byte buffer with little- and big-endian reads and writes.
// Every access is bounds-checked and throws "OutsideBounds" when it overruns.
class Bytes : public Object {
  QN_OBJECT(Bytes)
 public:
  Bytes() { ownedByMaker(); }
  explicit Bytes(std::size_t length) : data(length, 0) { ownedByMaker(); }
  explicit Bytes(std::vector<std::uint8_t> d) : data(std::move(d)) { ownedByMaker(); }
  static std::shared_ptr<Bytes> ofString(std::string_view s);
  static std::shared_ptr<Bytes> alloc(std::size_t length) { return std::make_shared<Bytes>(length); }
  Kind valueKind() const override { return Kind::Bytes; }
  std::string toString() const override;  // the bytes as text

  std::size_t length() const { return data.size(); }
  std::uint8_t get(std::size_t pos) const;
  void set(std::size_t pos, int value);
  // sub and getString copy a long range in pieces and let go of the turn
  // between them (rt/OwnWork.h), as scripts call them.
  std::shared_ptr<Bytes> sub(std::size_t pos, std::size_t len) const;
  void blit(std::size_t pos, const Bytes& src, std::size_t srcPos, std::size_t len);
  void fill(std::size_t pos, std::size_t len, int value);
  std::string getString(std::size_t pos, std::size_t len) const;

  std::uint16_t getUInt16(std::size_t pos, bool bigEndian = false) const;
  std::int32_t getInt32(std::size_t pos, bool bigEndian = false) const;
  std::int64_t getInt64(std::size_t pos, bool bigEndian = false) const;
  float getFloat(std::size_t pos, bool bigEndian = false) const;
  double getDouble(std::size_t pos, bool bigEndian = false) const;
  void setUInt16(std::size_t pos, int v, bool bigEndian = false);
  void setInt32(std::size_t pos, std::int32_t v, bool bigEndian = false);
  void setInt64(std::size_t pos, std::int64_t v, bool bigEndian = false);
  void setFloat(std::size_t pos, float v, bool bigEndian = false);
  void setDouble(std::size_t pos, double v, bool bigEndian = false);

  std::vector<std::uint8_t> data;

 private:
  void check(std::size_t pos, std::size_t len) const;
  std::uint64_t readUInt(std::size_t pos, std::size_t n, bool bigEndian) const;
  void writeUInt(std::size_t pos, std::size_t n, std::uint64_t v, bool bigEndian);
};

}  // namespace rt
