#include "sys/zip/Zip.h"

#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string_view>

#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/Date.h"
#include "rt/Error.h"
#include "rt/List.h"
#include "rt/OwnWork.h"
#include "rt/Record.h"
#include "rt/Utf8.h"
#include "rt/Zlib.h"
#include "sys/io/StreamBinding.h"

namespace sys::zip {

namespace {

constexpr std::uint32_t LOCAL_SIGNATURE = 0x04034b50;
constexpr std::uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr std::uint32_t END_SIGNATURE = 0x06054b50;
constexpr int END_RECORD_SIZE = 22;

[[noreturn]] void damaged(const std::string& what) { throw rt::Error("Invalid zip archive: " + what); }

struct Cursor {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
  void need(std::size_t n) const {
    if (pos > bytes.size() || bytes.size() - pos < n) damaged("unexpected end of data");
  }
  std::uint32_t u16() {
    need(2);
    std::uint32_t v = bytes[pos] | (bytes[pos + 1] << 8);
    pos += 2;
    return v;
  }
  std::uint32_t u32() {
    need(4);
    std::uint32_t v = std::uint32_t(bytes[pos]) | (std::uint32_t(bytes[pos + 1]) << 8) |
                      (std::uint32_t(bytes[pos + 2]) << 16) | (std::uint32_t(bytes[pos + 3]) << 24);
    pos += 4;
    return v;
  }
  std::string text(std::size_t n) {
    need(n);
    std::string s(reinterpret_cast<const char*>(bytes.data() + pos), n);
    pos += n;
    return s;
  }
};

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// DOS time and date in local time.
double fromDos(std::uint32_t time, std::uint32_t date) {
  std::tm tm{};
  tm.tm_year = int((date >> 9) & 0x7F) + 80;
  tm.tm_mon = int((date >> 5) & 0x0F) - 1;
  tm.tm_mday = int(date & 0x1F);
  tm.tm_hour = int((time >> 11) & 0x1F);
  tm.tm_min = int((time >> 5) & 0x3F);
  tm.tm_sec = int(time & 0x1F) * 2;
  tm.tm_isdst = -1;
  return double(std::mktime(&tm)) * 1000.0;
}

void toDos(double ms, std::uint32_t& time, std::uint32_t& date) {
  std::time_t t = static_cast<std::time_t>(ms / 1000.0);
  std::tm tm{};
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) {
    time = 0;
    date = (1 << 5) | 1;  // 1980-01-01, the first day the format has
    return;
  }
  time = std::uint32_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  date = std::uint32_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

// General purpose flag: the name (and comment) is UTF-8.
constexpr std::uint32_t UTF8_NAME = 1 << 11;
// The systems of "version made by" whose names are in the DOS code page.
bool namesInCodePage(std::uint32_t madeBy) {
  switch (madeBy >> 8) {
    case 0:   // MS-DOS and FAT file systems
    case 6:   // OS/2 HPFS
    case 11:  // NTFS
    case 14:  // VFAT
      return true;
    default:
      return false;
  }
}
// Written as made on Unix, where external attributes hold the file mode.
constexpr std::uint32_t MADE_ON_UNIX = 3 << 8;
constexpr std::uint32_t FILE_ATTRIBUTES = 0100644u << 16;
constexpr std::uint32_t FOLDER_ATTRIBUTES = (040755u << 16) | 0x10;  // with the DOS folder bit

// The characters of code page 437 from 0x80 on; below, it is ASCII.
constexpr std::uint16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::string fromCodePage437(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    if (b < 0x80) out += static_cast<char>(b);
    else rt::Utf8::appendCodePoint(out, CP437_HIGH[b - 0x80]);
  }
  return out;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The UTF-8 name of the Info-ZIP Unicode Path field (0x7075) among the
// extra fields, when it is there and made for the name as it stands.
std::optional<std::string> unicodePath(std::span<const std::uint8_t> extra, std::string_view name) {
  std::size_t p = 0;
  while (extra.size() - p >= 4) {
    std::uint32_t id = extra[p] | (extra[p + 1] << 8);
    std::size_t size = extra[p + 2] | (extra[p + 3] << 8);
    p += 4;
    if (size > extra.size() - p) return std::nullopt;
    if (id == 0x7075 && size >= 5 && extra[p] == 1) {
      std::uint32_t crc = std::uint32_t(extra[p + 1]) | (std::uint32_t(extra[p + 2]) << 8) |
                          (std::uint32_t(extra[p + 3]) << 16) | (std::uint32_t(extra[p + 4]) << 24);
      std::string text(reinterpret_cast<const char*>(extra.data() + p + 5), size - 5);
      auto raw = std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
      if (crc == crc32Of(raw) && rt::Utf8::validate(text)) return text;
    }
    p += size;
  }
  return std::nullopt;
}

// A member's name as UTF-8: as it stands when flagged so; else from the
// Unicode Path field; else in the DOS code page where the system that made
// it names files so, or where the bytes are not UTF-8. Elsewhere (Unix) the
// bytes are the name in the maker's own encoding, UTF-8 today.
std::string memberName(const std::string& raw, std::uint32_t flags, std::uint32_t madeBy,
                       std::span<const std::uint8_t> extra) {
  if ((flags & UTF8_NAME) || isAscii(raw)) return raw;
  if (auto unicode = unicodePath(extra, raw)) return *unicode;
  if (namesInCodePage(madeBy) || !rt::Utf8::validate(raw)) return fromCodePage437(raw);
  return raw;
}

std::vector<std::uint8_t> bytesOf(const rt::Dynamic& v) {
  if (auto b = v.as<rt::Bytes>()) return rt::ownCopy<std::vector<std::uint8_t>>(b->data, 0, b->data.size());
  if (v.isString()) return std::vector<std::uint8_t>(v.asString().begin(), v.asString().end());
  return {};
}

// A member as a script gives it, read in the turn: its data is a copy of
// its own, and the checksum of a stored member given without one is left
// to `settle`, which runs without the turn.
struct GivenEntry {
  Entry entry;
  bool crcGiven = false;
};

GivenEntry readEntry(const rt::Dynamic& r) {
  if (r.isNull()) rt::throwNullReference();
  GivenEntry given;
  Entry& e = given.entry;
  e.fileName = r.get("fileName").isNull() ? std::string() : r.get("fileName").toString();
  if (e.fileName.empty()) throw rt::Error("A zip member needs a fileName");
  e.data = bytesOf(r.get("data"));
  e.compressed = r.get("compressed").isBool() ? r.get("compressed").asBool() : false;
  rt::Dynamic size = r.get("fileSize"), crc = r.get("crc32"), time = r.get("fileTime");
  e.fileSize = size.isNumber() ? static_cast<std::int64_t>(size.asFloat()) : static_cast<std::int64_t>(e.data.size());
  given.crcGiven = crc.isNumber();
  if (given.crcGiven) e.crc32 = static_cast<std::uint32_t>(static_cast<std::int64_t>(crc.asFloat()));
  if (auto d = time.as<rt::Date>())
    e.fileTime = d->getTime();
  else if (time.isNumber())
    e.fileTime = time.asFloat();
  else
    e.fileTime = rt::Date::now().getTime();
  return given;
}

Entry settle(GivenEntry given) {
  Entry& e = given.entry;
  if (!given.crcGiven) e.crc32 = e.compressed ? 0 : crc32Of(e.data);
  return std::move(e);
}

}  // namespace

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    uInt n = static_cast<uInt>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    crc = ::crc32(crc, bytes.data() + done, n);
    done += n;
  }
  return static_cast<std::uint32_t>(crc);
}

