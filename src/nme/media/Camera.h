#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rt/Object.h"

namespace nme::media {

// A video camera of the device. This platform has none: there are no
// names and getCamera gives null.
class Camera : public rt::Object {
  QN_OBJECT(Camera)
 public:
  static bool get_isSupported() { return false; }
  static std::vector<std::string> get_names() { return {}; }
  static std::shared_ptr<Camera> getCamera(const std::optional<std::string>& name = std::nullopt);
};

}  // namespace nme::media
