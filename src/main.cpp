#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/ApplicationMain.h"
#include "app/CloseLog.h"
#include "nme/app/Application.h"
#include "sys/Sys.h"

int main(int argc, char** argv) {
  sys::Sys::setArgs(argc, argv);
  // First registered, last run: the end of everything static.
  std::atexit([] { app::closeStep("exited"); });
  try {
    app::ApplicationMain::main();
    nme::app::Application::runMainLoop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnel: %s\n", e.what());
    return 1;
  }
  app::closeStep("loop ended");
  nme::app::Application::nmeShutdown();
  app::closeStep("shut down");
  return 0;
}
