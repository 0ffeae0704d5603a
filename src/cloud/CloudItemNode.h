#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace cloud {

// A node of a provider's remote tree. Folders (the root among them) hold a
// map from item key to child node, files none; `item` is the service's own
// record of the item, as it answered it (null at the root). Children are
// owned through the map; `parent` is a back link only.
class CloudItemNode : public rt::Object {
  QN_OBJECT(CloudItemNode)
 public:
  using Children = std::map<std::string, std::shared_ptr<CloudItemNode>>;

  CloudItemNode() = default;
  CloudItemNode(const std::shared_ptr<CloudItemNode>& parent, rt::Dynamic item, bool folder);

  // The parent of a node in a tree; null at the root.
  std::shared_ptr<CloudItemNode> get_parent() const { return parent.lock(); }
  // Adds the node under key (replacing one there) and makes this its parent.
  void addChild(const std::string& key, const std::shared_ptr<CloudItemNode>& node);

  std::weak_ptr<CloudItemNode> parent;
  std::optional<Children> child;
  rt::Dynamic item;
};

}  // namespace cloud
