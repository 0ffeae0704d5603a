#include "cloud/CloudItemNode.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace cloud {

CloudItemNode::CloudItemNode(const std::shared_ptr<CloudItemNode>& parent, rt::Dynamic item, bool folder)
    : parent(parent), item(std::move(item)) {
  if (folder) child.emplace();
}

void CloudItemNode::addChild(const std::string& key, const std::shared_ptr<CloudItemNode>& node) {
  if (!node) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  if (!child) child.emplace();
  node->parent = std::static_pointer_cast<CloudItemNode>(shared_from_this());
  (*child)[key] = node;
}

QN_REGISTER_CLASS(CloudItemNode, "cloud.CloudItemNode", rt::Object) {
  c.ctor<>();
  c.prop("parent", &CloudItemNode::get_parent);
  c.prop("child", [](CloudItemNode* n) { return n->child; });
  c.field("item", &CloudItemNode::item);
  c.method("addChild", &CloudItemNode::addChild);
}

}  // namespace cloud