std::vector<std::uint8_t> deflateRaw(std::span<const std::uint8_t> bytes, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw rt::Error("Deflate failed");
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(bytes.size())));
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = ::deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw rt::Error("Deflate failed");
  return out;
}

std::vector<std::uint8_t> inflateRaw(std::span<const std::uint8_t> bytes, std::size_t expected, std::size_t maxSize) {
  if (expected > maxSize) damaged("member too large");
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) throw rt::Error("Inflate failed");
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  // The output goes straight into its place; one byte of room past the
  // declared size tells a member that holds more than it says.
  // A member declaring much more than its data could give grows towards it
  // only as it really inflates.
  std::vector<std::uint8_t> out(std::min(expected + 1, bytes.size() * 8 + 65536));
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  std::size_t done = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (done == out.size()) out.resize(std::min(expected + 1, out.size() * 2));
    std::size_t room = out.size() - done;
    z.next_out = out.data() + done;
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(room, 1u << 30));
    uInt offered = z.avail_out;
    rc = ::inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) damaged(rc == Z_BUF_ERROR ? "cut compressed data" : "damaged compressed data");
    done += offered - z.avail_out;
    if (done > expected) damaged("member larger than its declared size");
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) damaged("cut compressed data");
  }
  if (done != expected) damaged("member smaller than its declared size");
  out.resize(done);
  return out;
}

