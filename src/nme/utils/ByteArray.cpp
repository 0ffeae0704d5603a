/*
 * Implements a growable byte buffer and its script binding. Reads go through take() and writes
 * through reserve(), which check or extend the buffer and move the shared position; multi-byte
 * numbers add the byte order in readUInt() and writeUInt(). Compression, and growth that counts as
 * long work, build a new vector away from the script turn and swap it in with replaceData().
 * Pointers from take() and reserve() last only until the buffer is next resized or replaced.
 */
#include "nme/utils/ByteArray.h"

#include <cstring>
#include <limits>
#include <new>

#include "rt/Bind.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Lzma.h"
#include "rt/OwnWork.h"
#include "rt/Zlib.h"

namespace nme::utils {
namespace {

const rt::EnumInfo& compressionEnum() {
  // The order must match the C++ enum, because values are converted by index.
  static const rt::EnumInfo info("nme.utils.CompressionAlgorithm", {{"DEFLATE"}, {"ZLIB"}, {"LZMA"}, {"GZIP"}});
  return info;
}
[[maybe_unused]] const rt::EnumInfo& compressionEnumAtStart = compressionEnum();

[[noreturn]] void endOfFile() { throw rt::Error("End of file was encountered"); }

// A missing argument means zlib, as the default parameter does in C++.
CompressionAlgorithm algorithmArg(rt::DynamicArgs args) {
  if (args.empty() || args[0].isNull()) return CompressionAlgorithm::ZLIB;
  // An enumeration value and a plain number end up the same way: index 3 and the number 3 both
  // select GZIP. The range isn't checked here; unknown values reach unsupported().
  if (rt::EnumValue* e = args[0].asEnum()) return static_cast<CompressionAlgorithm>(e->index());
  return static_cast<CompressionAlgorithm>(args[0].asInt());
}

// Scripts may pass any number: only known ones have a name.
[[noreturn]] void unsupported(CompressionAlgorithm algorithm) {
  // A negative value becomes a huge index, so it too fails the range test and is printed as a
  // number: 7 gives "7", -1 gives "-1".
  auto index = static_cast<std::size_t>(algorithm);
  const auto& names = compressionEnum().constructors();
  throw rt::Error("Unsupported compression algorithm: " +
                  (index < names.size() ? names[index].name : std::to_string(static_cast<int>(algorithm))));
}

// LZMA has no zlib wrapper, so compress() and uncompress() branch off to its own coder before
// calling this.
rt::Zlib::Wrapper deflateWrapper(CompressionAlgorithm algorithm) {
  switch (algorithm) {
    case CompressionAlgorithm::ZLIB: return rt::Zlib::Wrapper::ZLIB;
    case CompressionAlgorithm::DEFLATE: return rt::Zlib::Wrapper::RAW;
    case CompressionAlgorithm::GZIP: return rt::Zlib::Wrapper::GZIP;
    default: unsupported(algorithm);
  }
}

}  // namespace

// The argument's value is unused; its type alone picks the overload.
const rt::EnumInfo& enumInfo(CompressionAlgorithm) { return compressionEnum(); }

// A negative length counts as 0, where a bare cast would ask for an enormous buffer.
ByteArray::ByteArray(int length) : rt::Bytes(length > 0 ? static_cast<std::size_t>(length) : 0) {}

ByteArray::ByteArray(std::vector<std::uint8_t> bytes) : rt::Bytes(std::move(bytes)) {}

// The new array owns a copy, so later writes to either buffer don't show in the other. Null gives
// null.
std::shared_ptr<ByteArray> ByteArray::fromBytes(const std::shared_ptr<rt::Bytes>& bytes) {
  if (!bytes) return nullptr;
  return std::make_shared<ByteArray>(bytes->data);
}

// Shrinking leaves the position alone: it may then lie past the end, where reads raise the
// end-of-file error and the next write fills the gap with zeros.
int ByteArray::set_length(int length) {
  std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
  try {
    // The size comparison comes first so that the subtraction can't wrap below zero.
    if (n > data.size() && rt::longWork(n - data.size())) {
      // Most of a long growth is touching the new memory: that goes without
      // the turn, and what the buffer held is copied in after.
      std::vector<std::uint8_t> grown = rt::withoutTurn(n, [n] { return std::vector<std::uint8_t>(n); });
      rt::copyInPieces(data, 0, n, grown.data());
      replaceData(std::move(grown));
    } else {
      data.resize(n, 0);
    }
  } catch (const std::bad_alloc&) {
    rt::throwOutOfMemory(n);
  }
  return get_length();
}

// A negative position becomes 0, but one past the end is accepted; take() and reserve() deal with
// it when it is used.
int ByteArray::set_position(int position) {
  position_ = position > 0 ? static_cast<std::size_t>(position) : 0;
  return get_position();
}

std::string ByteArray::set_endian(const std::string& endian) {
  bigEndian_ = endian != Endian::LITTLE;
  return get_endian();
}

// Checks, then advances, so a failed read leaves the position unmoved. The position is tested
// before the subtraction, which would otherwise wrap; comparing with the remainder also avoids
// overflow in position_ + n.
const std::uint8_t* ByteArray::take(std::size_t n) {
  if (position_ > data.size() || n > data.size() - position_) endOfFile();
  const std::uint8_t* p = data.data() + position_;
  position_ += n;
  return p;
}

// Returns room for n bytes at the position and moves past it. A position beyond the end gives a
// zero-filled gap: at position 5 in a 3-byte buffer, reserving 2 makes the length 7 with bytes 3
// and 4 zero.
std::uint8_t* ByteArray::reserve(std::size_t n) {
  if (position_ + n > data.size()) data.resize(position_ + n, 0);
  std::uint8_t* p = data.data() + position_;
  position_ += n;
  return p;
}

std::uint64_t ByteArray::readUInt(std::size_t n) {
  const std::uint8_t* p = take(n);
  std::uint64_t v = 0;
  // Takes the most significant byte first, wherever it lies. Bytes 01 02 give 0x0102 = 258 in
  // big-endian and 0x0201 = 513 in little-endian.
  for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[bigEndian_ ? i : n - 1 - i];
  return v;
}

void ByteArray::writeUInt(std::size_t n, std::uint64_t v) {
  std::uint8_t* p = reserve(n);
  // Peels off the lowest byte each round and places it last for big-endian, first for
  // little-endian, the mirror of readUInt().
  for (std::size_t i = 0; i < n; ++i) {
    p[bigEndian_ ? n - 1 - i : i] = static_cast<std::uint8_t>(v & 0xff);
    v >>= 8;
  }
}

bool ByteArray::readBoolean() { return *take(1) != 0; }
// The cast to a signed type carries the sign: byte 0xff reads as -1 here and as 255 in
// readUnsignedByte(). readShort() and readInt() do the same at their widths.
int ByteArray::readByte() { return static_cast<std::int8_t>(*take(1)); }
int ByteArray::readUnsignedByte() { return *take(1); }
int ByteArray::readShort() { return static_cast<std::int16_t>(readUInt(2)); }
int ByteArray::readUnsignedShort() { return static_cast<int>(readUInt(2)); }
int ByteArray::readInt() { return static_cast<std::int32_t>(readUInt(4)); }
std::uint32_t ByteArray::readUnsignedInt() { return static_cast<std::uint32_t>(readUInt(4)); }

double ByteArray::readFloat() {
  auto u = static_cast<std::uint32_t>(readUInt(4));
  float f;
  // The bits are copied, not converted: the integer already has the right byte order, and memcpy
  // avoids an aliasing violation.
  std::memcpy(&f, &u, 4);
  return f;
}

double ByteArray::readDouble() {
  std::uint64_t u = readUInt(8);
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

// The length prefix follows the current byte order. If the text is cut short, the error comes
// after the prefix has been consumed.
std::string ByteArray::readUTF() { return readUTFBytes(readUnsignedShort()); }

std::string ByteArray::readUTFBytes(int length) {
  std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
  // take() checks the range and moves the position; its pointer is turned back into an index
  // because ownCopy() is given the buffer and an offset.
  std::size_t from = static_cast<std::size_t>(take(n) - data.data());
  return rt::ownCopy<std::string>(data, from, n);
}

void ByteArray::readBytes(const std::shared_ptr<ByteArray>& target, int offset, int length) {
  ByteArray& out = rt::deref(target);
  std::size_t n = length > 0 ? static_cast<std::size_t>(length) : static_cast<std::size_t>(get_bytesAvailable());
  std::size_t at = offset > 0 ? static_cast<std::size_t>(offset) : 0;
  const std::uint8_t* p = take(n);
  // The source may be the target itself: copy before resizing moves it.
  std::vector<std::uint8_t> chunk(p, p + n);
  // The target grows only when needed, with zeros in any gap: 3 bytes at offset 4 of a 2-byte
  // target make it 7 long. Its own position doesn't move.
  if (out.data.size() < at + n) out.data.resize(at + n, 0);
  std::memcpy(out.data.data() + at, chunk.data(), n);
}

void ByteArray::writeBoolean(bool value) { *reserve(1) = value ? 1 : 0; }
// Only the low 8 bits are kept, so 300 is stored as 44; writeShort() likewise keeps 16, so 70000
// is stored as 4464.
void ByteArray::writeByte(int value) { *reserve(1) = static_cast<std::uint8_t>(value); }
void ByteArray::writeShort(int value) { writeUInt(2, static_cast<std::uint16_t>(value)); }
void ByteArray::writeInt(int value) { writeUInt(4, static_cast<std::uint32_t>(value)); }
void ByteArray::writeUnsignedInt(std::uint32_t value) { writeUInt(4, value); }

void ByteArray::writeFloat(double value) {
  // Narrowing to 32 bits loses precision: what readFloat() returns may differ slightly from the
  // value given.
  float f = static_cast<float>(value);
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  writeUInt(4, u);
}

void ByteArray::writeDouble(double value) {
  std::uint64_t u;
  std::memcpy(&u, &value, 8);
  writeUInt(8, u);
}

void ByteArray::writeUTF(const std::string& value) {
  // The limit is the largest value of the 16-bit prefix and counts bytes, not characters. Testing
  // before the first write leaves the buffer untouched on failure.
  if (value.size() > 0xffff) throw rt::Error("UTF string too long");
  writeShort(static_cast<int>(value.size()));
  writeUTFBytes(value);
}

void ByteArray::writeUTFBytes(const std::string& value) {
  // Empty text must skip reserve(), which would extend the buffer up to a position past its end
  // even for 0 bytes.
  if (!value.empty()) std::memcpy(reserve(value.size()), value.data(), value.size());
}

void ByteArray::writeBytes(const std::shared_ptr<rt::Bytes>& source, int offset, int length) {
  const rt::Bytes& in = rt::deref(source);
  std::size_t from = offset > 0 ? static_cast<std::size_t>(offset) : 0;
  if (from > in.data.size()) throw rt::Error("OutsideBounds");
  std::size_t n = length > 0 ? static_cast<std::size_t>(length) : in.data.size() - from;
  // from is known to be within the source by now, so the subtraction can't wrap. Both checks
  // precede the write, so a bad range changes nothing.
  if (n > in.data.size() - from) throw rt::Error("OutsideBounds");
  // The source may be this very buffer, and reserve() may move its storage, hence the separate
  // copy.
  std::vector<std::uint8_t> chunk(in.data.begin() + from, in.data.begin() + from + n);
  if (n) std::memcpy(reserve(n), chunk.data(), n);
}

// The bytes are made the call's own and the coder runs without the turn;
// the result takes their place in it.
void ByteArray::compress(CompressionAlgorithm algorithm) {
  std::vector<std::uint8_t> out = rt::withoutTurn(rt::OwnBytes(data), [algorithm](std::span<const std::uint8_t> in) {
    if (algorithm == CompressionAlgorithm::LZMA) return rt::Lzma::compress(in);
    return rt::Zlib::compress(in, -1, deflateWrapper(algorithm));
  });
  // Reached only once the coder has returned, so an exception from it leaves the position as it
  // was.
  replaceData(std::move(out));
  position_ = data.size();
}

void ByteArray::uncompress(CompressionAlgorithm algorithm) {
  std::vector<std::uint8_t> out = rt::withoutTurn(rt::OwnBytes(data), [algorithm](std::span<const std::uint8_t> in) {
    if (algorithm == CompressionAlgorithm::LZMA) return rt::Lzma::uncompress(in);
    return rt::Zlib::uncompress(in, rt::Zlib::DEFAULT_MAX_SIZE, deflateWrapper(algorithm));
  });
  replaceData(std::move(out));
  position_ = 0;
}

void ByteArray::replaceData(std::vector<std::uint8_t> bytes) {
  // After the swap the parameter holds the old bytes; their size is read before the move empties
  // it.
  data.swap(bytes);
  std::size_t old = bytes.size();
  rt::dropWithoutTurn(std::move(bytes), old);
}

// The byte order is kept.
void ByteArray::clear() {
  data.clear();
  position_ = 0;
}

// The whole buffer byte for byte, zero bytes included, whatever the position.
std::string ByteArray::toString() const { return std::string(data.begin(), data.end()); }

QN_REGISTER_CLASS(Endian, "nme.utils.Endian", rt::Object) {
  c.constants({{"BIG_ENDIAN", Endian::BIG}, {"LITTLE_ENDIAN", Endian::LITTLE}});
}

QN_REGISTER_CLASS(ByteArray, "nme.utils.ByteArray", rt::Bytes) {
  c.ctor<int>();
  c.prop("length", &ByteArray::get_length, &ByteArray::set_length);
  c.prop("position", &ByteArray::get_position, &ByteArray::set_position);
  c.prop("bytesAvailable", &ByteArray::get_bytesAvailable);
  c.prop("endian", &ByteArray::get_endian, &ByteArray::set_endian);
  c.method("readBoolean", &ByteArray::readBoolean);
  c.method("readByte", &ByteArray::readByte);
  c.method("readUnsignedByte", &ByteArray::readUnsignedByte);
  c.method("readShort", &ByteArray::readShort);
  c.method("readUnsignedShort", &ByteArray::readUnsignedShort);
  c.method("readInt", &ByteArray::readInt);
  c.method("readUnsignedInt", &ByteArray::readUnsignedInt);
  c.method("readFloat", &ByteArray::readFloat);
  c.method("readDouble", &ByteArray::readDouble);
  c.method("readUTF", &ByteArray::readUTF);
  c.method("readUTFBytes", &ByteArray::readUTFBytes);
  c.method("readBytes", &ByteArray::readBytes);
  c.method("writeBoolean", &ByteArray::writeBoolean);
  c.method("writeByte", &ByteArray::writeByte);
  c.method("writeShort", &ByteArray::writeShort);
  c.method("writeInt", &ByteArray::writeInt);
  c.method("writeUnsignedInt", &ByteArray::writeUnsignedInt);
  c.method("writeFloat", &ByteArray::writeFloat);
  c.method("writeDouble", &ByteArray::writeDouble);
  c.method("writeUTF", &ByteArray::writeUTF);
  c.method("writeUTFBytes", &ByteArray::writeUTFBytes);
  c.method("writeBytes", &ByteArray::writeBytes);
  // Bound by hand so that algorithmArg() can accept a missing argument, an enumeration value or a
  // number.
  c.methodFn("compress", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<ByteArray*>(o)->compress(algorithmArg(a));
    return rt::Dynamic();
  });
  c.methodFn("uncompress", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<ByteArray*>(o)->uncompress(algorithmArg(a));
    return rt::Dynamic();
  });
  c.method("clear", &ByteArray::clear);
  c.method("toString", &ByteArray::toString);
  c.staticMethod("fromBytes", &ByteArray::fromBytes);
}

}  // namespace nme::utils
