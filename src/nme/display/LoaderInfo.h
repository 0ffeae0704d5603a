/*
 * Holds the result of a load as plain fields that the loader fills in before it dispatches events
 * on this object.
 */
#pragma once

#include <memory>
#include <string>

#include "nme/events/EventDispatcher.h"
#include "nme/utils/ByteArray.h"

namespace nme::display {

class DisplayObject;
class Loader;

// What a loader loaded; the target of its "complete" and "ioError".
class LoaderInfo : public events::EventDispatcher {
  QN_OBJECT(LoaderInfo)
 public:
  LoaderInfo() = default;

  std::shared_ptr<DisplayObject> content;
  std::string url;
  std::string contentType;
  double bytesLoaded = 0;
  double bytesTotal = 0;
  int width = 0;
  int height = 0;
  std::shared_ptr<utils::ByteArray> bytes;
  rt::Dynamic parameters;
  std::shared_ptr<events::EventDispatcher> uncaughtErrorEvents = std::make_shared<events::EventDispatcher>();

  std::shared_ptr<Loader> get_loader() const { return loader_.lock(); }
  void nmeSetLoader(const std::shared_ptr<Loader>& l) { loader_ = l; }

 private:
  // Weak because the loader owns this object; a strong link back would keep both alive forever.
  // get_loader gives null once the loader is gone.
  std::weak_ptr<Loader> loader_;
};

using LoaderInfoPtr = std::shared_ptr<LoaderInfo>;

}  // namespace nme::display
