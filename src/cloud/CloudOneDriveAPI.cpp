#include "cloud/CloudOneDriveAPI.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <vector>

#include "cloud/CloudItemNode.h"
#include "cloud/CloudSettings.h"
#include "net/Http.h"
#include "nme/ui/Multitouch.h"
#include "oauth/Client.h"
#include "oauth/OAuth2AccessToken.h"
#include "oauth/RefreshToken.h"
#include "oauth/SecureRandom.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/Error.h"
#include "rt/Json.h"
#include "rt/Record.h"
#include "rt/StringTools.h"
#include "rt/Trace.h"
#include "sys/FileSystem.h"

namespace cloud {

namespace {

constexpr const char* OCTET_STREAM = "application/octet-stream";
constexpr const char* INVALID_ID = "Invalid item id";

rt::Dynamic member(const rt::Dynamic& record, const char* name) {
  const rt::Record* r = record.asRecord();
  if (!r) return rt::Dynamic();
  const rt::Dynamic* v = r->find(name);
  return v ? *v : rt::Dynamic();
}

bool has(const rt::Dynamic& record, const char* name) { return !member(record, name).isNull(); }

// A member's value as text: text as it is, numbers in decimal, truth
// values as words, records and arrays as JSON; null for none.
std::optional<std::string> textOf(const rt::Dynamic& v) {
  if (v.isNull()) return std::nullopt;
  if (v.isString()) return v.asString();
  if (v.isRecord() || v.isArray()) return rt::Json::stringify(v);
  return v.toString();
}

std::string shown(const std::optional<std::string>& v) { return v ? *v : "null"; }

std::string parentIdOf(const rt::Dynamic& item) {
  return textOf(member(member(item, "parentReference"), "id")).value_or("");
}

// "scheme://host:port" of a URL, lower case, with the scheme's default port
// written out; empty for what is not an http or https URL.
std::string originOf(const std::string& url) {
  std::size_t colon = url.find("://");
  if (colon == std::string::npos) return "";
  std::string scheme = rt::StringTools::toLowerCase(url.substr(0, colon));
  if (scheme != "http" && scheme != "https") return "";
  std::size_t start = colon + 3;
  std::size_t end = url.find_first_of("/?#", start);
  std::string authority = rt::StringTools::toLowerCase(url.substr(start, end == std::string::npos ? std::string::npos : end - start));
  if (authority.find('@') != std::string::npos) return "";
  std::size_t portAt = authority.rfind(':');
  bool bracketed = !authority.empty() && authority.back() == ']';
  if (portAt == std::string::npos || bracketed) authority += scheme == "https" ? ":443" : ":80";
  return scheme + "://" + authority;
}

bool sameOrigin(const std::string& a, const std::string& b) {
  std::string oa = originOf(a);
  return !oa.empty() && oa == originOf(b);
}

// A multipart boundary that occurs nowhere in the parts it separates.
std::string boundaryFor(const std::string& metadata, const std::vector<std::uint8_t>& content) {
  for (;;) {
    std::string b = "qn" + oauth::SecureRandom::text(30, "0123456789abcdefghijklmnopqrstuvwxyz");
    auto hit = std::search(content.begin(), content.end(), b.begin(), b.end());
    if (hit == content.end() && metadata.find(b) == std::string::npos) return b;
  }
}

std::string typeOrDefault(const std::string& mimeType) { return mimeType.empty() ? OCTET_STREAM : mimeType; }

}  // namespace

CloudOneDriveAPI::CloudOneDriveAPI() {
  CloudSettings settings(storagePath);
  readCredentials(settings, "onedrive");
  permission_scope = PERMISSION_SCOPE;
  std::string login = settings.get("onedrive.login_host", LOGIN_HOST);
  auth_uri = login + "/oauth20_authorize.srf";
  token_uri = login + "/oauth20_token.srf";
  apiHost = settings.get("onedrive.api_host", API_HOST);
  apiStoragePath = storagePath + PROVIDER_FOLDER;
}

bool CloudOneDriveAPI::isKeyObtained() { return sys::FileSystem::exists(apiStoragePath + TOKEN_FILE); }

void CloudOneDriveAPI::obtainKey() {
  AuthTemplate t = signInTemplate("OneDrive", PROVIDER_FOLDER);
  t.scope = permission_scope;
  t.extraParams.emplace_back("response_type", "code");
  if (nme::ui::Multitouch::get_supportsTouchEvents()) t.extraParams.emplace_back("display", "touch");
  startAuthorisation(t);
}

void CloudOneDriveAPI::restartAuthorisation() {
  // The flow may start on any thread: the browser is opened on the main one.
  try {
    obtainKey();
  } catch (const std::exception& e) {
    QN_TRACE(rt::Dynamic(std::string(e.what())));
  }
}

std::shared_ptr<oauth::Client> CloudOneDriveAPI::getAuthClient() {
  checkUnanswered_ = false;
  std::optional<TokenFile> file = readTokenFile(apiStoragePath);
  if (!file) return nullptr;
  authorisationWorks();
  std::shared_ptr<oauth::Client> client =
      clientFromTokenFile(apiStoragePath, client_id.value_or(""), client_secret.value_or(""));
  if (!client) return nullptr;
  client->customContentType.reset();
  if (!file->refreshToken) return client;
  client->refreshToken = std::make_shared<oauth::RefreshToken>(*file->refreshToken);

  rt::Dynamic error = member(getUserAccessTokenInfo(file->accessToken), "error");
  if (error.isNull() || textOf(member(error, "code")) != "unauthenticated") return client;
  // Without the application's credentials no refresh can succeed, and the
  // stored refresh token is kept for when they are back.
  if (!isConfigured()) return client;

  try {
    client->refreshAccessToken(token_uri, true);
  } catch (const std::exception& e) {
    QN_TRACE(rt::Dynamic(std::string(e.what())));
    authorisationDropped("OneDrive");
    try {
      deleteTokenFile(apiStoragePath);
    } catch (const std::exception& d) {
      QN_TRACE(rt::Dynamic("Can't delete key: " + std::string(d.what())));
      return nullptr;
    }
    restartAuthorisation();
    return nullptr;
  }
  TokenFile fresh;
  auto token = std::dynamic_pointer_cast<oauth::OAuth2AccessToken>(client->accessToken);
  fresh.accessToken = token ? token->token.value_or("") : std::string();
  fresh.expires = token ? token->expires : 0;
  if (client->refreshToken && client->refreshToken->token) fresh.refreshToken = *client->refreshToken->token;
  writeTokenFile(apiStoragePath, fresh);
  return client;
}

rt::Dynamic CloudOneDriveAPI::requestJSON(const std::string& url, std::optional<bool> post, const rt::Dynamic& data) {
  std::shared_ptr<oauth::Client> client = getAuthClient();
  if (!client) return rt::Dynamic();
  return oauth::Client::parseAnswer(client->request(url, post, data));
}

rt::Dynamic CloudOneDriveAPI::exchange(net::Http& http, bool post, const TextCallback& onError) {
  std::optional<std::string> answer;
  http.onData = [&answer](const std::string& body) { answer = body; };
  http.onError = [&](const std::string& message) {
    answer = http.responseData;
    if (onError) onError(message);
  };
  http.request(post);
  return oauth::Client::parseAnswer(answer);
}

rt::Dynamic CloudOneDriveAPI::getUserAccessTokenInfo(const std::string& accessToken) {
  net::Http http(apiHost + "/v1.0/drives/me");
  http.requestDeadline = API_DEADLINE;
  http.cnxTimeout = callTimeout;
  http.setHeader("Authorization", "Bearer " + accessToken);
  bool failed = false;
  rt::Dynamic answer;
  try {
    answer = exchange(http, false, [&failed](const std::string&) { failed = true; });
  } catch (const std::exception& e) {
    // An answer cut short checks nothing: the token is left as it is.
    QN_TRACE(rt::Dynamic(std::string("OneDrive token check: ") + e.what()));
    return rt::Dynamic();
  }
  checkUnanswered_ = failed && (!http.responseData || http.responseData->empty());
  return answer;
}

std::optional<std::string> CloudOneDriveAPI::itemSegment(const std::string& key) {
  if (key.empty() || key == "." || key == ".." || key.find_first_of("/?#\\") != std::string::npos) return std::nullopt;
  for (unsigned char c : key)
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  return rt::StringTools::urlEncode(key);
}

std::string CloudOneDriveAPI::itemUrl(const std::string& segment) const {
  return apiHost + "/v1.0/drive/items/" + segment;
}

// ---------------------------------------------------------------------------
// The tree

std::shared_ptr<CloudItemNode> CloudOneDriveAPI::buildItemTree(const TextCallback& onWarning) {
  auto root = std::make_shared<CloudItemNode>(nullptr, rt::Dynamic(), true);
  std::shared_ptr<oauth::Client> client = getAuthClient();
  if (!client) {
    sayIfAuthorisationDropped(onWarning);
    return root;
  }
  if (checkUnanswered_) {
    if (onWarning) onWarning("The OneDrive listing failed: " + noAnswer());
    return root;
  }

  // Every page first: an item listed twice (it changed while the listing
  // ran) counts as its last listing says.
  std::vector<rt::Dynamic> entries;
  std::string url = apiHost + "/v1.0/drive/root/view.delta";
  for (int page = 0;; ++page) {
    std::optional<std::string> failure;
    rt::Dynamic answer = requestPage(client, url, false, rt::Dynamic(), failure);
    const rt::Array* value = member(answer, "value").asArray();
    // A page that fails is said, the first as well: a failing service (or
    // none at all) must not pass for an empty cloud.
    if (!value) {
      std::string why = failure ? *failure : getJSONErrorDescription(answer).value_or(noAnswer());
      if (onWarning)
        onWarning(page == 0 ? "The OneDrive listing failed: " + why
                            : "The OneDrive listing stopped before its end: " + why + "\nSome files may be missing.");
      break;
    }
    entries.insert(entries.end(), value->items.begin(), value->items.end());
    std::optional<std::string> next = textOf(member(answer, "@odata.nextLink"));
    if (!next || next->empty()) break;
    // The bearer token goes to the API's own origin only.
    if (!sameOrigin(*next, apiHost) || page + 1 >= MAX_PAGES || *next == url) {
      if (onWarning) onWarning("The OneDrive listing could not be followed to its end.\nSome files may be missing.");
      break;
    }
    url = *next;
  }

  rt::Dynamic rootEntry;
  std::map<std::string, rt::Dynamic> latest;  // by id
  std::vector<std::string> order;             // ids in listing order
  for (const rt::Dynamic& entry : entries) {
    if (!entry.isRecord()) continue;
    if (has(entry, "root")) {
      rootEntry = entry;
      continue;
    }
    if (!has(entry, "folder") && !has(entry, "file")) continue;
    std::optional<std::string> id = textOf(member(entry, "id"));
    if (!id) continue;
    if (!latest.count(*id)) order.push_back(*id);
    latest[*id] = entry;
  }
  if (rootEntry.isNull()) return root;
  root->item = rootEntry;

  std::map<std::string, std::vector<rt::Dynamic>> byParent;
  for (const std::string& id : order) {
    const rt::Dynamic& entry = latest[id];
    std::string parent = parentIdOf(entry);
    if (!parent.empty()) byParent[parent].push_back(entry);
  }
  // From the root down; every id is placed once, so a loop of parents that
  // never reaches the root stays out.
  std::deque<std::shared_ptr<CloudItemNode>> pending{root};
  while (!pending.empty()) {
    std::shared_ptr<CloudItemNode> node = pending.front();
    pending.pop_front();
    auto children = byParent.find(textOf(member(node->item, "id")).value_or(""));
    if (children == byParent.end()) continue;
    std::vector<rt::Dynamic> list = std::move(children->second);
    byParent.erase(children);
    for (const rt::Dynamic& entry : list) {
      bool folder = has(entry, "folder");
      auto child = std::make_shared<CloudItemNode>(node, entry, folder);
      node->addChild(*textOf(member(entry, "id")), child);
      if (folder) pending.push_back(child);
    }
  }
  return root;
}

std::optional<std::string> CloudOneDriveAPI::getFileDescription(const std::shared_ptr<CloudItemNode>& node) {
  if (!node || node->item.isNull()) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  const rt::Dynamic& item = node->item;
  auto nested = [&item](const char* outer, const char* inner, const char* leaf) -> std::optional<std::string> {
    rt::Dynamic v = member(item, outer);
    if (v.isNull()) return "unknown";
    if (inner) {
      v = member(v, inner);
      if (v.isNull()) return "unknown";
    }
    return textOf(member(v, leaf));
  };
  std::optional<std::int64_t> size = getItemSize(item);
  // The values are the service's (names chosen by whoever shared a file):
  // text, never markup.
  const std::pair<const char*, std::optional<std::string>> lines[] = {
      {"Title", textOf(member(item, "name"))},
      {"File extension", getItemFileExtension(item)},
      {"Mime type", getItemContentType(item)},
      {"File size", size ? std::optional<std::string>(std::to_string(*size)) : std::nullopt},
      {"Created date", nested("fileSystemInfo", nullptr, "createdDateTime")},
      {"Last modifying user name", nested("lastModifiedBy", "user", "displayName")},
      {"Modified date", getItemModifiedDate(item)},
      {"Owner name", nested("createdBy", "user", "displayName")},
  };
  std::string out;
  for (const auto& [label, value] : lines) {
    if (!out.empty()) out += "<br/>";
    out += std::string("<b>") + label + ":</b> " + rt::StringTools::htmlEscape(shown(value));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Transfers

rt::Dynamic CloudOneDriveAPI::insertFile(const std::shared_ptr<CloudItemNode>& parent, const std::string& fileName,
                                         const std::string& mimeType, const std::shared_ptr<rt::Bytes>& content,
                                         const TextCallback& onError) {
  if (!parent || parent->item.isNull() || !content) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  std::shared_ptr<oauth::Client> client = getAuthClient();
  if (!client) {
    sayIfAuthorisationDropped(onError);
    return rt::Dynamic();
  }
  std::optional<std::string> segment = itemSegment(textOf(member(parent->item, "id")).value_or(""));
  if (!segment) {
    if (onError) onError(INVALID_ID);
    return rt::makeRecord();
  }
  std::string metadata = R"({"@name.conflictBehavior":"replace","@content.sourceUrl":"cid:content","file":{},"name":)" +
                         rt::Json::stringify(rt::Dynamic(fileName)) + "}";
  std::string boundary = boundaryFor(metadata, content->data);
  std::string body = "--" + boundary + "\r\nContent-ID: <metadata>\r\nContent-Type: application/json\r\n\r\n" + metadata +
                     "\r\n\r\n--" + boundary + "\r\nContent-ID: <content>\r\nContent-Type: " + typeOrDefault(mimeType) +
                     "\r\n\r\n";
  body.append(content->data.begin(), content->data.end());
  body += "\r\n--" + boundary + "--";

  net::Http http(itemUrl(*segment) + "/children");
  http.setHeader("Authorization", "Bearer " + client->accessToken->token.value_or(""));
  http.setHeader("Content-Type", "multipart/related; boundary=\"" + boundary + "\"");
  http.setPostBytes(body);
  http.requestDeadline = transferDeadline(static_cast<std::int64_t>(body.size()));
  http.cnxTimeout = callTimeout;
  return exchange(http, true, onError);
}

rt::Dynamic CloudOneDriveAPI::updateFile(const std::string& key, const std::string& mimeType,
                                         const std::shared_ptr<rt::Bytes>& content, const TextCallback& onError) {
  if (!content) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  std::shared_ptr<oauth::Client> client = getAuthClient();
  if (!client) {
    sayIfAuthorisationDropped(onError);
    return rt::Dynamic();
  }
  std::optional<std::string> segment = itemSegment(key);
  if (!segment) {
    if (onError) onError(INVALID_ID);
    return rt::makeRecord();
  }
  net::Http http(itemUrl(*segment) + "/content", std::string("PUT"));
  http.setHeader("Authorization", "Bearer " + client->accessToken->token.value_or(""));
  http.setHeader("Content-Type", typeOrDefault(mimeType));
  http.setPostBytes(std::string(content->data.begin(), content->data.end()));
  http.requestDeadline = transferDeadline(static_cast<std::int64_t>(content->data.size()));
  http.cnxTimeout = callTimeout;
  return exchange(http, true, onError);
}

std::shared_ptr<rt::Bytes> CloudOneDriveAPI::downloadFile(const std::string& key, const rt::Dynamic& range,
                                                          const TextCallback& onError) {
  std::shared_ptr<oauth::Client> client = getAuthClient();
  if (!client) {
    sayIfAuthorisationDropped(onError);
    return nullptr;
  }
  std::optional<std::string> segment = itemSegment(key);
  if (!segment) {
    if (onError) onError(INVALID_ID);
    return nullptr;
  }
  std::string bearer = "Bearer " + client->accessToken->token.value_or("");
  bool failed = false;
  auto onFailure = [&](const std::string& message) {
    failed = true;
    if (onError) onError(message);
  };

  // The service answers with a redirect to the content.
  net::Http first(itemUrl(*segment) + "/content");
  first.requestDeadline = API_DEADLINE;
  first.cnxTimeout = callTimeout;
  first.setHeader("Authorization", bearer);
  first.onError = onFailure;
  first.request(false);
  if (failed || !first.responseHeaders) return nullptr;
  std::string location;
  for (const auto& [name, value] : *first.responseHeaders)
    if (rt::StringTools::toLowerCase(name) == "location") location = value;
  if (location.empty()) {
    if (onError) onError("No content location in the answer");
    return nullptr;
  }
  if (location[0] == '/') location = originOf(apiHost) + location;

  std::shared_ptr<rt::Bytes> bytes;
  net::Http second(location);
  second.requestDeadline = rangeDeadline(range);
  second.cnxTimeout = callTimeout;
  // The content's own address carries its authorisation; the token stays
  // with the API's origin.
  if (sameOrigin(location, apiHost)) second.setHeader("Authorization", bearer);
  if (!range.isNull())
    second.setHeader("Range", "bytes=" + std::to_string(wholeNumber(range.get("from")).value_or(0)) + "-" +
                                  std::to_string(wholeNumber(range.get("to")).value_or(0)));
  second.onBytesData = [&bytes](const std::string& body) {
    bytes = std::make_shared<rt::Bytes>(std::vector<std::uint8_t>(body.begin(), body.end()));
  };
  second.onError = [&](const std::string& message) {
    bytes = nullptr;
    if (onError) onError(message);
  };
  second.request(false);
  return bytes;
}

rt::Dynamic CloudOneDriveAPI::getFileInfo(const std::string& key, const TextCallback& onError) {
  std::shared_ptr<oauth::Client> client = getAuthClient();
  if (!client) {
    sayIfAuthorisationDropped(onError);
    return rt::Dynamic();
  }
  std::optional<std::string> segment = itemSegment(key);
  if (!segment) {
    if (onError) onError(INVALID_ID);
    return rt::makeRecord();
  }
  net::Http http(itemUrl(*segment));
  http.requestDeadline = API_DEADLINE;
  http.cnxTimeout = callTimeout;
  http.setHeader("Authorization", "Bearer " + client->accessToken->token.value_or(""));
  return exchange(http, false, onError);
}

// ---------------------------------------------------------------------------
// Item records

std::optional<std::string> CloudOneDriveAPI::getItemKey(const rt::Dynamic& item) { return textOf(member(item, "id")); }

std::optional<std::string> CloudOneDriveAPI::getItemTitle(const rt::Dynamic& item) {
  return textOf(member(item, "name"));
}

std::optional<std::string> CloudOneDriveAPI::getItemFileExtension(const rt::Dynamic& item) {
  if (!has(item, "file")) return std::nullopt;
  std::string name = textOf(member(item, "name")).value_or("");
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::optional<std::string> CloudOneDriveAPI::getItemContentType(const rt::Dynamic& item) {
  if (!has(item, "file")) return std::nullopt;
  return textOf(member(member(item, "file"), "mimeType"));
}

std::optional<std::int64_t> CloudOneDriveAPI::getItemSize(const rt::Dynamic& item) {
  if (!has(item, "file")) return std::nullopt;
  rt::Dynamic size = member(item, "size");
  if (size.isInt()) return size.asInt() < 0 ? std::nullopt : std::optional<std::int64_t>(size.asInt());
  if (size.isFloat()) {
    double v = size.asFloat();
    if (!(v >= 0) || v >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  std::string text = textOf(size).value_or("");
  std::int64_t n = 0;
  std::size_t i = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i < 18; ++i) n = n * 10 + (text[i] - '0');
  if (i == 0) return std::nullopt;
  return n;
}

std::optional<std::string> CloudOneDriveAPI::getItemModifiedDate(const rt::Dynamic& item) {
  return textOf(member(item, "lastModifiedDateTime"));
}

std::optional<std::string> CloudOneDriveAPI::getJSONErrorDescription(const rt::Dynamic& json) {
  rt::Dynamic error = member(json, "error");
  if (error.isNull() || (error.isBool() && !error.asBool())) return std::nullopt;
  return "Code: " + shown(textOf(member(error, "code"))) + "\nMessage: " + shown(textOf(member(error, "message")));
}

QN_REGISTER_CLASS(CloudOneDriveAPI, "cloud.CloudOneDriveAPI", BaseCloudAPI) {
  c.ctor<>();
  c.field("client_id", &CloudOneDriveAPI::client_id);
  c.field("token_uri", &CloudOneDriveAPI::token_uri);
  c.field("auth_uri", &CloudOneDriveAPI::auth_uri);
  c.field("permission_scope", &CloudOneDriveAPI::permission_scope);
  c.field("apiStoragePath", &CloudOneDriveAPI::apiStoragePath);
  c.methodFn("getAuthClient", 0, [](rt::Object* o, rt::DynamicArgs) {
    return rt::Conv<std::shared_ptr<oauth::Client>>::to(BaseCloudAPI::withoutSecret(static_cast<CloudOneDriveAPI*>(o)->getAuthClient()));
  });
  c.method("requestJSON", &CloudOneDriveAPI::requestJSON);
  c.method("getUserAccessTokenInfo", &CloudOneDriveAPI::getUserAccessTokenInfo);
}

}  // namespace cloud
