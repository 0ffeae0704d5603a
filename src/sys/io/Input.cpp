#include "sys/io/Input.h"

#include "sys/io/IoError.h"

namespace sys::io {

void Input::readFullBytes(std::span<std::uint8_t> buf, int pos, int len) {
  checkBounds(buf.size(), pos, len);
  while (len > 0) {
    int n = readBytes(buf, pos, len);
    pos += n;
    len -= n;
  }
}

Bytes Input::readAll(int bufferSize) {
  if (bufferSize <= 0) bufferSize = 16384;
  Bytes out;
  Bytes chunk(static_cast<std::size_t>(bufferSize));
  try {
    for (;;) {
      int n = readBytes(chunk, 0, bufferSize);
      out.insert(out.end(), chunk.begin(), chunk.begin() + n);
    }
  } catch (const Eof&) {
  }
  return out;
}

std::string Input::readString(int len) {
  if (len < 0) throw IoError::outsideBounds();
  std::string out(static_cast<std::size_t>(len), '\0');
  auto view = std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out.data()), out.size());
  readFullBytes(view, 0, len);
  return out;
}

std::string Input::readLine() {
  std::string line;
  try {
    for (;;) {
      int c = readByte();
      if (c == '\n') break;
      line.push_back(static_cast<char>(c));
    }
  } catch (const Eof&) {
    if (line.empty()) throw;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace sys::io
