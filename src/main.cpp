#include <cstdio>
#include <exception>

#include "app/ApplicationMain.h"
#include "nme/app/Application.h"
#include "sys/Sys.h"

int main(int argc, char** argv) {
  sys::Sys::setArgs(argc, argv);
  try {
    app::ApplicationMain::main();
    nme::app::Application::runMainLoop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnel: %s\n", e.what());
    return 1;
  }
  nme::app::Application::nmeShutdown();
  return 0;
}
