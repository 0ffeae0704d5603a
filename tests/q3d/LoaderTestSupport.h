/*
 * Runs asset loads without a window and keeps what they announce. LoadRun does the whole load in
 * its constructor: it hangs an EventLog and its own listeners on a new loader, starts the data and
 * steps the app through runUntil until the resource is complete, an error has come or the frames
 * run out. Callers therefore check complete and error first and only then ask for the assets. The
 * input comes from the byte helpers, made in memory or read from the fixtures folder.
 */
#pragma once
// Shared by the loading and parser tests: a headless loop, event recording
// and small files (a PNG, OBJ text) made in memory.

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "nme/app/Headless.h"
#include "nme/backend/image/ImageCodec.h"
#include "nme/events/EventDispatcher.h"
#include "q3d/library/assets/NamedAssetBase.h"
#include "nme/utils/ByteArray.h"
#include "q3d/events/Asset3DEvent.h"
#include "q3d/events/LoaderEvent.h"
#include "q3d/events/ParserEvent.h"
#include "q3d/loaders/parsers/Parsers.h"

namespace qntest {

// Every event of the recorded types on one dispatcher, as "type" or
// "type:assetName" (asset events) or "type:message" (errors).
struct EventLog {
  std::vector<std::string> entries;

  // The listeners point back to this log, so it must not be moved or destroyed while the
  // dispatcher can still send.
  void watch(nme::events::EventDispatcher& d, const std::vector<std::string>& types) {
    for (const std::string& type : types)
      d.addEventListener(type, [this](nme::events::Event& e) { entries.push_back(describe(e)); });
  }
  // An asset event without an asset gives "type:-", a loader event without a message the bare
  // type, as does an event of some other class.
  static std::string describe(nme::events::Event& e) {
    if (auto* a = dynamic_cast<q3d::events::Asset3DEvent*>(&e))
      return e.type + ":" + (a->get_asset() ? a->get_asset()->get_name() : std::string("-"));
    if (auto* l = dynamic_cast<q3d::events::LoaderEvent*>(&e))
      return e.type + (l->get_message() ? ":" + *l->get_message() : std::string());
    if (auto* p = dynamic_cast<q3d::events::ParserEvent*>(&e)) return e.type + ":" + p->get_message();
    return e.type;
  }
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // test: "loadError" also finds "loadError:text".
  std::vector<std::string> only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& s : entries)
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }
  bool has(const std::string& prefix) const { return !only(prefix).empty(); }
};

// The condition is tested before each frame, so one that already holds steps nothing. Running out
// of frames is not reported; callers have to test the condition again.
inline void runUntil(nme::app::Headless& app, const std::function<bool()>& done, int maxFrames = 3000) {
  // Real time passes too: fetches run on other threads.
  for (int i = 0; i < maxFrames && !done(); ++i) {
    app.stepFrames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

inline std::shared_ptr<nme::utils::ByteArray> bytesOf(const std::string& s) {
  return std::make_shared<nme::utils::ByteArray>(std::vector<std::uint8_t>(s.begin(), s.end()));
}

// Red is the top byte and alpha the lowest, so the default 0xFF0000FF gives 255, 0, 0, 255: opaque
// red.
inline std::string pngOf(int w, int h, std::uint32_t rgba = 0xFF0000FF) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = rgba >> 24;
    px[i + 1] = (rgba >> 16) & 255;
    px[i + 2] = (rgba >> 8) & 255;
    px[i + 3] = rgba & 255;
  }
  auto png = nme::backend::image::encodePng(px.data(), w, h);
  return std::string(png.begin(), png.end());
}

// A textured quad in one group with its material library.
inline const char* const QUAD_OBJ =
    "mtllib quad.mtl\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "g quad\nusemtl skin\n"
    "f 1/1 2/2 3/3 4/4\n";
// The name skin has to match usemtl in QUAD_OBJ, and map_Kd names one texture for the material.
inline const char* const QUAD_MTL = "newmtl skin\nKd 1 1 1\nmap_Kd tex/skin.png\n";

inline const std::vector<std::string>& allLoadEvents() {
  static const std::vector<std::string> types = [] {
    std::vector<std::string> t(std::begin(q3d::events::Asset3DEvent::FORWARDED_TYPES),
                               std::end(q3d::events::Asset3DEvent::FORWARDED_TYPES));
    t.insert(t.end(), {"resourceComplete", "dependencyComplete", "loadError", "parseError", "textureSizeError"});
    return t;
  }();
  return types;
}

}  // namespace qntest

#include "q3d/loaders/AssetLoader.h"

namespace qntest {

// One load of data through an asset loader with the given parser (or by
// detection), run to its end; the assets it announced, in order.
struct LoadRun {
  EventLog log;
  std::vector<q3d::library::assets::NamedAssetBasePtr> assets;
  std::string error;  // the load or parse error, if any
  bool complete = false;

  LoadRun(nme::app::Headless& app, const std::shared_ptr<nme::utils::ByteArray>& data,
          const q3d::loaders::parsers::ParserBasePtr& parser,
          const q3d::loaders::misc::AssetLoaderContextPtr& context = nullptr, int maxFrames = 3000) {
    auto loader = std::make_shared<q3d::loaders::AssetLoader>();
    log.watch(*loader, allLoadEvents());
    loader->addEventListener("assetComplete", [this](q3d::events::Asset3DEvent& e) { assets.push_back(e.get_asset()); });
    // A missing message becomes "?", since an empty error would not end the wait below.
    loader->addEventListener("loadError", [this](q3d::events::LoaderEvent& e) { error = e.get_message().value_or("?"); });
    loader->addEventListener("parseError", [this](q3d::events::ParserEvent& e) { error = e.get_message(); });
    loader->addEventListener("resourceComplete", [this](nme::events::Event&) { complete = true; });
    loader->loadData(rt::Dynamic::fromObject(data), "", context, std::nullopt, parser);
    runUntil(app, [&] { return complete || !error.empty(); }, maxFrames);
  }
  // Keeps the order of announcement; a base class as T also finds the classes derived from it.
  template <class T>
  std::vector<std::shared_ptr<T>> all() const {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& a : assets)
      if (auto t = std::dynamic_pointer_cast<T>(a)) out.push_back(t);
    return out;
  }
  std::vector<std::string> types() const {
    std::vector<std::string> out;
    for (const auto& a : assets) out.push_back(a->get_assetType());
    return out;
  }
};

inline std::shared_ptr<nme::utils::ByteArray> fixture(const std::string& name) {
  // Binary mode keeps line ends as they are. A file that cannot be opened gives an empty array,
  // not an error at this point.
  std::ifstream in(std::string(QN_FIXTURES_DIR) + "/q3d/" + name, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytesOf(s);
}

}  // namespace qntest
