#pragma once

#include <string>

#include "rt/Object.h"

namespace nme::net {

// A kind of file offered in a file dialog: a description ("Images") and
// the extensions it stands for ("*.png;*.jpg").
class FileFilter : public rt::Object {
  QN_OBJECT(FileFilter)
 public:
  explicit FileFilter(std::string description = std::string(), std::string extension = std::string(),
                      std::string macType = std::string())
      : description(std::move(description)), extension(std::move(extension)), macType(std::move(macType)) {}

  std::string description;
  std::string extension;
  std::string macType;
};

}  // namespace nme::net
