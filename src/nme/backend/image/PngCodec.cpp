// PNG through libpng. libpng reports errors by longjmp to the last setjmp,
// so every libpng call runs inside one of the small frames below, which hold
// nothing but a pointer to a plain job record: the jump passes over no
// object with a destructor. Memory and libpng state are released by the
// calling frames, which a jump never leaves.

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "nme/backend/image/ImageCodec.h"
#include "rt/Error.h"

namespace nme::backend::image {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0, pos = 0;
  std::vector<std::uint8_t>* out = nullptr;  // when writing
  png_bytepp rows = nullptr;
  png_uint_32 width = 0, height = 0;
  bool alpha = false;
  char message[200] = {};
};
static_assert(std::is_trivially_destructible_v<PngJob>);

PngJob* jobOf(png_structp png) { return static_cast<PngJob*>(png_get_error_ptr(png)); }

void onError(png_structp png, png_const_charp msg) {
  std::snprintf(jobOf(png)->message, sizeof jobOf(png)->message, "%s", msg ? msg : "error");
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, std::size_t n) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (n > job->size - job->pos) png_error(png, "truncated data");
  std::memcpy(out, job->data + job->pos, n);
  job->pos += n;
}

void writeBytes(png_structp png, png_bytep in, std::size_t n) noexcept {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  bool ok = true;
  try {
    job->out->insert(job->out->end(), in, in + n);
  } catch (...) {
    ok = false;
  }
  if (!ok) png_error(png, "out of memory");
}

void flushBytes(png_structp) {}

// Reads the header and sets the transforms that give 8-bit pixels in the
// target's layout. No pixel memory is taken here.
bool readHeader(PngJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_structp png = job->png;
  png_set_user_limits(png, static_cast<png_uint_32>(kMaxSide), static_cast<png_uint_32>(kMaxSide));
  png_set_read_fn(png, job, readBytes);
  png_read_info(png, job->info);
  int depth = 0, colour = 0;
  png_get_IHDR(png, job->info, &job->width, &job->height, &depth, &colour, nullptr, nullptr, nullptr);
  bool trns = png_get_valid(png, job->info, PNG_INFO_tRNS) != 0;
  job->alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || trns;
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (trns) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (kLittleEndian) png_set_bgr(png);
  if (!job->alpha) png_set_filler(png, 0xFF, kLittleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
  if (job->alpha && !kLittleEndian) png_set_swap_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, job->info);
  if (png_get_rowbytes(png, job->info) != static_cast<std::size_t>(job->width) * 4)
    png_error(png, "unexpected pixel layout");
  return true;
}

bool readPixels(PngJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  // Trailing chunks are not needed once the pixels are in.
  png_read_image(job->png, job->rows);
  return true;
}

bool writeImage(PngJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_set_write_fn(job->png, job, writeBytes, flushBytes);
  // zlib level 3: half the time of the default level, for files about a tenth larger.
  png_set_compression_level(job->png, 3);
  png_set_IHDR(job->png, job->info, job->width, job->height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(job->png, job->info);
  png_write_image(job->png, job->rows);
  png_write_end(job->png, nullptr);
  return true;
}

struct ReadGuard {
  PngJob& job;
  ~ReadGuard() { png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr); }
};

struct WriteGuard {
  PngJob& job;
  ~WriteGuard() { png_destroy_write_struct(&job.png, job.info ? &job.info : nullptr); }
};

}  // namespace

void decodePng(const std::uint8_t* data, std::size_t size, PixelTarget& target) {
  PngJob job;
  job.data = data;
  job.size = size;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
  if (!job.png) fail("out of memory");
  ReadGuard guard{job};
  job.info = png_create_info_struct(job.png);
  if (!job.info) fail("out of memory");
  if (!readHeader(&job)) fail(std::string("PNG: ") + job.message);
  checkDimensions(job.width, job.height);
  std::size_t stride = 0;
  std::uint8_t* pixels = target.pixels(static_cast<int>(job.width), static_cast<int>(job.height), job.alpha, stride);
  std::vector<png_bytep> rows(job.height);
  for (png_uint_32 y = 0; y < job.height; ++y) rows[y] = pixels + y * stride;
  job.rows = rows.data();
  if (!readPixels(&job)) fail(std::string("PNG: ") + job.message);
}

std::vector<std::uint8_t> encodePng(const std::uint8_t* rgba, int width, int height) {
  std::vector<std::uint8_t> out;
  PngJob job;
  job.out = &out;
  job.width = static_cast<png_uint_32>(width);
  job.height = static_cast<png_uint_32>(height);
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
  if (!job.png) throw rt::Error("Cannot encode the bitmap as png: out of memory");
  WriteGuard guard{job};
  job.info = png_create_info_struct(job.png);
  if (!job.info) throw rt::Error("Cannot encode the bitmap as png: out of memory");
  std::vector<png_bytep> rows(job.height);
  for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(rgba) + static_cast<std::size_t>(y) * width * 4;
  job.rows = rows.data();
  if (!writeImage(&job)) throw rt::Error(std::string("Cannot encode the bitmap as png: ") + job.message);
  return out;
}

}  // namespace nme::backend::image
