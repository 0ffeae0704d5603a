#pragma once

#include <string>

namespace rt {
class ClassInfo;
}

namespace app {

// The program's entry: declares the package, asks the platform for the one
// window and, once it is ready, puts the main class on the root display
// object.
class ApplicationMain {
 public:
  static const rt::ClassInfo& staticClass();

  static int winWidth;
  static double winHeight;
  static int winBackground;

  // Opens the window and starts the main class. What keeps the program from
  // starting (no display, assets missing, a settings file that cannot be
  // read) raises an error that says so; runMainLoop then follows.
  static void main();
};

}  // namespace app
