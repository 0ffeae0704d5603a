#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cloud/BaseCloudAPI.h"
#include "cloud/ICloudAPI.h"

namespace oauth {
class Client;
}

namespace cloud {

// The provider for Dropbox (API version 2). Every call is a POST: RPC calls
// carry their JSON argument as the body (API host), content calls in the
// "Dropbox-API-Arg" header (content host). The client id and secret and the
// three hosts are settings (CloudSettings); the hosts default to the
// service's own. Authorisation rests on the token file in apiStoragePath.
class CloudDropboxAPI : public BaseCloudAPI, public ICloudAPI {
  QN_OBJECT(CloudDropboxAPI)
 public:
  static constexpr const char* API_HOST = "https://api.dropboxapi.com";
  static constexpr const char* CONTENT_HOST = "https://content.dropboxapi.com";
  static constexpr const char* WEB_HOST = "https://www.dropbox.com";
  static constexpr const char* PROVIDER_FOLDER = "/dropbox/api/";

  CloudDropboxAPI();

  bool isKeyObtained() override;
  // Starts the authorisation in the browser and returns once the local
  // server listens. Throws "Dropbox is not configured: ..." without a
  // client id and secret, and when the local server cannot start.
  void obtainKey() override;
  bool isFolder(const std::shared_ptr<CloudItemNode>& node) override { return BaseCloudAPI::isFolder(node); }
  std::shared_ptr<CloudItemNode> buildItemTree(const TextCallback& onWarning) override;
  std::optional<std::string> getFileDescription(const std::shared_ptr<CloudItemNode>& node) override;
  rt::Dynamic insertFile(const std::shared_ptr<CloudItemNode>& parent, const std::string& fileName,
                         const std::string& mimeType, const std::shared_ptr<rt::Bytes>& content,
                         const TextCallback& onError) override;
  rt::Dynamic updateFile(const std::string& key, const std::string& mimeType, const std::shared_ptr<rt::Bytes>& content,
                         const TextCallback& onError) override;
  std::shared_ptr<rt::Bytes> downloadFile(const std::string& key, const rt::Dynamic& range,
                                          const TextCallback& onError) override;
  rt::Dynamic getFileInfo(const std::string& key, const TextCallback& onError) override;
  std::optional<std::string> getItemKey(const rt::Dynamic& item) override;
  std::optional<std::string> getItemTitle(const rt::Dynamic& item) override;
  std::optional<std::string> getItemFileExtension(const rt::Dynamic& item) override;
  std::optional<std::string> getItemContentType(const rt::Dynamic& item) override;
  std::optional<std::int64_t> getItemSize(const rt::Dynamic& item) override;
  std::optional<std::string> getItemModifiedDate(const rt::Dynamic& item) override;
  std::optional<std::string> getJSONErrorDescription(const rt::Dynamic& json) override;

  // The client of the token file, null without one.
  std::shared_ptr<oauth::Client> getAuthClient();
  // An authorised request answered by the JSON rule; null without a token file.
  rt::Dynamic requestJSON(const std::string& url, bool post, const std::optional<std::string>& data);

  std::string apiStoragePath;
  std::string apiHost;
  std::string contentHost;

 private:
  // Whether the answer refuses the stored token as expired; the token is
  // dropped then and a new authorisation opened in the browser.
  bool refusedToken(const rt::Dynamic& answer);
  rt::Dynamic upload(const std::string& path, const char* mode, const std::shared_ptr<rt::Bytes>& content,
                     const TextCallback& onError);
};

}  // namespace cloud
