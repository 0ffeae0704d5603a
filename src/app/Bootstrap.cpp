#include "app/Bootstrap.h"

#include "httpd/ClientSockets.h"
#include "httpd/WebServer.h"
#include "net/LoaderTransport.h"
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
    // The sessions start and stop web servers for Lib.WebServer.
    {"httpd.webService", httpd::installWebService},
    // The HTTP client connects through the session socket classes.
    {"httpd.clientSockets", httpd::installClientSockets},
    // The cloud providers name a file's type from the project's table.
    {"view.mimeTypes", view::installMimeTypes},
};

}  // namespace

void bootstrap() {
  for (const Driver& driver : DRIVERS) driver.install();
}

}  // namespace app
