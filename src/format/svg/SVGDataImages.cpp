// The document's image elements and the queue that gives them their pictures.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "format/svg/SVGData.h"
#include "format/svg/SVGEvent.h"
#include "format/svg/element/Image.h"
#include "nme/display/Bitmap.h"
#include "nme/display/Loader.h"
#include "nme/display/LoaderInfo.h"
#include "nme/events/Event.h"
#include "rt/Base64.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/StringTools.h"
#include "rt/Trace.h"

namespace format::svg {

using element::Element;
using element::Image;
using rt::StringTools;

namespace {

// Null stands both for a missing DOM element and for one that holds another kind of element, so
// callers need a single test.
std::shared_ptr<Image> imageOf(const dom::DOMElementPtr& d) {
  return d ? std::dynamic_pointer_cast<Image>(d->element) : nullptr;
}

void traceFrom(const std::string& method, const std::string& text) {
  rt::trace(rt::Dynamic(text), rt::PosInfos{"format.svg.SVGData", method, __LINE__, "SVGData"});
}

[[noreturn]] void tooLarge(const std::string& what) { throw rt::Error("Image too large: " + what); }

// The bytes of a "data:" reference: the text behind "base64", white space
// and a comma. Wrapped payloads (line breaks inside the Base64) are read too.
std::shared_ptr<rt::Bytes> dataUrlBytes(const std::string& value) {
  // In "data:image/png;base64,AAAA" the marker stands at 15 and the comma at 21. A marker at 0
  // means that nothing introduces it, which is refused like a missing one.
  const std::size_t at = value.find("base64");
  if (at == std::string::npos || at == 0) throw rt::Error("Incorrect image href format");
  std::string rest = StringTools::ltrim(value.substr(at + 6));
  if (rest.empty() || rest[0] != ',') throw rt::Error("Incorrect image href format");
  std::string payload;
  payload.reserve(rest.size());
  for (std::size_t i = 1; i < rest.size(); ++i)
    if (!StringTools::isSpace(rest, static_cast<int>(i))) payload += rest[i];
  // Four Base64 characters hold three bytes, so 10 characters count as 10 / 4 * 3 = 6. The check
  // comes before decoding, so that an oversized picture is refused before its bytes are allocated.
  if (payload.size() / 4 * 3 > SVGData::MAX_IMAGE_BYTES) tooLarge("data URL");
  return std::make_shared<rt::Bytes>(rt::Base64::decode(payload));
}

bool isNetworkUrl(const std::string& href) {
  return StringTools::startsWith(href, "http://") || StringTools::startsWith(href, "https://");
}

// A path inside `folder`, or an error: nothing outside the folder is read.
std::string pathInFolder(const std::string& folder, const std::string& href) {
  namespace fs = std::filesystem;
  std::string p = StringTools::startsWith(href, "file://") ? href.substr(7) : href;
  if (p.find("://") != std::string::npos) throw rt::Error("Image source not allowed: " + href);
  std::error_code ec;
  // Links and ".." are resolved on both sides before the comparison, so a path such as
  // "sub/../../a.png" is judged by where it really leads. The error_code overloads turn failures
  // into this function's own error.
  const fs::path base = fs::weakly_canonical(fs::path(folder), ec);
  if (ec) throw rt::Error("Image source not allowed: " + href);
  const fs::path rel(p);
  const fs::path full = fs::weakly_canonical(rel.is_absolute() ? rel : base / rel, ec);
  if (ec) throw rt::Error("Image source not allowed: " + href);
  // The paths are compared part by part, and the folder must be used up entirely. For the folder
  // "/img/pics" the file "/img/pics2/a.png" fails at "pics2", where a plain text prefix would have
  // matched.
  auto [b, f] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
  if (b != base.end()) throw rt::Error("Image source not allowed: " + href);
  const auto size = fs::file_size(full, ec);
  if (ec) throw rt::Error("File not found: " + full.string());
  if (size > SVGData::MAX_IMAGE_BYTES) tooLarge(href);
  return full.string();
}

}  // namespace

// Builds a fresh Image for d and decides where its picture comes from: the element it replaces,
// the first element with the same REFID, a listener, or the queue. Nothing is fetched here;
// loadImageByHref works the queue off later.
std::shared_ptr<Image> SVGData::loadImage(const dom::DOMElementPtr& d) {
  if (!d || !d->xml) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  std::shared_ptr<Image> previous;
  // Read before the new Image is created, since that one takes the place of d->element.
  if (d->element) {
    previous = std::dynamic_pointer_cast<Image>(d->element);
    if (!previous) throw rt::Error(rt::INVALID_CAST);
  }
  auto image = Element::create<Image>(std::static_pointer_cast<SVGData>(shared_from_this()), d);
  image->load();
  if (std::optional<std::string> ref = d->xml->get("xlink:href")) {
    const std::string h = StringTools::trim(*ref);
    if (h.empty()) throw rt::Error("xlink is empty: " + h);
    if (StringTools::startsWith(h, "data:")) {
      // Just a flag: startImageLoad reads the data text from the XML when the element's turn
      // comes.
      image->isString = true;
    } else {
      image->href = h;
    }
  }
  const std::string refid = d->xml->get("REFID").value_or("");
  if (previous) {
    // With the reference unchanged the picture moves over, even if it is still null. A d that is
    // waiting stays queued, and startImageLoad looks up d->element, so the new object gets the
    // picture.
    if (!previous->isHrefModified) {
      image->bitmapData = previous->bitmapData;
      return image;
    }
    // A new reference: the element loads afresh. The old picture is only
    // let go, never disposed, as copies may still show it.
    previous->bitmapData = nullptr;
    // The entry has to go, or the lookup below would give the old picture back.
    auto held = mImages.find(refid);
    if (held != mImages.end()) {
      if (auto first = imageOf(held->second)) first->bitmapData = nullptr;
      mImages.erase(held);
    }
  }
  auto held = mImages.find(refid);
  if (held != mImages.end()) {
    if (std::shared_ptr<Image> first = imageOf(held->second)) {
      bool waiting = false;
      // A first element still in the queue has no picture to give yet. The copy then lines up
      // behind it, and startImageLoad hands the picture over when the copy reaches the front.
      for (const dom::DOMElementPtr& q : mImagesNeedToLoad) waiting = waiting || q == held->second;
      if (waiting) {
        mImagesNeedToLoad.push_back(d);
      } else {
        image->bitmapData = first->bitmapData;
      }
      return image;
    }
  }
  mImages[refid] = d;
  // A listener for this event takes the loading over: the image is announced and not queued.
  // Without one, an image that has no usable reference stays registered but is not queued either.
  if (hasEventListener(CUSTOM_IMAGE_LOADER_EVENT)) {
    dispatchEvent(std::make_shared<SVGEvent>(CUSTOM_IMAGE_LOADER_EVENT, rt::Dynamic(image), rt::Dynamic(image)));
  } else if (image->isString || (image->href && !image->href->empty())) {
    mImagesNeedToLoad.push_back(d);
  }
  return image;
}

// One load runs at a time. The loop ends when startImageLoad has a loader running, whose events
// carry on from there, or when the queue is empty, which is reported as COMPLETE.
void SVGData::loadImageByHref() {
  if (imageLoadInFlight_ || mImagesNeedToLoad.empty()) return;
  // Steps that end at once (a shared picture, a failure) go on in this loop
  // rather than by recursion: a long queue of copies stays flat.
  while (!startImageLoad()) {
    if (mImagesNeedToLoad.empty()) {
      dispatchEvent(std::make_shared<nme::events::Event>(nme::events::Event::COMPLETE));
      return;
    }
    if (imageLoadInFlight_) return;  // a listener started the next one
  }
}

// Handles the front of the queue, which must not be empty. True means that a loader is running and
// the head stays queued until imageLoaded or imageLoadFailed removes it; false means that the head
// was dealt with at once.
bool SVGData::startImageLoad() {
  const dom::DOMElementPtr head = mImagesNeedToLoad.front();
  auto dropHead = [this] {
    if (!mImagesNeedToLoad.empty()) mImagesNeedToLoad.erase(mImagesNeedToLoad.begin());
  };
  try {
    std::shared_ptr<Image> image = imageOf(head);
    if (!image || !head->xml) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
    if (std::optional<std::string> refid = head->xml->get("REFID")) {
      auto held = mImages.find(*refid);
      std::shared_ptr<Image> first = held == mImages.end() ? nullptr : imageOf(held->second);
      // A copy ends here once the first element of its REFID has a picture. The first element
      // itself, and a copy whose first has none, go on to load their own reference.
      if (first && first->bitmapData) {
        image->bitmapData = first->bitmapData;
        dropHead();
        dispatchImageReady(image);
        return false;
      }
    }
    std::shared_ptr<rt::Bytes> bytes;
    std::string url;
    if (image->isString) {
      bytes = dataUrlBytes(head->xml->get("xlink:href").value_or(""));
    } else {
      const std::string href = image->href.value_or("");
      // An element whose reference went away meanwhile has nothing to load.
      if (href.empty()) {
        dropHead();
        return false;
      }
      if (isNetworkUrl(href)) {
        if (!imageSources.network) throw rt::Error("Image source not allowed: " + href);
        url = href;
      } else {
        // The reader is asked first, and the folder serves just what it does not supply. Bytes
        // from the reader are measured here, files in pathInFolder. With neither source the image
        // is refused.
        if (imageSources.read) bytes = imageSources.read(href);
        if (bytes) {
          if (bytes->data.size() > MAX_IMAGE_BYTES) tooLarge(href);
        } else if (imageSources.folder) {
          url = pathInFolder(*imageSources.folder, href);
        } else {
          throw rt::Error("Image source not allowed: " + href);
        }
      }
    }
    auto loader = std::make_shared<nme::display::Loader>();
    std::shared_ptr<nme::display::LoaderInfo> info = loader->get_contentLoaderInfo();
    // Held weakly, so that a loader still at work does not keep the document alive.
    std::weak_ptr<SVGData> self = std::static_pointer_cast<SVGData>(shared_from_this());
    info->addEventListener(nme::events::Event::COMPLETE, rt::makeFunction(
                                                             [self](rt::DynamicArgs a) {
                                                               if (auto svg = self.lock()) svg->imageLoaded(rt::arg(a, 0));
                                                               return rt::Dynamic();
                                                             },
                                                             1));
    info->addEventListener("ioError", rt::makeFunction(
                                          [self](rt::DynamicArgs a) {
                                            if (auto svg = self.lock()) svg->imageLoadFailed(rt::arg(a, 0));
                                            return rt::Dynamic();
                                          },
                                          1));
    // Set before the load starts: should the loader report within the call, the handler clears the
    // flag, and setting it afterwards would block the queue for good.
    imageLoadInFlight_ = true;
    if (bytes) {
      loader->loadBytes(bytes);
    } else {
      loader->load(rt::Dynamic(url));
    }
    return true;
  } catch (const std::exception& e) {
    // The load call itself may have thrown with the flag already up. A failure costs this one
    // image, and the caller's loop goes on with the next.
    imageLoadInFlight_ = false;
    traceFrom("loadImageByHref", std::string("Can't load image ") + e.what());
    dropHead();
    return false;
  }
}

void SVGData::dispatchImageReady(const std::shared_ptr<Image>& image) {
  dispatchEvent(std::make_shared<SVGEvent>(IMAGE_READY_EVENT, rt::Dynamic(image), rt::Dynamic(image)));
}

void SVGData::imageLoaded(const rt::Dynamic& event) {
  // Cleared first, as finishImageStep could not start the next load otherwise.
  imageLoadInFlight_ = false;
  if (mImagesNeedToLoad.empty()) return;
  const dom::DOMElementPtr head = mImagesNeedToLoad.front();
  mImagesNeedToLoad.erase(mImagesNeedToLoad.begin());
  try {
    std::shared_ptr<Image> image = imageOf(head);
    auto e = event.as<nme::events::Event>();
    auto info = e ? e->targetAs<nme::display::LoaderInfo>() : nullptr;
    auto bitmap = info ? std::dynamic_pointer_cast<nme::display::Bitmap>(info->content) : nullptr;
    // Content that loaded but is no bitmap counts as a failure; the handler below traces it and
    // the queue moves on.
    if (!image || !bitmap) throw rt::Error(rt::INVALID_CAST);
    image->bitmapData = bitmap->get_bitmapData();
    dispatchImageReady(image);
  } catch (const std::exception& e) {
    traceFrom("imageLoaded", std::string("Can't read image data: ") + e.what());
    // Copies queued behind it have nothing to share: they are dropped.
    if (head->referrers) {
      for (const rt::Dynamic& r : head->referrers->items) {
        auto copy = r.as<dom::DOMElement>();
        auto it = std::find(mImagesNeedToLoad.begin(), mImagesNeedToLoad.end(), copy);
        if (it != mImagesNeedToLoad.end()) mImagesNeedToLoad.erase(it);
      }
    }
  }
  finishImageStep();
}

// Passes the loader's event on to the document's listeners before the next step. Copies stay
// queued here, and each tries the reference for itself.
void SVGData::imageLoadFailed(const rt::Dynamic& event) {
  imageLoadInFlight_ = false;
  if (!mImagesNeedToLoad.empty()) mImagesNeedToLoad.erase(mImagesNeedToLoad.begin());
  if (auto e = event.as<nme::events::Event>()) dispatchEvent(e);
  finishImageStep();
}

void SVGData::finishImageStep() {
  if (mImagesNeedToLoad.empty()) {
    dispatchEvent(std::make_shared<nme::events::Event>(nme::events::Event::COMPLETE));
  } else {
    loadImageByHref();
  }
}

}  // namespace format::svg
