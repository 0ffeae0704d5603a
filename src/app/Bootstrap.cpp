#include "app/Bootstrap.h"

#include "httpd/ClientSockets.h"
#include "httpd/WebServer.h"
#include "net/LoaderTransport.h"
#include "nme/backend/window/sdl/SdlWindow.h"
#include "nme/display/render/Painter.h"
#include "view/ProjectHelper.h"

namespace app {

namespace {

struct Driver {
  const char* name;
  void (*install)();
};

// Bottom layer first.
constexpr Driver DRIVERS[] = {
    // The platform's URL loader fetches http(s) addresses through the HTTP client.
    {"net.loaderTransport", net::installLoaderTransport},
    // Windows open through SDL.
    {"nme.sdlWindows", nme::backend::installSdlWindows},
    // The display classes draw and hit-test through the cairo painter.
    {"nme.cairoPainter", nme::display::render::installCairoPainter},
    // The sessions start and stop web servers for Lib.WebServer.
    {"httpd.webService", httpd::installWebService},
    // The HTTP client connects through the session socket classes.
    {"httpd.clientSockets", httpd::installClientSockets},
    // The cloud providers name a file's type from the project's table.
    {"view.mimeTypes", view::installMimeTypes},
    // An authorisation that made no link is said in the window.
    {"view.cloudReports", view::installCloudReports},
};

}  // namespace

void bootstrap() {
  for (const Driver& driver : DRIVERS) driver.install();
}

}  // namespace app
