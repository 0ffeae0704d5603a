#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rt/ClassInfo.h"
#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace qntest {

// The packages and classes scripts reach through the Lib tables, less what
// reaches outside the process by design (files, sockets, processes,
// devices, Lua sessions): what those do with a wrong value is to try it.
inline constexpr const char* REACHED[] = {
    "q3d.", "nme.geom.", "nme.display.", "nme.display3D.", "nme.text.", "nme.filters.", "nme.events.",
    "nme.utils.", "nme.errors.", "format.", "nme.net.URLRequest", "nme.net.URLRequestHeader",
    "nme.net.URLVariables", "nme.media.SoundTransform", "nme.media.ID3Info", "nme.media.SoundLoaderContext",
    "sys.io.BytesInput", "sys.io.BytesOutput", "sys.zip.Compress", "sys.zip.Uncompress", "utils.URLParser",
    "List", "Array", "Record", "Xml", "EReg", "StringTools", "Date", "DateTools", "Utf8", "Base64", "Bytes",
    "Json", "Template", "Md5", "Sha1", "Sha224", "Sha256", "Reflect", "EnumValue"};

// A name in REACHED: a package (ending in a dot) holds it, or it is a class named there.
inline bool reached(const std::string& name) {
  for (const char* prefix : REACHED) {
    const std::string_view p(prefix);
    if (p.back() == '.' ? name.rfind(p, 0) == 0 : name == p) return true;
  }
  return false;
}

// A new object of the class made as a script would make one without
// arguments or with nils, or null when it cannot be made so.
inline std::shared_ptr<rt::Object> freshObject(const rt::ClassInfo& c) {
  try {
    return c.createInstance({});
  } catch (...) {
  }
  try {
    std::vector<rt::Dynamic> nils(static_cast<std::size_t>(std::max(c.constructorArity(), 0)));
    return c.createInstance(nils);
  } catch (...) {
  }
  return nullptr;
}

}  // namespace qntest
