#pragma once

#include <functional>
#include <string>

namespace cloud {

// The program's table of extensions, which the providers ask for the type
// of a file the service does not name. The table belongs to the project
// helper, a layer above the providers, which installs its lookup here.
using MimeTypeLookup = std::function<std::string(const std::string& dottedExtension)>;
void setMimeTypeLookup(MimeTypeLookup lookup);
// "application/octet-stream" while no lookup is installed.
std::string mimeTypeOf(const std::string& dottedExtension);

}  // namespace cloud
