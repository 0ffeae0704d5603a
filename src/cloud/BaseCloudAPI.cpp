#include "cloud/BaseCloudAPI.h"

#include "cloud/CloudItemNode.h"
#include "nme/filesystem/File.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace cloud {

BaseCloudAPI::BaseCloudAPI()
    : redirect_url(REDIRECT_URL),
      documentPath(nme::filesystem::File::get_documentsDirectory()->get_nativePath()),
      storagePath(nme::filesystem::File::get_applicationStorageDirectory()->get_nativePath()),
      serverScriptPath(documentPath + "/lua/serverscript/") {}

bool BaseCloudAPI::isFolder(const std::shared_ptr<CloudItemNode>& node) {
  if (!node) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  return node->child.has_value();
}

QN_REGISTER_CLASS(BaseCloudAPI, "cloud.BaseCloudAPI", rt::Object) {
  c.ctor<>();
  c.field("redirect_url", &BaseCloudAPI::redirect_url);
  c.field("documentPath", &BaseCloudAPI::documentPath);
  c.field("storagePath", &BaseCloudAPI::storagePath);
  c.field("serverScriptPath", &BaseCloudAPI::serverScriptPath);
  c.method("isFolder", &BaseCloudAPI::isFolder);
}

}  // namespace cloud
