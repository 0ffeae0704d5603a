#include "cloud/CloudGoogleDriveAPI.h"

#include <charconv>
#include <set>
#include <unordered_map>
#include <vector>

#include "cloud/CloudItemNode.h"
#include "cloud/CloudSettings.h"
#include "net/Http.h"
#include "nme/Lib.h"
#include "oauth/Client.h"
#include "oauth/OAuth2AccessToken.h"
#include "oauth/RefreshToken.h"
#include "oauth/SecureRandom.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/Error.h"
#include "rt/Json.h"
#include "rt/MainThread.h"
#include "rt/Record.h"
#include "rt/StringTools.h"
#include "rt/Trace.h"
#include "sys/FileSystem.h"

namespace cloud {

namespace {

constexpr const char* TOKEN_FILE = "token.txt";
constexpr const char* PROVIDER_FOLDER = "/googledrive/api/";
constexpr const char* OCTET_STREAM = "application/octet-stream";
constexpr std::size_t BOUNDARY_LENGTH = 38;

rt::Dynamic member(const rt::Dynamic& record, const char* name) {
  const rt::Record* r = record.asRecord();
  if (!r) return rt::Dynamic();
  const rt::Dynamic* v = r->find(name);
  return v ? *v : rt::Dynamic();
}

// The text form of a value of an answer: text as it is, numbers in decimal,
// truth values as "true" or "false", a list as "[" its elements "]".
std::string textForm(const rt::Dynamic& v) {
  if (v.isNull()) return "null";
  if (v.isString()) return v.asString();
  if (v.isBool()) return v.asBool() ? "true" : "false";
  if (v.isInt()) return std::to_string(v.asInt());
  if (v.isFloat()) {
    double d = v.asFloat();
    if (d == static_cast<double>(static_cast<std::int64_t>(d)) && d > -9.2e18 && d < 9.2e18)
      return std::to_string(static_cast<std::int64_t>(d));
    return v.toString();
  }
  if (const rt::Array* a = v.asArray()) {
    std::string out = "[";
    for (std::size_t i = 0; i < a->items.size(); ++i) out += (i ? "," : "") + textForm(a->items[i]);
    return out + "]";
  }
  return v.toString();
}

std::optional<std::string> textOf(const rt::Dynamic& v) {
  if (v.isNull()) return std::nullopt;
  return textForm(v);
}

bool truthy(const rt::Dynamic& v) {
  if (v.isBool()) return v.asBool();
  if (v.isNumber()) return v.isInt() ? v.asInt() != 0 : v.asFloat() != 0;
  return false;
}

std::optional<std::int64_t> int64Of(const rt::Dynamic& v) {
  if (v.isInt()) return v.asInt();
  if (v.isFloat()) return static_cast<std::int64_t>(v.asFloat());
  if (!v.isString()) return std::nullopt;
  std::string t = rt::StringTools::trim(v.asString());
  std::size_t start = !t.empty() && t[0] == '+' ? 1 : 0;
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(t.data() + start, t.data() + t.size(), n);
  if (ec != std::errc() || end == t.data() + start) return std::nullopt;
  return n;
}

// An item's first parent reference; `listed` tells whether it has a list
// of parents at all.
rt::Dynamic firstParent(const rt::Dynamic& item, bool& listed) {
  const rt::Array* parents = member(item, "parents").asArray();
  listed = parents != nullptr;
  return parents && !parents->items.empty() ? parents->items.front() : rt::Dynamic();
}

// The boundary of a multipart upload: digits from the kernel's generator
// after enough hyphens to make 38 characters, drawn again while the parts
// hold it.
std::string makeBoundary(const std::string& meta, const std::vector<std::uint8_t>& data) {
  for (;;) {
    std::vector<std::uint8_t> r = oauth::SecureRandom::bytes(8);
    std::string digits;
    for (int i = 0; i < 4; ++i) digits += std::to_string(((r[2 * i] << 8) | r[2 * i + 1]) % 1000);
    std::string b = std::string(BOUNDARY_LENGTH - digits.size(), '-') + digits;
    auto inData = std::search(data.begin(), data.end(), b.begin(), b.end()) != data.end();
    if (meta.find(b) == std::string::npos && !inData) return b;
  }
}

}  // namespace

CloudGoogleDriveAPI::CloudGoogleDriveAPI() {
  CloudSettings settings(storagePath);
  readCredentials(settings, "googledrive");
  std::string accounts = settings.get("googledrive.accounts_host", ACCOUNTS_HOST);
  apiHost = settings.get("googledrive.api_host", API_HOST);
  token_uri = accounts + "/o/oauth2/token";
  auth_uri = accounts + "/o/oauth2/auth";
  // The scope names the service's permission; it is no address, so it stays
  // the service's own wherever the requests go.
  permission_scope = std::string(API_HOST) + "/auth/drive";
  tokeninfo_url = apiHost + "/oauth2/v2/tokeninfo";
  apiStoragePath = storagePath + PROVIDER_FOLDER;
}

bool CloudGoogleDriveAPI::isKeyObtained() { return sys::FileSystem::exists(apiStoragePath + TOKEN_FILE); }

void CloudGoogleDriveAPI::obtainKey() {
  AuthTemplate t = signInTemplate("Google Drive", PROVIDER_FOLDER);
  t.scope = permission_scope;
  t.extraParams = {{"access_type", "offline"}};
  startAuthorisation(t);
}

rt::Dynamic CloudGoogleDriveAPI::getAccessTokenInfo(const std::string& accessToken) {
  // The token travels in the body, never in a URL that logs and proxies
  // keep.
  net::Http http(tokeninfo_url);
  http.requestDeadline = BaseCloudAPI::API_DEADLINE;
  http.cnxTimeout = callTimeout;
  http.setParameter("access_token", accessToken);
  std::optional<std::string> answer;
  bool failed = false;
  http.onData = [&answer](const std::string& body) { answer = body; };
  http.onError = [&](const std::string&) {
    failed = true;
    answer = http.responseData;
  };
  http.request(true);
  checkUnanswered_ = failed && (!answer || answer->empty());
  try {
    return oauth::Client::parseAnswer(answer);
  } catch (const std::exception& e) {
    // An answer cut short checks nothing: the token is used as it is.
    QN_TRACE(rt::Dynamic(std::string("Google Drive token check: ") + e.what()));
    return rt::Dynamic();
  }
}

std::shared_ptr<oauth::Client> CloudGoogleDriveAPI::getAuthClient() {
  checkUnanswered_ = false;
  std::optional<TokenFile> file = readTokenFile(apiStoragePath);
  if (!file) return nullptr;
  authorisationWorks();
  std::shared_ptr<oauth::Client> client =
      clientFromTokenFile(apiStoragePath, client_id.value_or(""), client_secret.value_or(""));
  if (!client) return nullptr;
  if (!file->refreshToken) {
    client->refreshToken.reset();
    return client;
  }
  client->refreshToken = std::make_shared<oauth::RefreshToken>(*file->refreshToken);
  rt::Dynamic info = getAccessTokenInfo(file->accessToken);
  rt::Dynamic description = member(info, "error_description");
  if (description.isNull() || textForm(description) != "Invalid Value") return client;

  try {
    client->refreshAccessToken(token_uri, true);
  } catch (const std::exception& e) {
    QN_TRACE(rt::Dynamic(std::string("Google Drive refresh failed: ") + e.what()));
    authorisationDropped("Google Drive");
    try {
      deleteTokenFile(apiStoragePath);
    } catch (const std::exception& d) {
      QN_TRACE(rt::Dynamic(std::string("Can't delete key: ") + d.what()));
      return nullptr;
    }
    // The authorisation opens the browser and a server: the main thread's
    // business, whichever thread met the refusal.
    if (rt::isMainThread()) {
      try {
        obtainKey();
      } catch (const std::exception& k) {
        QN_TRACE(rt::Dynamic(std::string(k.what())));
      }
    } else {
      std::weak_ptr<rt::Object> self = weak_from_this();
      nme::Lib::postUICallback([self] {
        auto api = std::dynamic_pointer_cast<CloudGoogleDriveAPI>(self.lock());
        if (!api) api = std::make_shared<CloudGoogleDriveAPI>();
        try {
          api->obtainKey();
        } catch (const std::exception& k) {
          QN_TRACE(rt::Dynamic(std::string(k.what())));
        }
      });
    }
    return nullptr;
  }
  TokenFile renewed;
  auto token = std::dynamic_pointer_cast<oauth::OAuth2AccessToken>(client->accessToken);
  renewed.accessToken = token && token->token ? *token->token : std::string();
  renewed.expires = token ? token->expires : 0;
  if (client->refreshToken && client->refreshToken->token) renewed.refreshToken = *client->refreshToken->token;
  writeTokenFile(apiStoragePath, renewed);
  return client;
}

rt::Dynamic CloudGoogleDriveAPI::requestJSON(const std::string& url, bool post, const std::optional<std::string>& data) {
  std::shared_ptr<oauth::Client> client = getAuthClient();
  if (!client) return rt::Dynamic();
  return oauth::Client::parseAnswer(client->request(url, post, data ? rt::Dynamic(*data) : rt::Dynamic()));
}

std::optional<std::string> CloudGoogleDriveAPI::keySegment(const std::string& key) {
  if (key.empty() || key == "." || key == ".." || key.find_first_of("/?#\\%") != std::string::npos) return std::nullopt;
  for (unsigned char c : key)
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  return rt::StringTools::urlEncode(key);
}

rt::Dynamic CloudGoogleDriveAPI::send(const std::shared_ptr<oauth::Client>& client, const std::string& url,
                                      const char* method, const std::optional<std::string>& contentType,
                                      const std::optional<std::string>& body, const TextCallback& onError) {
  net::Http http(url, method ? std::optional<std::string>(method) : std::nullopt);
  http.setHeader("Authorization", "Bearer " + (client->accessToken ? client->accessToken->token.value_or("") : ""));
  if (contentType) http.setHeader("Content-Type", *contentType);
  if (body) http.setPostBytes(*body);
  http.requestDeadline = BaseCloudAPI::transferDeadline(body ? static_cast<std::int64_t>(body->size()) : 0);
  http.cnxTimeout = callTimeout;
  std::optional<std::string> answer;
  http.onData = [&answer](const std::string& text) { answer = text; };
  http.onError = [&](const std::string& message) {
    answer = http.responseData;
    if (onError) onError(message);
  };
  http.request(body.has_value());
  return oauth::Client::parseAnswer(answer);
}

std::shared_ptr<CloudItemNode> CloudGoogleDriveAPI::buildItemTree(const TextCallback& onWarning) {
  auto root = std::make_shared<CloudItemNode>(nullptr, rt::Dynamic(), true);
  std::shared_ptr<oauth::Client> client = getAuthClient();
  if (!client) {
    sayIfAuthorisationDropped(onWarning);
    return root;
  }
  if (checkUnanswered_) {
    if (onWarning) onWarning("The Google Drive listing failed: " + noAnswer());
    return root;
  }

  // Every page of the listing: a Drive holds more than one page often
  // enough, and what is left out would look absent to the project.
  const std::string first = apiHost + "/drive/v2/files?maxResults=" + std::to_string(PAGE_SIZE) + "&q=trashed%3dfalse";
  std::vector<rt::Dynamic> items;
  std::set<std::string> seenTokens;
  std::string url = first;
  for (;;) {
    std::optional<std::string> failure;
    rt::Dynamic answer = requestPage(client, url, false, rt::Dynamic(), failure);
    const rt::Array* page = member(answer, "items").asArray();
    // A page that fails is said, so that a failing service (or none at
    // all) does not pass for an empty Drive, nor a listing cut short for
    // the whole.
    if (!page) {
      std::string why = failure ? *failure : getJSONErrorDescription(answer).value_or("the service sent no items");
      if (onWarning)
        onWarning(items.empty() && url == first
                      ? "The Google Drive listing failed: " + why
                      : "The cloud listing is incomplete (" + std::to_string(items.size()) + " items read): " + why);
      break;
    }
    items.insert(items.end(), page->items.begin(), page->items.end());
    std::optional<std::string> next = textOf(member(answer, "nextPageToken"));
    if (!next || next->empty()) break;
    if (!seenTokens.insert(*next).second) {
      if (onWarning)
        onWarning("The cloud listing is incomplete (" + std::to_string(items.size()) +
                  " items read): the service repeated a page");
      break;
    }
    url = first + "&pageToken=" + rt::StringTools::urlEncode(*next);
  }

  // Folders and files by the id of their first parent; those at the top
  // go under the root at once.
  std::unordered_map<std::string, std::vector<rt::Dynamic>> foldersUnder, filesUnder;
  for (const rt::Dynamic& item : items) {
    if (item.isNull() || truthy(member(item, "explicitlyTrashed"))) continue;
    bool folder = textOf(member(item, "mimeType")) == std::string(FOLDER_TYPE);
    if (!folder && !getItemSize(item)) continue;
    bool listed = false;
    rt::Dynamic parent = firstParent(item, listed);
    bool top = folder ? (!listed || parent.isNull() || truthy(member(parent, "isRoot")))
                      : (listed && (member(item, "parents").asArray()->items.empty() || truthy(member(parent, "isRoot"))));
    if (top) {
      root->addChild(getItemKey(item).value_or("null"), std::make_shared<CloudItemNode>(root, item, folder));
      continue;
    }
    // Files without a list of parents belong to nobody's folder: left out.
    if (!listed || parent.isNull()) continue;
    std::optional<std::string> parentId = textOf(member(parent, "id"));
    if (!parentId) continue;
    (folder ? foldersUnder : filesUnder)[*parentId].push_back(item);
  }

  // Depth first from the top folders; each folder is linked once, so ids
  // that repeat or loop cannot recurse for ever.
  std::set<std::string> linked;
  std::function<void(const std::shared_ptr<CloudItemNode>&)> link = [&](const std::shared_ptr<CloudItemNode>& node) {
    std::string id = getItemKey(node->item).value_or("null");
    if (!linked.insert(id).second) return;
    if (auto it = foldersUnder.find(id); it != foldersUnder.end()) {
      for (const rt::Dynamic& item : it->second) {
        auto sub = std::make_shared<CloudItemNode>(node, item, true);
        node->addChild(getItemKey(item).value_or("null"), sub);
        link(sub);
      }
    }
    if (auto it = filesUnder.find(id); it != filesUnder.end())
      for (const rt::Dynamic& item : it->second)
        node->addChild(getItemKey(item).value_or("null"), std::make_shared<CloudItemNode>(node, item, false));
  };
  std::vector<std::shared_ptr<CloudItemNode>> tops;
  for (const auto& [key, node] : *root->child)
    if (node->child) tops.push_back(node);
  for (const auto& node : tops) link(node);
  return root;
}

std::optional<std::string> CloudGoogleDriveAPI::getFileDescription(const std::shared_ptr<CloudItemNode>& node) {
  if (!node) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  const rt::Dynamic& item = node->item;
  // The values are the service's (names chosen by whoever shared a file):
  // text, never markup.
  static const std::pair<const char*, const char*> lines[] = {
      {"Title", "title"},
      {"Original file name", "originalFilename"},
      {"File extension", "fileExtension"},
      {"Mime type", "mimeType"},
      {"File size", "fileSize"},
      {"Editable", "editable"},
      {"Created date", "createdDate"},
      {"Last modifying user name", "lastModifyingUserName"},
      {"Modified date", "modifiedDate"},
      {"Owner names", "ownerNames"},
  };
  std::string out;
  for (const auto& [label, name] : lines) {
    if (!out.empty()) out += "<br/>";
    out += std::string("<b>") + label + ":</b> " + rt::StringTools::htmlEscape(textForm(member(item, name)));
  }
  return out;
}

rt::Dynamic CloudGoogleDriveAPI::insertFile(const std::shared_ptr<CloudItemNode>& parent, const std::string& fileName,
                                            const std::string& mimeType, const std::shared_ptr<rt::Bytes>& content,
                                            const TextCallback& onError) {
  std::shared_ptr<oauth::Client> client = getAuthClient();
  if (!client) {
    sayIfAuthorisationDropped(onError);
    return rt::Dynamic();
  }
  auto parents = std::make_shared<rt::Array>();
  if (parent && !parent->item.isNull()) parents->push(parent->item);
  std::string meta = rt::Json::stringify(
      rt::makeRecord({{"parents", rt::Dynamic::fromObject(parents)}, {"title", rt::Dynamic(fileName)}}));
  static const std::vector<std::uint8_t> none;
  const std::vector<std::uint8_t>& data = content ? content->data : none;
  std::string boundary = makeBoundary(meta, data);
  std::string body = "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" + meta + "\r\n\r\n--" +
                     boundary + "\r\nContent-Type: " + (mimeType.empty() ? OCTET_STREAM : mimeType) + "\r\n\r\n";
  body.append(data.begin(), data.end());
  body += "\r\n--" + boundary + "--";
  return send(client, apiHost + "/upload/drive/v2/files?uploadType=multipart", nullptr,
              "multipart/related; boundary=" + boundary, body, onError);
}

namespace {

rt::Dynamic refusedKey(const std::string& key, const ICloudAPI::TextCallback& onError) {
  std::string message = "Invalid cloud item key: " + key;
  if (onError) onError(message);
  return rt::makeRecord({{"error", rt::makeRecord({{"code", rt::Dynamic(400)}, {"message", rt::Dynamic(message)}})}});
}

}  // namespace

rt::Dynamic CloudGoogleDriveAPI::updateFile(const std::string& key, const std::string& mimeType,
                                            const std::shared_ptr<rt::Bytes>& content, const TextCallback& onError) {
  std::shared_ptr<oauth::Client> client = getAuthClient();
  if (!client) {
    sayIfAuthorisationDropped(onError);
    return rt::Dynamic();
  }
  std::optional<std::string> segment = keySegment(key);
  if (!segment) return refusedKey(key, onError);
  std::string body = content ? std::string(content->data.begin(), content->data.end()) : std::string();
  return send(client, apiHost + "/upload/drive/v2/files/" + *segment + "?uploadType=media", "PUT",
              mimeType.empty() ? OCTET_STREAM : mimeType, body, onError);
}

std::shared_ptr<rt::Bytes> CloudGoogleDriveAPI::downloadFile(const std::string& key, const rt::Dynamic& range,
                                                             const TextCallback& onError) {
  std::shared_ptr<oauth::Client> client = getAuthClient();
  if (!client) {
    sayIfAuthorisationDropped(onError);
    return nullptr;
  }
  std::optional<std::string> segment = keySegment(key);
  if (!segment) {
    refusedKey(key, onError);
    return nullptr;
  }
  net::Http http(apiHost + "/drive/v2/files/" + *segment + "?alt=media");
  http.requestDeadline = rangeDeadline(range);
  http.cnxTimeout = callTimeout;
  http.setHeader("Authorization", "Bearer " + (client->accessToken ? client->accessToken->token.value_or("") : ""));
  if (!range.isNull()) {
    std::optional<std::int64_t> from = int64Of(range.get("from")), to = int64Of(range.get("to"));
    if (!from || !to || *from < 0 || *to < *from) {
      if (onError) onError("Invalid byte range");
      return nullptr;
    }
    http.setHeader("Range", "bytes=" + std::to_string(*from) + "-" + std::to_string(*to));
  }
  std::shared_ptr<rt::Bytes> bytes;
  int status = 0;
  http.onStatus = [&status](int code) { status = code; };
  http.onBytesData = [&bytes](const std::string& body) {
    bytes = std::make_shared<rt::Bytes>(std::vector<std::uint8_t>(body.begin(), body.end()));
  };
  http.onError = [&](const std::string& message) {
    bytes = nullptr;
    if (onError) onError(message);
  };
  http.request(false);
  // A redirect is not followed (the token would go with it), and its body
  // is no file content.
  if (bytes && status >= 300 && status < 400) {
    bytes = nullptr;
    if (onError) onError("Http Error #" + std::to_string(status));
  }
  return bytes;
}

rt::Dynamic CloudGoogleDriveAPI::getFileInfo(const std::string& key, const TextCallback& onError) {
  std::shared_ptr<oauth::Client> client = getAuthClient();
  if (!client) {
    sayIfAuthorisationDropped(onError);
    return rt::Dynamic();
  }
  std::optional<std::string> segment = keySegment(key);
  if (!segment) return refusedKey(key, onError);
  return send(client, apiHost + "/drive/v2/files/" + *segment, nullptr, std::nullopt, std::nullopt, onError);
}

std::optional<std::string> CloudGoogleDriveAPI::getItemKey(const rt::Dynamic& item) { return textOf(member(item, "id")); }

std::optional<std::string> CloudGoogleDriveAPI::getItemTitle(const rt::Dynamic& item) {
  return textOf(member(item, "title"));
}

std::optional<std::string> CloudGoogleDriveAPI::getItemFileExtension(const rt::Dynamic& item) {
  return textOf(member(item, "fileExtension"));
}

std::optional<std::string> CloudGoogleDriveAPI::getItemContentType(const rt::Dynamic& item) {
  return textOf(member(item, "mimeType"));
}

std::optional<std::int64_t> CloudGoogleDriveAPI::getItemSize(const rt::Dynamic& item) {
  return int64Of(member(item, "fileSize"));
}

std::optional<std::string> CloudGoogleDriveAPI::getItemModifiedDate(const rt::Dynamic& item) {
  return textOf(member(item, "modifiedDate"));
}

std::optional<std::string> CloudGoogleDriveAPI::getJSONErrorDescription(const rt::Dynamic& json) {
  rt::Dynamic error = member(json, "error");
  if (error.isNull()) return std::nullopt;
  return "Code: " + textForm(member(error, "code")) + "\nMessage: " + textForm(member(error, "message"));
}

QN_REGISTER_CLASS(CloudGoogleDriveAPI, "cloud.CloudGoogleDriveAPI", BaseCloudAPI) {
  c.ctor<>();
  c.field("client_id", &CloudGoogleDriveAPI::client_id);
  c.field("token_uri", &CloudGoogleDriveAPI::token_uri);
  c.field("auth_uri", &CloudGoogleDriveAPI::auth_uri);
  c.field("permission_scope", &CloudGoogleDriveAPI::permission_scope);
  c.field("tokeninfo_url", &CloudGoogleDriveAPI::tokeninfo_url);
  c.field("apiStoragePath", &CloudGoogleDriveAPI::apiStoragePath);
  c.methodFn("getAuthClient", 0, [](rt::Object* o, rt::DynamicArgs) {
    return rt::Conv<std::shared_ptr<oauth::Client>>::to(BaseCloudAPI::withoutSecret(static_cast<CloudGoogleDriveAPI*>(o)->getAuthClient()));
  });
  c.method("getAccessTokenInfo", &CloudGoogleDriveAPI::getAccessTokenInfo);
  c.method("requestJSON", &CloudGoogleDriveAPI::requestJSON);
}

}  // namespace cloud
