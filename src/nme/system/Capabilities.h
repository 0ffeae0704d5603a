#pragma once

#include <string>

namespace rt {
class ClassInfo;
}

namespace nme::system {

class Capabilities {
 public:
  static const rt::ClassInfo& staticClass();

  // QN_SCREEN_DPI when set to a positive number, else the display's
  // resolution, else 72 (no window yet).
  static double get_screenDPI();
  static int get_screenResolutionX();
  static int get_screenResolutionY();
  static std::string get_os();
  // The language of the user's locale as two letters ("en" for C/POSIX).
  static std::string get_language();
};

}  // namespace nme::system
