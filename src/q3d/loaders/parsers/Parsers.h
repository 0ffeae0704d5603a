#pragma once

#include <vector>

#include "q3d/loaders/parsers/ParserClass.h"

namespace q3d::loaders::parsers {

// The default list of model parser classes (OBJ, MD2, MD5 animation, MD5
// mesh) and its registration with the single-file loader.
class Parsers : public rt::Object {
  QN_OBJECT(Parsers)
 public:
  static std::vector<ParserClass>& allBundled();
  static std::vector<ParserClass> get_ALL_BUNDLED() { return allBundled(); }
  static std::vector<ParserClass> set_ALL_BUNDLED(const std::vector<ParserClass>& value) { return allBundled() = value; }
  static void enableAllBundled();
};

}  // namespace q3d::loaders::parsers
