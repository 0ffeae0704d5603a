#pragma once

namespace rt {
class ClassInfo;
}

namespace nme::system {

class System {
 public:
  static const rt::ClassInfo& staticClass();

  // Memory is reference-counted here: nothing to collect.
  static void gc() {}
  // Ends the process at once with the code.
  [[noreturn]] static void exit(int code);
};

}  // namespace nme::system