rt::Dynamic Entry::toDynamic() && {
  return rt::makeRecord({{"fileName", fileName},
                         {"fileSize", double(fileSize)},
                         {"fileTime", rt::Dynamic::fromObject(std::make_shared<rt::Date>(rt::Date::fromTime(fileTime)))},
                         {"compressed", compressed},
                         {"dataSize", double(data.size())},
                         {"data", rt::Dynamic::fromObject(std::make_shared<rt::Bytes>(std::move(data)))},
                         {"crc32", double(crc32)},
                         {"extraFields", rt::Dynamic::fromObject(std::make_shared<rt::Array>())}});
}

Entry Entry::fromDynamic(const rt::Dynamic& r) { return settle(readEntry(r)); }

Reader::Reader(rt::Dynamic input) : input_(std::move(input)) {}

std::vector<Entry> Reader::read() {
  io::Input* in = io::inputOf(input_);
  if (!in) rt::throwNullReference();
  return readZip(*in);
}

std::vector<Entry> Reader::readZip(io::Input& input) {
  std::vector<std::uint8_t> all = input.readAll();
  if (all.size() > MAX_SIZE) damaged("archive too large");
  return parse(all);
}

std::vector<Entry> Reader::parse(std::span<const std::uint8_t> a) {
  if (a.size() < std::size_t(END_RECORD_SIZE)) damaged("no end record");
  // The end record is the last thing, before a comment of up to 64 KiB.
  std::size_t end = std::string::npos;
  std::size_t lowest = a.size() > 65535 + std::size_t(END_RECORD_SIZE) ? a.size() - 65535 - END_RECORD_SIZE : 0;
  for (std::size_t p = a.size() - END_RECORD_SIZE + 1; p-- > lowest;) {
    if (a[p] == 0x50 && a[p + 1] == 0x4b && a[p + 2] == 0x05 && a[p + 3] == 0x06) {
      end = p;
      break;
    }
  }
  if (end == std::string::npos) damaged("no end record");
  Cursor c{a, end + 10};
  std::uint32_t count = c.u16();
  c.pos += 4;  // size of the central directory
  std::size_t dir = c.u32();
  std::vector<Entry> entries;
  Cursor d{a, dir};
  for (std::uint32_t i = 0; i < count; ++i) {
    if (d.u32() != CENTRAL_SIGNATURE) damaged("bad central directory");
    std::uint32_t madeBy = d.u16();
    d.pos += 2;  // version needed
    std::uint32_t flags = d.u16();
    std::uint32_t method = d.u16();
    std::uint32_t time = d.u16(), date = d.u16();
    Entry e;
    e.crc32 = d.u32();
    std::size_t compressedSize = d.u32();
    e.fileSize = d.u32();
    std::size_t nameLen = d.u16(), extraLen = d.u16(), commentLen = d.u16();
    d.pos += 8;  // disk, attributes
    std::size_t offset = d.u32();
    std::string rawName = d.text(nameLen);
    d.need(extraLen);
    e.fileName = memberName(rawName, flags, madeBy, a.subspan(d.pos, extraLen));
    d.pos += extraLen + commentLen;
    if (flags & 1) damaged("encrypted member " + e.fileName);
    if (method != 0 && method != 8) damaged("unsupported compression of " + e.fileName);
    if (compressedSize > MAX_SIZE) damaged("member too large");
    e.fileTime = fromDos(time, date);
    e.compressed = method == 8;
    if (!e.compressed && compressedSize != static_cast<std::size_t>(e.fileSize))
      damaged("size mismatch of " + e.fileName);
    Cursor l{a, offset};
    if (l.u32() != LOCAL_SIGNATURE) damaged("bad member header of " + e.fileName);
    l.pos += 22;
    std::size_t localName = l.u16(), localExtra = l.u16();
    l.pos += localName + localExtra;
    l.need(compressedSize);
    e.data.assign(a.begin() + static_cast<std::ptrdiff_t>(l.pos),
                  a.begin() + static_cast<std::ptrdiff_t>(l.pos + compressedSize));
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<std::uint8_t> Reader::unzip(const Entry& e) {
  if (e.fileSize < 0 || static_cast<std::uint64_t>(e.fileSize) > MAX_SIZE) damaged("member too large");
  if (!e.compressed) {
    if (e.data.size() != static_cast<std::size_t>(e.fileSize)) damaged("size mismatch of " + e.fileName);
    if (crc32Of(e.data) != e.crc32) damaged("checksum mismatch of " + e.fileName);
    return e.data;
  }
  std::vector<std::uint8_t> out;
  try {
    out = inflateRaw(e.data, static_cast<std::size_t>(e.fileSize), MAX_SIZE);
  } catch (const rt::Error& err) {
    throw rt::Error(err.message() + " (" + e.fileName + ")");
  }
  if (crc32Of(out) != e.crc32) damaged("checksum mismatch of " + e.fileName);
  return out;
}

Writer::Writer(rt::Dynamic output) : output_(std::move(output)) {}

void Writer::write(const std::vector<Entry>& entries) {
  io::Output* out = io::outputOf(output_);
  if (!out) rt::throwNullReference();
  out->write(archive(entries));
}

std::vector<std::uint8_t> Writer::archive(const std::vector<Entry>& entries) {
  std::vector<std::uint8_t> out, central;
  for (const Entry& e : entries) {
    if (e.fileName.size() > 0xFFFF) throw rt::Error("A zip member name is too long");
    if (e.data.size() > 0xFFFFFFFFu || e.fileSize > 0xFFFFFFFFll) throw rt::Error("A zip member is too large");
    std::uint32_t time, date;
    toDos(e.fileTime, time, date);
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    // A name outside ASCII is said to be UTF-8 when it is; other bytes go
    // as they are, unmarked, as Unix keeps them.
    std::uint32_t flags = !isAscii(e.fileName) && rt::Utf8::validate(e.fileName) ? UTF8_NAME : 0;
    auto header = [&](std::vector<std::uint8_t>& to) {
      put16(to, flags);
      put16(to, e.compressed ? 8 : 0);
      put16(to, time);
      put16(to, date);
      put32(to, e.crc32);
      put32(to, static_cast<std::uint32_t>(e.data.size()));
      put32(to, static_cast<std::uint32_t>(e.fileSize));
      put16(to, static_cast<std::uint32_t>(e.fileName.size()));
      put16(to, 0);  // extra fields
    };
    put32(out, LOCAL_SIGNATURE);
    put16(out, 20);
    header(out);
    out.insert(out.end(), e.fileName.begin(), e.fileName.end());
    out.insert(out.end(), e.data.begin(), e.data.end());
    put32(central, CENTRAL_SIGNATURE);
    put16(central, MADE_ON_UNIX | 20);
    put16(central, 20);
    header(central);
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, !e.fileName.empty() && e.fileName.back() == '/' ? FOLDER_ATTRIBUTES : FILE_ATTRIBUTES);
    put32(central, offset);
    central.insert(central.end(), e.fileName.begin(), e.fileName.end());
  }
  if (entries.size() > 0xFFFF) throw rt::Error("Too many zip members");
  std::uint32_t dir = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  put32(out, END_SIGNATURE);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, dir);
  put16(out, 0);
  return out;
}

