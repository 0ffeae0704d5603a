#pragma once

#include <optional>
#include <string>

#include "rt/Object.h"

namespace nme::media {

// The text tags of a sound file; a tag the file lacks is null. Filled from
// whatever tags the format carries (ID3 for MP3, comments for OGG and FLAC).
class ID3Info : public rt::Object {
  QN_OBJECT(ID3Info)
 public:
  std::optional<std::string> album;
  std::optional<std::string> artist;
  std::optional<std::string> comment;
  std::optional<std::string> genre;
  std::optional<std::string> songName;
  std::optional<std::string> track;
  std::optional<std::string> year;
};

}  // namespace nme::media
