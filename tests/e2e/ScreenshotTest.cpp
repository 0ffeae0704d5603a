// The real program's first start in a real X window: the home screen with
// its "What's New" box, compared with a reference picture.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "E2eSupport.h"

namespace {

using e2e::Child;
using e2e::Xvfb;
using e2e::waitFor;

// Pixels whose channels differ by more than the tolerance; -1 when the sizes differ.
long differingPixels(cairo_surface_t* a, cairo_surface_t* b, int tolerance) {
  int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
  if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) return -1;
  long count = 0;
  for (int y = 0; y < h; ++y) {
    // Rows are stepped in bytes by each surface's own stride, which may be larger than four bytes
    // times the width.
    auto* ra = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a));
    auto* rb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b));
    // A pixel counts once however many of its three colour channels are off, and the top byte is
    // not compared. With a tolerance of 40, channel values 100 and 140 still match while 100 and
    // 141 do not.
    for (int x = 0; x < w; ++x)
      for (int shift : {0, 8, 16})
        if (std::abs(int((ra[x] >> shift) & 0xff) - int((rb[x] >> shift) & 0xff)) > tolerance) {
          ++count;
          break;
        }
  }
  return count;
}

TEST(ScreenshotTest, FirstStartShowsTheHomeScreenWithWhatsNew) {
  Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  fs::path dir = fs::temp_directory_path() / ("qn-e2e-shot-" + std::to_string(::getpid()));
  // A shot.png left by an earlier process with the same id would otherwise end the wait below at
  // once.
  fs::remove_all(dir);
  fs::create_directories(dir / "documents");
  fs::path shot = dir / "shot.png";
  Child program({std::string(QN_BINARY_DIR) + "/quarnel"},
                {"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER=x11", "QN_SCREEN_DPI=72",
                 "QN_STORAGE_DIR=" + (dir / "storage").string(), "QN_DOCUMENTS_DIR=" + (dir / "documents").string(),
                 "QN_SCREENSHOT=" + shot.string() + ":10"});
  ASSERT_TRUE(program.started());
  // The program's exit also ends the wait, so a failed start is reported without waiting for the
  // time limit.
  ASSERT_TRUE(waitFor([&] { return fs::exists(shot) || !program.running(); }));
  ASSERT_TRUE(fs::exists(shot)) << "the program ended without a screenshot";
  EXPECT_TRUE(program.running()) << "the window stays open after the screenshot";
  program.stop();
  EXPECT_TRUE(fs::exists(dir / "storage" / "qn_config.xml"));
  EXPECT_TRUE(fs::exists(dir / "documents" / "Samples.quarnel"));

  // QN_UPDATE_FIXTURES=1 writes the reference instead of checking it.
  std::string reference = std::string(QN_FIXTURES_DIR) + "/e2e/home-first-start.png";
  const char* update = std::getenv("QN_UPDATE_FIXTURES");
  // After an update the comparison below still runs, now against the shot's own copy.
  if (update && std::string(update) == "1") {
    fs::create_directories(fs::path(reference).parent_path());
    fs::copy_file(shot, reference, fs::copy_options::overwrite_existing);
  }
  cairo_surface_t* image = cairo_image_surface_create_from_png(shot.c_str());
  cairo_surface_t* expected = cairo_image_surface_create_from_png(reference.c_str());
  // Cairo reports a failed load through the surface's status, not a null pointer, so both are
  // checked before their pixels are read.
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << reference;
  // Anti-aliasing differs a little between runs of the renderer, never the layout.
  long off = differingPixels(image, expected, 40);
  // A size mismatch gives -1, which would pass the upper limit below. That limit is 4800 pixels,
  // one percent of 800 by 600.
  EXPECT_GE(off, 0) << "sizes differ";
  EXPECT_LE(off, 800 * 600 / 100) << off << " pixels differ from " << reference << "; the shot is " << shot;
  cairo_surface_destroy(image);
  cairo_surface_destroy(expected);
  // After a failure the directory stays, so the shot named in the message can be opened.
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
