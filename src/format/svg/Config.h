#pragma once

#include <memory>
#include <string>

#include "rt/Object.h"

namespace format::svg {

// The settings every SVG document shares: text defaults and the screen
// resolution that turns millimetres into pixels. One instance for the
// program, made on first use; a change is seen by every later load.
class Config : public rt::Object {
  QN_OBJECT(Config)
 public:
  Config();

  std::string defaultFont = "sans-serif";
  std::string defaultFontColor = "#000000";
  int screenDPI;
  int mediumFontSize = 12;

  static std::shared_ptr<Config> _instance;
  static std::shared_ptr<Config> getInstance();

  // The two numeric settings take the text's integer when it has one; the
  // two texts are stored as given; other names change nothing.
  void updateConfig(const std::string& name, const std::string& value);
  // By member name; another name fails with "Invalid field:" and the name.
  void updateIntParam(const std::string& name, const std::string& value);
  void updateStringParam(const std::string& name, const std::string& value);

 private:
  int* intMember(const std::string& name);
  std::string* stringMember(const std::string& name);
};

using ConfigPtr = std::shared_ptr<Config>;

}  // namespace format::svg
