// JPEG through libjpeg. Its errors end in error_exit, which here jumps back
// to the setjmp of one of the small frames below; those frames hold only a
// pointer to a plain job record, so the jump passes over no object with a
// destructor. The calling frames, which a jump never leaves, free the rest.

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "nme/backend/image/ImageCodec.h"
#include "rt/Error.h"

namespace nme::backend::image {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;
// Real progressive files have about ten scans; every scan is a pass over the
// whole image, so a file of thousands of tiny scans is refused.
constexpr int kMaxScans = 100;
// Damaged data: a few warnings are recovered from, a stream of them is not.
constexpr long kMaxWarnings = 100;

struct JpegJob {
  jpeg_decompress_struct in;
  jpeg_compress_struct out;
  jpeg_error_mgr err;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  bool created = false;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::uint8_t* pixels = nullptr;
  std::size_t stride = 0;
  bool cmyk = false, inverted = false;
  const std::uint8_t* rgba = nullptr;
  int width = 0, height = 0, quality = 90;
  unsigned char* encoded = nullptr;
  unsigned long encodedSize = 0;
  char message[JMSG_LENGTH_MAX + 32] = {};
};
static_assert(std::is_trivially_destructible_v<JpegJob>);

JpegJob* jobOf(j_common_ptr c) { return static_cast<JpegJob*>(c->client_data); }

[[noreturn]] void onErrorExit(j_common_ptr c) {
  JpegJob* job = jobOf(c);
  (*c->err->format_message)(c, job->message);
  std::longjmp(job->jump, 1);
}

void onMessage(j_common_ptr c, int level) {
  if (level < 0 && ++c->err->num_warnings > kMaxWarnings) (*c->err->error_exit)(c);
}

void onProgress(j_common_ptr c) {
  if (!c->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxScans) {
    JpegJob* job = jobOf(c);
    std::snprintf(job->message, sizeof job->message, "more than %d scans", kMaxScans);
    std::longjmp(job->jump, 1);
  }
}

void setupErrors(JpegJob* job, j_common_ptr c) {
  c->err = jpeg_std_error(&job->err);
  job->err.error_exit = onErrorExit;
  job->err.emit_message = onMessage;
  c->client_data = job;
}

bool readHeader(JpegJob* job) {
  if (setjmp(job->jump)) return false;
  j_decompress_ptr in = &job->in;
  setupErrors(job, reinterpret_cast<j_common_ptr>(in));
  jpeg_create_decompress(in);
  job->created = true;
  in->client_data = job;
  job->progress.progress_monitor = onProgress;
  in->progress = &job->progress;
  jpeg_mem_src(in, job->data, static_cast<unsigned long>(job->size));
  jpeg_read_header(in, TRUE);
  job->cmyk = in->jpeg_color_space == JCS_CMYK || in->jpeg_color_space == JCS_YCCK;
  // Adobe's applications store CMYK inverted.
  job->inverted = job->cmyk && in->saw_Adobe_marker;
  in->out_color_space = job->cmyk ? JCS_CMYK : kLittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
  return true;
}

// CMYK to RGB in place, four bytes a pixel either way.
void cmykRow(std::uint8_t* row, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, row += 4) {
    unsigned c = row[0], m = row[1], y = row[2], k = row[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    auto r = static_cast<std::uint8_t>((c * k + 127) / 255), g = static_cast<std::uint8_t>((m * k + 127) / 255),
         b = static_cast<std::uint8_t>((y * k + 127) / 255);
    if (kLittleEndian)
      row[0] = b, row[1] = g, row[2] = r, row[3] = 0xFF;
    else
      row[0] = 0xFF, row[1] = r, row[2] = g, row[3] = b;
  }
}

bool readPixels(JpegJob* job) {
  if (setjmp(job->jump)) return false;
  j_decompress_ptr in = &job->in;
  jpeg_start_decompress(in);
  if (in->output_components != 4 || in->output_width != in->image_width || in->output_height != in->image_height)
    ERREXIT(in, JERR_CONVERSION_NOTIMPL);
  while (in->output_scanline < in->output_height) {
    JSAMPROW row = job->pixels + static_cast<std::size_t>(in->output_scanline) * job->stride;
    if (jpeg_read_scanlines(in, &row, 1) != 1) ERREXIT(in, JERR_INPUT_EMPTY);
    if (job->cmyk) cmykRow(row, in->output_width, job->inverted);
  }
  // What follows the last scan line is not needed.
  return true;
}

bool writeImage(JpegJob* job) {
  if (setjmp(job->jump)) return false;
  j_compress_ptr out = &job->out;
  setupErrors(job, reinterpret_cast<j_common_ptr>(out));
  jpeg_create_compress(out);
  job->created = true;
  out->client_data = job;
  jpeg_mem_dest(out, &job->encoded, &job->encodedSize);
  out->image_width = static_cast<JDIMENSION>(job->width);
  out->image_height = static_cast<JDIMENSION>(job->height);
  out->input_components = 4;
  out->in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(out);
  jpeg_set_quality(out, job->quality, TRUE);
  if (job->quality > 90) {  // full-resolution colour for the high qualities
    out->comp_info[0].h_samp_factor = 1;
    out->comp_info[0].v_samp_factor = 1;
  }
  jpeg_start_compress(out, TRUE);
  while (out->next_scanline < out->image_height) {
    auto row = const_cast<JSAMPROW>(job->rgba + static_cast<std::size_t>(out->next_scanline) * job->width * 4);
    jpeg_write_scanlines(out, &row, 1);
  }
  jpeg_finish_compress(out);
  return true;
}

struct ReadGuard {
  JpegJob& job;
  ~ReadGuard() {
    if (job.created) jpeg_destroy_decompress(&job.in);
  }
};

struct WriteGuard {
  JpegJob& job;
  ~WriteGuard() {
    if (job.created) jpeg_destroy_compress(&job.out);
    std::free(job.encoded);
  }
};

}  // namespace

void decodeJpeg(const std::uint8_t* data, std::size_t size, PixelTarget& target) {
  auto job = std::make_unique<JpegJob>();
  job->data = data;
  job->size = size;
  ReadGuard guard{*job};
  if (!readHeader(job.get())) fail(std::string("JPEG: ") + job->message);
  checkDimensions(job->in.image_width, job->in.image_height);
  job->pixels = target.pixels(static_cast<int>(job->in.image_width), static_cast<int>(job->in.image_height), false,
                              job->stride);
  if (!readPixels(job.get())) fail(std::string("JPEG: ") + job->message);
}

std::vector<std::uint8_t> encodeJpeg(const std::uint8_t* rgba, int width, int height, int quality) {
  auto job = std::make_unique<JpegJob>();
  job->rgba = rgba;
  job->width = width;
  job->height = height;
  job->quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
  WriteGuard guard{*job};
  if (!writeImage(job.get())) throw rt::Error(std::string("Cannot encode the bitmap as jpg: ") + job->message);
  return std::vector<std::uint8_t>(job->encoded, job->encoded + job->encodedSize);
}

}  // namespace nme::backend::image
