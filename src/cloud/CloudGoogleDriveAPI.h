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

// The provider for Google Drive (REST API version 2). The listing goes
// through the OAuth client, page after page; metadata, content and uploads
// are plain HTTP requests that carry the bearer token in their
// "Authorization" header, and only to the API host. The client id and
// secret and the two hosts are settings (CloudSettings); the hosts default
// to the service's own.
//
// Authorisation rests on the token file in apiStoragePath. When it holds a
// refresh token, every operation first asks the token-information endpoint
// whether the access token is still good, refreshes it when the service
// calls it invalid and rewrites the file; a refresh the service refuses
// deletes the file and starts a new authorisation, and the operation
// answers null.
class CloudGoogleDriveAPI : public BaseCloudAPI, public ICloudAPI {
  QN_OBJECT(CloudGoogleDriveAPI)
 public:
  static constexpr const char* ACCOUNTS_HOST = "https://accounts.google.com";
  static constexpr const char* API_HOST = "https://www.googleapis.com";
  static constexpr const char* FOLDER_TYPE = "application/vnd.google-apps.folder";
  // Items asked for per page of the listing.
  static constexpr int PAGE_SIZE = 1000;

  CloudGoogleDriveAPI();

  bool isKeyObtained() override;
  // Throws "Google Drive is not configured: ..." without a client id and
  // secret.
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

  // The client of the token file, its token checked and refreshed as told
  // above; null without a usable one.
  std::shared_ptr<oauth::Client> getAuthClient();
  // What the service knows of an access token (the JSON answer rule).
  rt::Dynamic getAccessTokenInfo(const std::string& accessToken);
  // An authorised request answered by the JSON rule; null without a client.
  rt::Dynamic requestJSON(const std::string& url, bool post, const std::optional<std::string>& data);

  std::string permission_scope;
  std::string tokeninfo_url;
  std::string apiStoragePath;
  std::string apiHost;

 private:
  // The last token check brought no answer at all (a dead or silent
  // service): the listing after it does not wait a second time.
  bool checkUnanswered_ = false;
  // The path segment of an item key, percent-encoded; null for a key that
  // could name anything but one item.
  static std::optional<std::string> keySegment(const std::string& key);
  // One request with the bearer token; the body of the answer or of the
  // failure is kept, the failure reported to onError.
  rt::Dynamic send(const std::shared_ptr<oauth::Client>& client, const std::string& url, const char* method,
                   const std::optional<std::string>& contentType, const std::optional<std::string>& body,
                   const TextCallback& onError);
};

}  // namespace cloud
