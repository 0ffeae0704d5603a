#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cloud/BaseCloudAPI.h"
#include "cloud/ICloudAPI.h"

namespace net {
class Http;
}
namespace oauth {
class Client;
}

namespace cloud {

// The provider for OneDrive (API v1.0), authorised by the Microsoft account
// service. Every request carries the bearer token in its "Authorization"
// header, never in a URL. The listing follows the service's continuation
// links; a download follows the service's redirect to the content, carrying
// the token there only when the redirect stays on the API's own origin.
// Item ids go into request paths percent-encoded; an id that could change
// the path ("/", "?", "#", "\", "." or "..") is refused before anything is
// sent.
//
// The client id and secret and the two hosts are settings (CloudSettings);
// the hosts default to the service's own. Authorisation rests on the token
// file in apiStoragePath, whose access token is checked with the service on
// every use when a refresh token is at hand: a token the service no longer
// accepts is refreshed and the file rewritten; a refresh the service
// refuses deletes the file and starts the authorisation again.
class CloudOneDriveAPI : public BaseCloudAPI, public ICloudAPI {
  QN_OBJECT(CloudOneDriveAPI)
 public:
  static constexpr const char* API_HOST = "https://api.onedrive.com";
  static constexpr const char* LOGIN_HOST = "https://login.live.com";
  static constexpr const char* PROVIDER_FOLDER = "/onedrive/api/";
  static constexpr const char* PERMISSION_SCOPE = "wl.signin wl.basic wl.offline_access wl.skydrive wl.skydrive_update";
  // Continuation links followed by one listing at most.
  static constexpr int MAX_PAGES = 10000;

  CloudOneDriveAPI();

  bool isKeyObtained() override;
  // Throws "OneDrive is not configured: ..." without a client id and secret.
  void obtainKey() override;
  bool isFolder(const std::shared_ptr<CloudItemNode>& node) override { return BaseCloudAPI::isFolder(node); }
  // Entries whose parent is not in the listing stay out of the tree; a
  // listing that stops before its end is reported through onWarning.
  std::shared_ptr<CloudItemNode> buildItemTree(const TextCallback& onWarning) override;
  // Throws "Null Object Reference" for a node without an item.
  std::optional<std::string> getFileDescription(const std::shared_ptr<CloudItemNode>& node) override;
  // Throws "Null Object Reference" for a parent without an item or for no
  // content, before anything is sent.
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

  // The client of the token file, checked and refreshed as above; null
  // without a file or after a failed refresh.
  std::shared_ptr<oauth::Client> getAuthClient();
  // An authorised request answered by the JSON rule; null without a client.
  rt::Dynamic requestJSON(const std::string& url, std::optional<bool> post, const rt::Dynamic& data);
  // The service's answer about the drive of the token's owner (the check
  // of a stored token).
  rt::Dynamic getUserAccessTokenInfo(const std::string& accessToken);

  std::string permission_scope;
  std::string apiStoragePath;
  std::string apiHost;

 private:
  // The authorisation again after a failed refresh; a flow that cannot
  // start is logged.
  void restartAuthorisation();
  // An item id as a path segment, or nothing when it could change the path.
  static std::optional<std::string> itemSegment(const std::string& key);
  std::string itemUrl(const std::string& segment) const;
  // One exchange of a request built here, answered by the JSON rule: the
  // body on success, the failure's body otherwise.
  static rt::Dynamic exchange(net::Http& http, bool post, const TextCallback& onError);
  // The last token check brought no answer at all (a dead or silent
  // service): the listing after it does not wait a second time.
  bool checkUnanswered_ = false;

};

}  // namespace cloud
