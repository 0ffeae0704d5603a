#pragma once

namespace net {

// Makes this client the transport of the platform's URL loader, which
// stands below it and cannot name it. Calling it again changes nothing.
void installLoaderTransport();

}  // namespace net
