// The first frame of a GIF through giflib, which reports errors by return
// codes. The canvas is the logical screen; what the frame leaves uncovered
// is transparent.

#include <gif_lib.h>

#include <bit>
#include <cstring>
#include <vector>

#include "nme/backend/image/ImageCodec.h"

namespace nme::backend::image {

namespace {

// The input and how far giflib has read it. pos stays within size because readBytes advances it by
// no more than what is left.
struct Source {
  const std::uint8_t* data;
  std::size_t size, pos;
};

int readBytes(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<Source*>(gif->UserData);
  // A count shorter than asked tells giflib that the input ran out; a negative request reads
  // nothing.
  std::size_t take = std::min<std::size_t>(n < 0 ? 0 : static_cast<std::size_t>(n), src->size - src->pos);
  std::memcpy(out, src->data + src->pos, take);
  src->pos += take;
  return static_cast<int>(take);
}

// Closes the decoder on every way out of decodeGif, including the throws from fail and gifFail.
struct GifFile {
  GifFileType* gif = nullptr;
  ~GifFile() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

[[noreturn]] void gifFail(int error) {
  const char* why = GifErrorString(error);
  fail(std::string("GIF: ") + (why ? why : "unreadable data"));
}

}  // namespace

void decodeGif(const std::uint8_t* data, std::size_t size, PixelTarget& target) {
  Source src{data, size, 0};
  int error = 0;
  GifFile file;
  file.gif = DGifOpen(&src, readBytes, &error);
  if (!file.gif) gifFail(error);
  GifFileType* gif = file.gif;
  int transparentIndex = -1;
  // Walks the records up to the first image descriptor. The transparent index comes in an
  // extension ahead of the image, so it is remembered until the palette is built; a later one
  // replaces an earlier.
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) gifFail(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) fail("GIF: no image");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) gifFail(gif->Error);
      // block[0] is the byte count, so four data bytes must be present before block[4] is read.
      // Bit 0 of the flags tells whether that index applies.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
        transparentIndex = (block[1] & 1) ? block[4] : -1;
      // The remaining sub-blocks have to be drained before the next record can be read.
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) gifFail(gif->Error);
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) gifFail(gif->Error);
    break;
  }
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colours || !colours->Colors || colours->ColorCount < 1) fail("GIF: no colour table");
  std::int64_t frameW = frame.Width, frameH = frame.Height;
  // The frame is checked apart from the canvas because it sizes the line buffer and may be larger
  // than the screen.
  checkDimensions(frameW, frameH);
  // A screen of no size takes the frame's.
  std::int64_t width = gif->SWidth > 0 ? gif->SWidth : frame.Left + frameW;
  std::int64_t height = gif->SHeight > 0 ? gif->SHeight : frame.Top + frameH;
  checkDimensions(width, height);

  std::uint32_t palette[256] = {};
  for (int i = 0; i < 256 && i < colours->ColorCount; ++i) {
    const GifColorType& c = colours->Colors[i];
    palette[i] = 0xFF000000u | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
  }
  for (int i = colours->ColorCount; i < 256; ++i) palette[i] = 0xFF000000u;
  // Has to follow both fills, which would make the entry opaque again.
  if (transparentIndex >= 0) palette[transparentIndex] = 0;

  std::size_t stride = 0;
  std::uint8_t* pixels = target.pixels(static_cast<int>(width), static_cast<int>(height), true, stride);
  for (std::int64_t y = 0; y < height; ++y) std::memset(pixels + y * stride, 0, static_cast<std::size_t>(width) * 4);

  std::vector<GifPixelType> line(static_cast<std::size_t>(frameW));
  auto putRow = [&](std::int64_t row) {
    std::int64_t y = frame.Top + row;
    if (y < 0 || y >= height) return;
    auto* out = reinterpret_cast<std::uint32_t*>(pixels + y * stride);
    for (std::int64_t x = 0; x < frameW; ++x) {
      std::int64_t cx = frame.Left + x;
      if (cx >= 0 && cx < width) out[cx] = palette[line[x]];
    }
  };
  auto readRow = [&](std::int64_t row) {
    // Each row is decoded even when putRow drops it as off the canvas, since the lines come from
    // one sequential stream.
    if (DGifGetLine(gif, line.data(), static_cast<int>(frameW)) == GIF_ERROR) gifFail(gif->Error);
    putRow(row);
  };
  if (frame.Interlace) {
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    // Interlaced rows arrive in four passes: with 10 rows, 0 and 8, then 4, then 2 and 6, then the
    // odd ones.
    for (int pass = 0; pass < 4; ++pass)
      for (std::int64_t row = kStart[pass]; row < frameH; row += kStep[pass]) readRow(row);
  } else {
    for (std::int64_t row = 0; row < frameH; ++row) readRow(row);
  }
}

}  // namespace nme::backend::image