namespace {

rt::Dynamic entriesValue(std::vector<Entry> entries) {
  auto list = std::make_shared<rt::Array>();
  for (Entry& e : entries) list->items.push_back(std::move(e).toDynamic());
  return rt::Dynamic::fromObject(list);
}

// The members a script gives, read in the turn (see readEntry); how many
// bytes they hold tells whether the work on them is long.
std::vector<GivenEntry> givenEntries(const rt::Dynamic& v, std::size_t& bytes) {
  std::vector<GivenEntry> out;
  rt::Dynamic items = v;
  if (auto list = v.as<rt::List>()) items = list->toArray();
  if (rt::Array* a = items.asArray())
    for (const rt::Dynamic& item : a->items) out.push_back(readEntry(item));
  else if (!v.isNull())
    out.push_back(readEntry(v));
  bytes = 0;
  for (const GivenEntry& g : out) bytes += g.entry.data.size();
  return out;
}

rt::Dynamic bytesValue(std::vector<std::uint8_t> b) { return rt::Dynamic::fromObject(std::make_shared<rt::Bytes>(std::move(b))); }

// An archive read from a stream: what the stream holds is taken in the
// turn, and the members are found and made without it (rt/OwnWork.h).
rt::Dynamic readValue(io::Input& in) {
  std::vector<std::uint8_t> all = in.readAll();
  if (all.size() > Reader::MAX_SIZE) damaged("archive too large");
  return rt::withoutTurn(all.size(), [&all] {
    std::vector<std::uint8_t> mine = std::move(all);  // goes before the turn is taken back
    return entriesValue(Reader::parse(mine));
  });
}

}  // namespace

