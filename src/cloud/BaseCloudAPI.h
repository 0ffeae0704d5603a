#pragma once

#include <memory>
#include <string>

#include "rt/Object.h"

namespace cloud {

class CloudItemNode;

// What every provider shares: the local paths and the redirect URL of the
// authorisation flow, read once at construction (nothing is created on
// disk), and the one operation all answer alike, isFolder.
class BaseCloudAPI : public rt::Object {
  QN_OBJECT(BaseCloudAPI)
 public:
  static constexpr const char* REDIRECT_URL = "http://localhost:2000/serverscript/oauth.lua";

  BaseCloudAPI();

  // A folder is a node that holds a map of children ("Null Object
  // Reference" for no node).
  bool isFolder(const std::shared_ptr<CloudItemNode>& node);

  std::string redirect_url;
  std::string documentPath;
  std::string storagePath;
  std::string serverScriptPath;
};

}  // namespace cloud
