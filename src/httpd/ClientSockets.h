#pragma once

namespace httpd {

// Makes the HTTP client's connections the session socket classes, made
// without session hooks. Calling it again changes nothing.
void installClientSockets();

}  // namespace httpd
