/*
 * Serves the files shipped with the program: an id is checked against the build-time manifest,
 * turned into a path under the root directory, and read or decoded from there. Text, bytes and
 * fonts all go through getPath, so an unknown id ends there with null and the disk is not touched.
 * Bitmaps and fonts are kept by id under one mutex, the root override under another.
 */
#include "nme/Assets.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "nme/display/BitmapData.h"
#include "nme/text/Font.h"
#include "rt/Bind.h"
#include "sys/Sys.h"
#include "sys/io/File.h"

namespace nme {
namespace {

std::mutex rootMutex;
std::optional<std::string> rootOverride;

// Guards both maps below. They are keyed by id and not by path, so an entry loaded before setRoot
// is still served after it.
std::mutex cacheMutex;
std::map<std::string, std::shared_ptr<display::BitmapData>> bitmapCache;
std::map<std::string, std::shared_ptr<text::Font>> fontCache;

bool inManifest(const std::string& id) {
  auto m = Assets::manifest();
  return std::find(m.begin(), m.end(), id) != m.end();
}

std::string lowerExtension(const std::string& id) {
  auto slash = id.rfind('/');
  auto dot = id.rfind('.');
  // A dot counts only after the last slash: assets/v1.2/readme has no extension, while
  // assets/icons/Exit.PNG gives png.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = id.substr(dot + 1);
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return ext;
}

}  // namespace

// Goes by the extension alone, without asking the manifest. An empty or unlisted extension falls
// through to BINARY.
std::string Assets::typeOfPath(const std::string& id) {
  static const std::vector<std::pair<std::vector<std::string>, const char*>> kinds = {
      {{"ttf", "otf"}, Assets::FONT},
      {{"png", "jpg", "jpeg", "gif", "bmp"}, Assets::IMAGE},
      {{"wav", "ogg", "mp3", "flac"}, Assets::SOUND},
      {{"txt", "sql", "svg", "xml", "html", "htm", "css", "js", "json", "lua", "md", "csv"}, Assets::TEXT},
  };
  std::string ext = lowerExtension(id);
  for (const auto& [exts, type] : kinds)
    if (std::find(exts.begin(), exts.end(), ext) != exts.end()) return type;
  return Assets::BINARY;
}

std::string Assets::getRoot() {
  std::lock_guard lock(rootMutex);
  if (rootOverride) return *rootOverride;
  std::string exe = sys::Sys::programPath();
  // Leaves no slash at the end: /opt/app/run gives /opt/app, and getPath adds the slash.
  return exe.substr(0, exe.rfind('/'));
}

void Assets::setRoot(const std::string& directory) {
  std::lock_guard lock(rootMutex);
  rootOverride = directory;
}

bool Assets::exists(const std::string& id) { return inManifest(id); }

std::vector<std::string> Assets::list(const std::optional<std::string>& type) {
  std::vector<std::string> out;
  for (const char* id : manifest())
    if (!type || *type == typeOfPath(id)) out.emplace_back(id);
  return out;
}

std::optional<std::string> Assets::getType(const std::string& id) {
  if (!inManifest(id)) return std::nullopt;
  return typeOfPath(id);
}

std::optional<std::string> Assets::getPath(const std::string& id) {
  if (!inManifest(id)) return std::nullopt;
  return getRoot() + "/" + id;
}

std::optional<std::string> Assets::getText(const std::string& id) {
  auto path = getPath(id);
  if (!path) return std::nullopt;
  return sys::io::File::getContent(*path);
}

utils::ByteArrayPtr Assets::getBytes(const std::string& id) {
  auto path = getPath(id);
  if (!path) return nullptr;
  return std::make_shared<utils::ByteArray>(sys::io::File::getBytes(*path));
}

std::shared_ptr<display::BitmapData> Assets::getBitmapData(const std::string& id, bool useCache) {
  if (useCache) {
    std::lock_guard lock(cacheMutex);
    if (auto it = bitmapCache.find(id); it != bitmapCache.end()) return it->second;
  }
  // Reading and decoding run without the lock, so a slow image holds up no other lookup. Two
  // threads may then decode the same id; emplace keeps the entry that came first.
  auto bytes = getBytes(id);
  auto bitmap = bytes ? display::BitmapData::loadFromBytes(bytes) : nullptr;
  if (bitmap && useCache) {
    std::lock_guard lock(cacheMutex);
    bitmapCache.emplace(id, bitmap);
  }
  return bitmap;
}

std::shared_ptr<text::Font> Assets::getFont(const std::string& id) {
  auto path = getPath(id);
  if (!path) return nullptr;
  // Held through the registration, so that two threads asking for one id register it once. If
  // registering throws, the entry stays null and the next call tries again.
  std::lock_guard lock(cacheMutex);
  auto& font = fontCache[id];
  if (!font) font = text::Font::registerFontFile(*path);
  return font;
}

QN_REGISTER_CLASS(Assets, "nme.Assets", rt::Object) {
  c.staticMethod("exists", &Assets::exists);
  c.staticMethod("list", &Assets::list);
  c.staticMethod("getType", &Assets::getType);
  c.staticMethod("getPath", &Assets::getPath);
  c.staticMethod("getText", &Assets::getText);
  c.staticMethod("getBytes", &Assets::getBytes);
  c.staticMethod("getFont", &Assets::getFont);
  // Bound by hand so that the second argument may be left out or null, which both mean true.
  c.staticFn("getBitmapData", 2, [](rt::DynamicArgs a) {
    return rt::Dynamic(Assets::getBitmapData(rt::argAt<std::string>(a, 0),
                                             a.size() < 2 || a[1].isNull() || a[1].asBool()));
  });
}

}  // namespace nme
