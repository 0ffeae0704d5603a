#pragma once

#include <string>

#include "nme/events/EventDispatcher.h"

namespace q3d::library::assets {

// Base of every engine asset: a dispatcher with a name, a namespace and a
// unique identifier. A missing name reads "null".
class NamedAssetBase : public nme::events::EventDispatcher {
  QN_OBJECT(NamedAssetBase)
 public:
  static constexpr const char* DEFAULT_NAMESPACE = "default";

  explicit NamedAssetBase(std::string name = "null");

  const std::string& get_name() const { return _name; }
  std::string set_name(const std::string& name);
  const std::string& get_originalName() const { return _originalName; }
  std::string get_assetNamespace() const { return _namespace; }
  const std::string& get_id() const { return _id; }
  std::string set_id(const std::string& id) { return _id = id; }

 protected:
  void updateFullPath() { _full_path = _namespace + "/" + _name; }

  std::string _originalName;
  std::string _namespace = DEFAULT_NAMESPACE;
  std::string _name;
  std::string _id;
  std::string _full_path;
};

}  // namespace q3d::library::assets
