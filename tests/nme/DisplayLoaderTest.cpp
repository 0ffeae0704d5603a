/*
 * Checks that a Loader reports its result during the stage's next frame and not inside load or
 * loadBytes. Listeners on the loader's LoaderInfo write into an Outcome, which the tests compare
 * after a single nmeEnterFrame. Files, byte arrays, bad input and a closed load all take this
 * route.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "nme/display/Bitmap.h"
#include "nme/display/Loader.h"
#include "nme/display/Stage.h"
#include "nme/events/IOErrorEvent.h"
#include "rt/Record.h"

using namespace nme::display;
using nme::events::Event;

namespace {

// The target is set only by init and complete, the error text only by ioError.
struct Outcome {
  std::vector<std::string> events;
  std::string error;
  std::shared_ptr<LoaderInfo> target;
};

// The listeners keep a reference to out, so it must outlive any event from the returned loader.
std::shared_ptr<Loader> watched(Outcome& out) {
  auto loader = std::make_shared<Loader>();
  auto info = loader->get_contentLoaderInfo();
  for (const char* t : {Event::INIT, Event::COMPLETE})
    info->addEventListener(t, [&out](Event& e) {
      out.events.push_back(e.type);
      out.target = e.targetAs<LoaderInfo>();
    });
  info->addEventListener(nme::events::IOErrorEvent::IO_ERROR, [&out](nme::events::IOErrorEvent& e) {
    out.events.push_back(e.type);
    out.error = e.text;
  });
  return loader;
}

}  // namespace

TEST(DisplayLoader, DecodesLaterFromTheLoop) {
  auto png = BitmapData(3, 2, true, 0xFF00FF00).encodeBytes("png");
  // The process id keeps test processes running at the same time from sharing a file.
  auto path = std::filesystem::temp_directory_path() / ("qn-loader-" + std::to_string(::getpid()) + ".png");
  // The unnamed stream closes at the end of this statement, so the file is complete before it is
  // loaded.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

  auto stage = std::make_shared<Stage>(10, 10);
  Outcome fromFile, fromBytes;
  auto a = watched(fromFile), b = watched(fromBytes);
  a->load(rt::makeRecord({{"url", path.string()}}));  // any object with a url
  b->loadBytes(std::make_shared<nme::utils::ByteArray>(png));
  EXPECT_TRUE(fromFile.events.empty());  // nothing happens inside the call
  stage->nmeEnterFrame();
  // Removed only after the frame, because the load is not finished before then.
  std::filesystem::remove(path);
  EXPECT_EQ(fromFile.events, (std::vector<std::string>{"init", "complete"}));
  EXPECT_EQ(fromFile.target, a->get_contentLoaderInfo());
  auto bmp = std::dynamic_pointer_cast<Bitmap>(a->get_content());
  ASSERT_TRUE(bmp);
  // PNG is lossless, so the last pixel of the 3 x 2 image must match exactly.
  EXPECT_EQ(bmp->get_bitmapData()->getPixel32(2, 1), 0xFF00FF00u);
  EXPECT_EQ(a->getChildAt(0), bmp);
  EXPECT_EQ(fromBytes.events.size(), 2u);
  EXPECT_EQ(b->get_contentLoaderInfo()->width, 3);
}

TEST(DisplayLoader, FailuresArriveAsIoErrorsWithTheirReason) {
  auto stage = std::make_shared<Stage>(10, 10);
  Outcome missing, junk, remote, closed;
  auto a = watched(missing), b = watched(junk), c = watched(remote), d = watched(closed);
  a->load(rt::Dynamic("/nonexistent/x.png"));
  b->loadBytes(std::make_shared<nme::utils::ByteArray>(std::vector<std::uint8_t>{1, 2, 3}));
  c->load(rt::Dynamic("http://127.0.0.1:1/x.png"));  // no network loader installed
  d->loadBytes(std::make_shared<nme::utils::ByteArray>(std::vector<std::uint8_t>{1, 2, 3}));
  // These bytes are the same as those that fail for b, so an empty event list shows that close
  // dropped the pending load.
  d->close();
  stage->nmeEnterFrame();
  EXPECT_EQ(missing.events, std::vector<std::string>{"ioError"});
  EXPECT_NE(missing.error.find("/nonexistent/x.png"), std::string::npos) << missing.error;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(junk.error.rfind("Cannot decode image", 0), 0u) << junk.error;
  EXPECT_NE(remote.error.find("http://127.0.0.1:1/x.png"), std::string::npos);
  EXPECT_TRUE(closed.events.empty());
  EXPECT_EQ(b->get_content(), nullptr);
}
