#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nme/display/DisplayObjectContainer.h"
#include "nme/display/LoaderInfo.h"

namespace nme::display {

// Loads an image (PNG, JPEG, GIF, BMP) from a URL request or from bytes and
// shows it as its child Bitmap. The outcome is announced later, from the
// loop: "init" and "complete" on contentLoaderInfo, or an IOErrorEvent
// "ioError" whose text says what went wrong.
class Loader : public DisplayObjectContainer {
  QN_OBJECT(Loader)
 public:
  Loader();

  std::shared_ptr<LoaderInfo> get_contentLoaderInfo();
  std::shared_ptr<DisplayObject> get_content() const { return content_; }

  // The request's `url` is read by name: a local path or "file://" URL, or
  // any URL the installed fetcher serves.
  void load(const rt::Dynamic& request, const rt::Dynamic& context = rt::Dynamic());
  void loadBytes(const std::shared_ptr<rt::Bytes>& bytes, const rt::Dynamic& context = rt::Dynamic());
  // Forgets a load under way: its events never come.
  void close();
  void unload();

  // Reads the bytes of a URL that is not a local file (the network layer
  // installs one); it throws to report a failure.
  using Fetcher = std::function<std::vector<std::uint8_t>(const std::string& url)>;
  static void setFetcher(Fetcher fetcher);
  // Where the outcome of a load is delivered. By default it waits for the
  // next frame of the stage (Stage::nmeEnterFrame runs nmeRunPending); the
  // loop may install its own job queue.
  using Scheduler = std::function<void(std::function<void()>)>;
  static void setScheduler(Scheduler scheduler);
  static void nmeRunPending();

 private:
  void start(std::function<std::vector<std::uint8_t>()> read, const std::string& url);
  void finish(int generation, const std::string& url, std::function<std::vector<std::uint8_t>()> read);
  std::shared_ptr<LoaderInfo> info_;
  std::shared_ptr<DisplayObject> content_;
  int generation_ = 0;
};

}  // namespace nme::display
