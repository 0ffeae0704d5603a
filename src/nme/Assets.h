#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nme/utils/ByteArray.h"

namespace nme::display {
class BitmapData;
}
namespace nme::text {
class Font;
}

namespace rt {
class ClassInfo;
}

namespace nme {

// The files that come with the program: everything under assets/ beside the
// executable, listed at build time. An asset's id is its path from the
// program's directory ("assets/icons/exit.svg"); an unknown id gives null.
class Assets {
 public:
  static const rt::ClassInfo& staticClass();

  static constexpr const char* BINARY = "BINARY";
  static constexpr const char* FONT = "FONT";
  static constexpr const char* IMAGE = "IMAGE";
  static constexpr const char* SOUND = "SOUND";
  static constexpr const char* TEXT = "TEXT";

  static bool exists(const std::string& id);
  // The ids of the manifest, in order; only those of one type when given.
  static std::vector<std::string> list(const std::optional<std::string>& type = std::nullopt);
  // One of the type names above, by the file's extension; null when unknown.
  static std::optional<std::string> getType(const std::string& id);
  static std::string typeOfPath(const std::string& path);
  // The file's path on disk; null when unknown.
  static std::optional<std::string> getPath(const std::string& id);
  static std::optional<std::string> getText(const std::string& id);
  static utils::ByteArrayPtr getBytes(const std::string& id);
  // The decoded image; null for an unknown id or a file that is no image.
  // With useCache, later calls give the same object.
  static std::shared_ptr<display::BitmapData> getBitmapData(const std::string& id, bool useCache = true);
  // Registers the font file once and gives the font, whose fontName is the
  // name text formats use; null for an unknown id. A file that is no font
  // raises the text layer's error.
  static std::shared_ptr<text::Font> getFont(const std::string& id);

  // The directory the ids are relative to: the executable's by default;
  // tests point it at the source tree.
  static std::string getRoot();
  static void setRoot(const std::string& directory);

  // The build-time list of ids (generated source).
  static std::span<const char* const> manifest();
};

}  // namespace nme
