#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rt/Bytes.h"
#include "rt/Dynamic.h"

namespace rt {
class EnumInfo;
}

namespace nme::utils {

class Endian {
 public:
  static const rt::ClassInfo& staticClass();
  // Reflected as BIG_ENDIAN and LITTLE_ENDIAN; those names are C macros.
  static constexpr const char* BIG = "bigEndian";
  static constexpr const char* LITTLE = "littleEndian";
};

// Values of the enumeration nme.utils.CompressionAlgorithm, in its order.
enum class CompressionAlgorithm { DEFLATE, ZLIB, LZMA, GZIP };
// That enumeration's record, found by the type.
const rt::EnumInfo& enumInfo(CompressionAlgorithm);

// A growable byte buffer with a read/write position and a byte order
// (big-endian unless set otherwise). Reads past the end raise "End of file
// was encountered"; writes past the end extend the buffer.
//
// It is an object, not a plain byte value: scripts keep its identity, and
// code that wants the bytes takes it as rt::Bytes, its base.
class ByteArray : public rt::Bytes {
  QN_OBJECT(ByteArray)
 public:
  explicit ByteArray(int length = 0);
  explicit ByteArray(std::vector<std::uint8_t> bytes);
  rt::Kind valueKind() const override { return rt::Kind::Object; }
  // The bytes of a plain run-time buffer, at position 0.
  static std::shared_ptr<ByteArray> fromBytes(const std::shared_ptr<rt::Bytes>& bytes);

  int get_length() const { return static_cast<int>(data.size()); }
  int set_length(int length);
  int get_position() const { return static_cast<int>(position_); }
  int set_position(int position);
  int get_bytesAvailable() const { return position_ < data.size() ? static_cast<int>(data.size() - position_) : 0; }
  std::string get_endian() const { return bigEndian_ ? Endian::BIG : Endian::LITTLE; }
  // Any text other than "littleEndian" selects big-endian.
  std::string set_endian(const std::string& endian);
  bool isBigEndian() const { return bigEndian_; }

  bool readBoolean();
  int readByte();
  int readUnsignedByte();
  int readShort();
  int readUnsignedShort();
  int readInt();
  std::uint32_t readUnsignedInt();
  double readFloat();
  double readDouble();
  // A 16-bit length, then that many bytes of UTF-8.
  std::string readUTF();
  std::string readUTFBytes(int length);
  // Into target at offset; length 0 reads everything available.
  void readBytes(const std::shared_ptr<ByteArray>& target, int offset = 0, int length = 0);

  void writeBoolean(bool value);
  void writeByte(int value);
  void writeShort(int value);
  void writeInt(int value);
  void writeUnsignedInt(std::uint32_t value);
  void writeFloat(double value);
  void writeDouble(double value);
  // Raises "UTF string too long" past 65535 bytes.
  void writeUTF(const std::string& value);
  void writeUTFBytes(const std::string& value);
  // From source starting at offset; length 0 writes the rest of the source.
  void writeBytes(const std::shared_ptr<rt::Bytes>& source, int offset = 0, int length = 0);

  // zlib streams; compress leaves the position at the end, uncompress at 0.
  void compress(CompressionAlgorithm algorithm = CompressionAlgorithm::ZLIB);
  void uncompress(CompressionAlgorithm algorithm = CompressionAlgorithm::ZLIB);
  void clear();
  std::string toString() const override;

 private:
  const std::uint8_t* take(std::size_t n);
  std::uint8_t* reserve(std::size_t n);
  std::uint64_t readUInt(std::size_t n);
  void writeUInt(std::size_t n, std::uint64_t v);
  // The buffer's bytes from now on; the old ones go without the turn.
  void replaceData(std::vector<std::uint8_t> bytes);

  std::size_t position_ = 0;
  bool bigEndian_ = true;
};

using ByteArrayPtr = std::shared_ptr<ByteArray>;

}  // namespace nme::utils
