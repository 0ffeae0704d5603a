#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace sys::io {
class Input;
class Output;
}  // namespace sys::io

namespace sys::zip {

// One member of a zip archive as scripts see it: a record with the fields
// fileName, fileSize (the uncompressed size), fileTime (a Date), compressed
// (whether data is deflated), dataSize (the size of data), data (Bytes),
// crc32 (of the uncompressed bytes) and extraFields (a list).
struct Entry {
  std::string fileName;
  std::int64_t fileSize = 0;
  double fileTime = 0;  // ms since 1970, local time as the archive keeps it
  bool compressed = false;
  std::vector<std::uint8_t> data;
  std::uint32_t crc32 = 0;

  rt::Dynamic toDynamic() &&;  // the data moves into the record's Bytes
  static Entry fromDynamic(const rt::Dynamic& record);
};

// Reads a whole archive from a stream: the central directory is the index,
// so members written with data descriptors read as well. Damaged archives,
// encrypted members and sizes past the reader's limit are errors. Names
// come out as UTF-8: those marked UTF-8 as they are, others by the Unicode
// Path field or, from DOS and Windows makers, from code page 437.
class Reader : public rt::Object {
  QN_OBJECT(Reader)
 public:
  // The largest member the reader inflates, and the largest archive it reads.
  static constexpr std::size_t MAX_SIZE = std::size_t(256) << 20;

  explicit Reader(rt::Dynamic input);
  std::vector<Entry> read();
  const rt::Dynamic& input() const { return input_; }

  static std::vector<Entry> readZip(io::Input& input);
  static std::vector<Entry> parse(std::span<const std::uint8_t> archive);
  // The member's uncompressed bytes, checked against its crc32.
  static std::vector<std::uint8_t> unzip(const Entry& entry);

 private:
  rt::Dynamic input_;
};

// Writes a whole archive to a stream. A member that is not compressed is
// stored; a compressed one carries raw deflate data, as Reader gives it.
// Members are made on Unix, files with mode 0644 and folders ("name/")
// with 0755; a name outside ASCII is marked UTF-8.
class Writer : public rt::Object {
  QN_OBJECT(Writer)
 public:
  static constexpr int CENTRAL_DIRECTORY_RECORD_FIELDS_SIZE = 46;
  static constexpr int LOCAL_FILE_HEADER_FIELDS_SIZE = 30;

  explicit Writer(rt::Dynamic output);
  void write(const std::vector<Entry>& entries);
  const rt::Dynamic& output() const { return output_; }

  static std::vector<std::uint8_t> archive(const std::vector<Entry>& entries);

 private:
  rt::Dynamic output_;
};

// zlib streams of whole buffers.
class Compress {
 public:
  static const rt::ClassInfo& staticClass();
};
class Uncompress {
 public:
  static const rt::ClassInfo& staticClass();
};

// Raw deflate (no zlib header), as zip members hold it.
std::vector<std::uint8_t> deflateRaw(std::span<const std::uint8_t> bytes, int level = -1);
std::vector<std::uint8_t> inflateRaw(std::span<const std::uint8_t> bytes, std::size_t expected, std::size_t maxSize);
std::uint32_t crc32Of(std::span<const std::uint8_t> bytes);

}  // namespace sys::zip