// The archive is read and written, its members checked and inflated, without
// the turn: the members are copies of the call's own (see readEntry).
QN_REGISTER_CLASS(Reader, "sys.zip.Reader", rt::Object) {
  c.ctor<rt::Dynamic>();
  c.methodFn("read", 0, [](rt::Object* o, rt::DynamicArgs) {
    io::Input* in = io::inputOf(static_cast<Reader*>(o)->input());
    if (!in) rt::throwNullReference();
    return readValue(*in);
  });
  c.staticFn("readZip", 1, [](rt::DynamicArgs a) {
    io::Input* in = io::inputOf(rt::arg(a, 0));
    if (!in) rt::throwNullReference();
    return readValue(*in);
  });
  c.staticFn("unzip", 1, [](rt::DynamicArgs a) {
    GivenEntry given = readEntry(rt::arg(a, 0));
    return rt::withoutTurn(given.entry.data.size(), [&given] { return bytesValue(Reader::unzip(settle(std::move(given)))); });
  });
}

QN_REGISTER_CLASS(Writer, "sys.zip.Writer", rt::Object) {
  c.ctor<rt::Dynamic>();
  c.methodFn("write", 1, [](rt::Object* o, rt::DynamicArgs a) {
    io::Output* out = io::outputOf(static_cast<Writer*>(o)->output());
    if (!out) rt::throwNullReference();
    std::size_t bytes = 0;
    std::vector<GivenEntry> given = givenEntries(rt::arg(a, 0), bytes);
    std::vector<std::uint8_t> archive = rt::withoutTurn(bytes, [&given] {
      std::vector<Entry> entries;
      entries.reserve(given.size());
      for (GivenEntry& g : given) entries.push_back(settle(std::move(g)));
      given.clear();
      return Writer::archive(entries);
    });
    out->writeOwn(std::move(archive));
    return rt::Dynamic();
  });
  c.staticField("CENTRAL_DIRECTORY_RECORD_FIELDS_SIZE", &Writer::CENTRAL_DIRECTORY_RECORD_FIELDS_SIZE);
  c.staticField("LOCAL_FILE_HEADER_FIELDS_SIZE", &Writer::LOCAL_FILE_HEADER_FIELDS_SIZE);
}

// Both code without the turn: the bytes are copied (rt/OwnWork.h).
QN_REGISTER_CLASS(Compress, "sys.zip.Compress", rt::Object) {
  c.threadRule(rt::ThreadRule::Owned);
  // run(bytes, level): a zlib stream of the bytes; level -1 (the default) or 0 to 9.
  c.staticFn("run", 2, [](rt::DynamicArgs a) {
    int level = a.size() > 1 && !a[1].isNull() ? rt::argAt<int>(a, 1) : -1;
    if (level < -1 || level > 9) throw rt::Error("Compression level must be -1 or 0 to 9");
    return bytesValue(rt::withoutTurn(rt::OwnBytes(io::bytesArg(a, 0).data),
                                      [level](std::span<const std::uint8_t> in) { return rt::Zlib::compress(in, level); }));
  });
}

QN_REGISTER_CLASS(Uncompress, "sys.zip.Uncompress", rt::Object) {
  c.threadRule(rt::ThreadRule::Owned);
  // run(bytes): the bytes of one whole zlib stream.
  c.staticFn("run", 2, [](rt::DynamicArgs a) {
    return bytesValue(rt::withoutTurn(rt::OwnBytes(io::bytesArg(a, 0).data),
                                      [](std::span<const std::uint8_t> in) { return rt::Zlib::uncompress(in); }));
  });
}

}  // namespace sys::zip
