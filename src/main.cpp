#include <cstdio>
#include <exception>

#include "nme/app/Application.h"
#include "sys/Sys.h"

int main(int argc, char** argv) {
  sys::Sys::setArgs(argc, argv);
  using nme::app::Application;
  try {
    Application::createWindow(
        nullptr, 800, 600, 60.0, 0xFFFFFF,
        Application::RESIZABLE | Application::HARDWARE | Application::DEPTH_BUFFER | Application::STENCIL_BUFFER,
        "Quarnel");
    Application::runMainLoop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnel: %s\n", e.what());
    return 1;
  }
  Application::nmeShutdown();
  return 0;
}
