/*
 * Registers the filter class by name, with its three texts as constructor arguments and as fields
 * of the object.
 */
#include "nme/net/FileFilter.h"

#include "rt/Bind.h"

namespace nme::net {

QN_REGISTER_CLASS(FileFilter, "nme.net.FileFilter", rt::Object) {
  c.ctor<std::string, std::string, std::string>(rt::declared, rt::declared, rt::declared);
  c.field("description", &FileFilter::description);
  c.field("extension", &FileFilter::extension);
  c.field("macType", &FileFilter::macType);
}

}  // namespace nme::net
