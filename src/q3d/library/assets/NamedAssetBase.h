#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nme/events/EventDispatcher.h"

namespace q3d::library::assets {

// Base of every engine asset: a dispatcher with a name, a namespace, an id
// and a kind. It is also the handle through which the library, the loaders
// and the conflict strategies treat any asset: a concrete asset answers its
// kind (get_assetType, one of the Asset3DType strings) and releases what it
// holds (dispose).
//
// The name is never absent: the text "null" stands for a missing one. The
// namespace stays absent until resetAssetPath first runs, the id until
// somebody sets one. A rename dispatches "assetRename" with the previous
// name, but only while a listener for it is registered.
class NamedAssetBase : public nme::events::EventDispatcher {
  QN_OBJECT(NamedAssetBase)
 public:
  // Read at each use: assigning it changes the namespace of later resets that name none.
  static std::string DEFAULT_NAMESPACE;

  explicit NamedAssetBase(std::optional<std::string> name = std::nullopt);

  // The asset's kind; a class that is no concrete asset answers none ("").
  virtual std::string get_assetType() const { return std::string(); }
  virtual void dispose() {}

  const std::string& get_name() const { return _name; }
  // Returns its argument unchanged; a null name is stored as "null".
  std::optional<std::string> set_name(std::optional<std::string> name);
  const std::string& get_originalName() const { return _originalName; }
  const std::optional<std::string>& get_assetNamespace() const { return _namespace; }
  const std::optional<std::string>& get_id() const { return _id; }
  std::optional<std::string> set_id(std::optional<std::string> id) { return _id = std::move(id); }
  // [namespace, name] as they stood at the last change.
  const std::vector<std::optional<std::string>>& get_assetFullPath() const { return _full_path; }

  // The name matches exactly and the namespace, when one is given, too.
  bool assetPathEquals(const std::optional<std::string>& name, const std::optional<std::string>& ns) const;
  // Sets name and namespace (DEFAULT_NAMESPACE when none) without an event;
  // with `replace` the original name follows the new name.
  void resetAssetPath(const std::optional<std::string>& name, const std::optional<std::string>& ns = std::nullopt,
                      bool replace = true);

 protected:
  void updateFullPath() { _full_path = {_namespace, _name}; }

  std::string _originalName;
  std::optional<std::string> _namespace;
  std::string _name;
  std::optional<std::string> _id;
  std::vector<std::optional<std::string>> _full_path;
};

using NamedAssetBasePtr = std::shared_ptr<NamedAssetBase>;

}  // namespace q3d::library::assets
