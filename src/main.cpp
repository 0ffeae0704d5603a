#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/ApplicationMain.h"
#include "app/CloseLog.h"
#include "nme/app/Application.h"
#include "sys/Sys.h"

int main(int argc, char** argv) {
  sys::Sys::setArgs(argc, argv);
  // First registered, last run: the end of everything static, where a run
  // from the command line ends the process through exit.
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
  // What the user made is saved and the window is gone: the process ends
  // without freeing the session's heap object by object, which grows with
  // the session and only delays the end. Buffered output goes first.
  std::fflush(nullptr);
  app::closeStep("ended");
  std::_Exit(0);
}
