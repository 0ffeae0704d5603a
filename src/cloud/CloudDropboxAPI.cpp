#include "cloud/CloudDropboxAPI.h"

#include <cstdio>
#include <vector>

#include "cloud/CloudItemNode.h"
#include "cloud/CloudSettings.h"
#include "cloud/MimeTypes.h"
#include "net/Http.h"
#include "oauth/Client.h"
#include "oauth/Consumer.h"
#include "oauth/OAuth2AccessToken.h"
#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/Std.h"
#include "rt/StringTools.h"
#include "rt/Trace.h"
#include "sys/FileSystem.h"
#include "sys/io/File.h"

namespace cloud {

namespace {

constexpr const char* OCTET_STREAM = "application/octet-stream";

// A JSON string literal that is plain ASCII: what the service asks of the
// argument header, and valid in a body as well.
std::string jsonString(const std::string& s) {
  std::string out = "\"";
  auto hex4 = [&out](unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", v & 0xFFFF);
    out += buf;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7F) hex4(c);
    else if (c < 0x80) out += static_cast<char>(c);
    else {
      // One UTF-8 character as UTF-16 escapes; a malformed byte as U+FFFD.
      int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
      unsigned cp = n == 3 ? c & 0x07 : n == 2 ? c & 0x0F : c & 0x1F;
      bool ok = n > 0;
      for (int k = 1; ok && k <= n; ++k) {
        if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) ok = false;
        else cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      }
      if (!ok) {
        hex4(0xFFFD);
        continue;
      }
      i += n;
      if (cp >= 0x10000) {
        cp -= 0x10000;
        hex4(0xD800 + (cp >> 10));
        hex4(0xDC00 + (cp & 0x3FF));
      } else {
        hex4(cp);
      }
    }
  }
  return out + "\"";
}

rt::Dynamic member(const rt::Dynamic& record, const char* name) {
  const rt::Record* r = record.asRecord();
  if (!r) return rt::Dynamic();
  const rt::Dynamic* v = r->find(name);
  return v ? *v : rt::Dynamic();
}

std::optional<std::string> textOf(const rt::Dynamic& v) {
  if (v.isNull()) return std::nullopt;
  return v.isString() ? v.asString() : v.toString();
}

std::string shown(const std::optional<std::string>& v) { return v ? *v : "null"; }

std::string tagOf(const rt::Dynamic& item) { return textOf(member(item, ".tag")).value_or(""); }

// Whether path names a direct child of the folder at parent.
bool isChildPath(const std::string& parent, const std::string& path) {
  if (path.size() <= parent.size() + 1 || path.compare(0, parent.size(), parent) != 0 || path[parent.size()] != '/')
    return false;
  return path.find('/', parent.size() + 1) == std::string::npos;
}

std::string pathOf(const rt::Dynamic& item) { return textOf(member(item, "path_lower")).value_or(""); }

}  // namespace

CloudDropboxAPI::CloudDropboxAPI() {
  CloudSettings settings(storagePath);
  readCredentials(settings, "dropbox");
  apiHost = settings.get("dropbox.api_host", API_HOST);
  contentHost = settings.get("dropbox.content_host", CONTENT_HOST);
  token_uri = apiHost + "/oauth2/token";
  auth_uri = settings.get("dropbox.web_host", WEB_HOST) + "/oauth2/authorize";
  apiStoragePath = storagePath + PROVIDER_FOLDER;
}

bool CloudDropboxAPI::isKeyObtained() { return sys::FileSystem::exists(apiStoragePath + TOKEN_FILE); }

void CloudDropboxAPI::obtainKey() {
  AuthTemplate t = signInTemplate("Dropbox", PROVIDER_FOLDER);
  t.successText = "Link to cloud created!";
  t.extraParams = {{"response_type", "code"}, {"force_reapprove", "false"}, {"disable_signup", "false"}};
  t.traceRequests = true;
  startAuthorisation(t);
}

std::shared_ptr<oauth::Client> CloudDropboxAPI::getAuthClient() {
  // The stored token is used as it stands: no check, no refresh.
  std::shared_ptr<oauth::Client> client =
      clientFromTokenFile(apiStoragePath, client_id.value_or(""), client_secret.value_or(""));
  if (client) client->customContentType = "application/json";
  return client;
}

bool CloudDropboxAPI::refusedToken(const rt::Dynamic& answer) {
  rt::Dynamic error = member(answer, "error");
  if (tagOf(error) != "expired_access_token") return false;
  // As the other providers do with a token the service no longer takes:
  // it goes, and the browser opens to authorise again.
  authorisationDropped("Dropbox");
  try {
    deleteTokenFile(apiStoragePath);
  } catch (const std::exception& e) {
    QN_TRACE(rt::Dynamic("Can't delete key: " + std::string(e.what())));
  }
  try {
    obtainKey();
  } catch (const std::exception& e) {
    QN_TRACE(rt::Dynamic(std::string(e.what())));
  }
  return true;
}

rt::Dynamic CloudDropboxAPI::requestJSON(const std::string& url, bool post, const std::optional<std::string>& data) {
  return requestJSONWith(getAuthClient(), url, post, data.value_or(""));
}

std::shared_ptr<CloudItemNode> CloudDropboxAPI::buildItemTree(const TextCallback& onWarning) {
  auto root = std::make_shared<CloudItemNode>(nullptr, rt::Dynamic(), true);
  std::vector<rt::Dynamic> pendingFolders;
  std::vector<rt::Dynamic> pendingFiles;
  auto readPage = [&](const rt::Dynamic& answer) {
    const rt::Array* entries = member(answer, "entries").asArray();
    if (!entries) return false;
    for (const rt::Dynamic& entry : entries->items) {
      std::string tag = tagOf(entry);
      if (tag != "file" && tag != "folder") continue;
      bool topLevel = rt::StringTools::split(pathOf(entry), "/").size() <= 2;
      if (topLevel) {
        root->addChild(getItemKey(entry).value_or("null"),
                       std::make_shared<CloudItemNode>(root, entry, tag == "folder"));
      } else {
        (tag == "folder" ? pendingFolders : pendingFiles).push_back(entry);
      }
    }
    return true;
  };

  // A page that fails is said, so that a failing service does not pass
  // for an empty one, nor a listing cut short for the whole.
  std::optional<std::string> failure;
  auto failed = [&](const rt::Dynamic& answer, bool first) {
    if (!onWarning) return;
    std::string why = failure ? *failure : getJSONErrorDescription(answer).value_or(noAnswer());
    onWarning(first ? "The Dropbox listing failed: " + why
                    : "The Dropbox listing stopped before its end: " + why + "\nSome files may be missing.");
  };
  std::shared_ptr<oauth::Client> client = getAuthClient();
  if (!client) {  // not linked: nothing was asked
    sayIfAuthorisationDropped(onWarning);
    return root;
  }
  authorisationWorks();
  rt::Dynamic answer = requestPage(client, apiHost + "/2/files/list_folder", true,
                                   rt::Dynamic(std::string(R"({"path": "","recursive": true,"include_media_info": true,)") +
                                               R"("include_deleted": false})"),
                                   failure);
  if (!readPage(answer)) {
    if (refusedToken(answer)) {
      sayIfAuthorisationDropped(onWarning);
      return root;
    }
    failed(answer, true);
    return root;
  }
  while (member(answer, "has_more").asBool()) {
    std::string cursor = textOf(member(answer, "cursor")).value_or("");
    answer = requestPage(client, apiHost + "/2/files/list_folder/continue", true,
                         rt::Dynamic("{\"cursor\": " + jsonString(cursor) + "}"), failure);
    if (!readPage(answer)) {
      failed(answer, false);
      break;
    }
  }

  // Folders first, each under the folder whose path is its parent's.
  std::function<void(const std::shared_ptr<CloudItemNode>&)> placeFolders = [&](const std::shared_ptr<CloudItemNode>& node) {
    std::string parentPath = pathOf(node->item);
    for (std::size_t i = 0; i < pendingFolders.size();) {
      if (!isChildPath(parentPath, pathOf(pendingFolders[i]))) {
        ++i;
        continue;
      }
      rt::Dynamic entry = pendingFolders[i];
      pendingFolders.erase(pendingFolders.begin() + static_cast<std::ptrdiff_t>(i));
      auto folder = std::make_shared<CloudItemNode>(node, entry, true);
      node->addChild(getItemKey(entry).value_or("null"), folder);
      placeFolders(folder);
      i = 0;
    }
  };
  for (const auto& [key, node] : *root->child)
    if (node->child) placeFolders(node);

  std::function<void(const std::shared_ptr<CloudItemNode>&)> placeFiles = [&](const std::shared_ptr<CloudItemNode>& node) {
    std::vector<std::shared_ptr<CloudItemNode>> folders;
    for (const auto& [key, child] : *node->child)
      if (child->child) folders.push_back(child);
    for (const auto& folder : folders) {
      std::string folderPath = pathOf(folder->item);
      for (std::size_t i = 0; i < pendingFiles.size();) {
        if (isChildPath(folderPath, pathOf(pendingFiles[i]))) {
          folder->addChild(getItemKey(pendingFiles[i]).value_or("null"),
                           std::make_shared<CloudItemNode>(folder, pendingFiles[i], false));
          pendingFiles.erase(pendingFiles.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          ++i;
        }
      }
      placeFiles(folder);
    }
  };
  placeFiles(root);
  return root;
}

std::optional<std::string> CloudDropboxAPI::getFileDescription(const std::shared_ptr<CloudItemNode>& node) {
  if (!node) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  const rt::Dynamic& item = node->item;
  // The values are the service's (names chosen by whoever shared a file):
  // text, never markup.
  auto line = [](const char* label, const std::optional<std::string>& value) {
    return std::string("<b>") + label + ":</b> " + rt::StringTools::htmlEscape(shown(value)) + "<br/>";
  };
  std::optional<std::int64_t> size = getItemSize(item);
  return line("Title", textOf(member(item, "name"))) + line("File extension", getItemFileExtension(item)) +
         line("Mime type", getItemContentType(item)) +
         line("File size", size ? std::optional<std::string>(std::to_string(*size)) : std::nullopt) +
         line("Modified date", getItemModifiedDate(item));
}

rt::Dynamic CloudDropboxAPI::upload(const std::string& path, const char* mode, const std::shared_ptr<rt::Bytes>& content,
                                    const TextCallback& onError) {
  std::shared_ptr<oauth::Client> client = getAuthClient();
  if (!client) return rt::Dynamic();
  net::Http http(contentHost + "/2/files/upload");
  http.setHeader("Authorization", "Bearer " + client->accessToken->token.value_or(""));
  http.setHeader("Dropbox-API-Arg", "{\"path\": " + jsonString(path) + ",\"mode\":{\".tag\":\"" + mode +
                                        "\"},\"autorename\": true,\"mute\": false}");
  http.setHeader("Content-Type", OCTET_STREAM);
  http.setPostBytes(content ? std::string(content->data.begin(), content->data.end()) : std::string());
  http.requestDeadline = transferDeadline(content ? static_cast<std::int64_t>(content->data.size()) : 0);
  http.cnxTimeout = callTimeout;
  std::optional<std::string> answer;
  http.onData = [&answer](const std::string& body) { answer = body; };
  http.onError = [&](const std::string& message) {
    QN_TRACE(rt::Dynamic("--" + message + " " + http.responseData.value_or("null")));
    answer = http.responseData;
    if (onError) onError(message);
  };
  http.request(true);
  return oauth::Client::parseAnswer(answer);
}

rt::Dynamic CloudDropboxAPI::insertFile(const std::shared_ptr<CloudItemNode>& parent, const std::string& fileName,
                                        const std::string&, const std::shared_ptr<rt::Bytes>& content,
                                        const TextCallback& onError) {
  if (!isKeyObtained()) return rt::Dynamic();
  std::string path = "/" + fileName;
  if (parent && !parent->item.isNull()) path = pathOf(parent->item) + path;
  return upload(path, "add", content, onError);
}

rt::Dynamic CloudDropboxAPI::updateFile(const std::string& key, const std::string&,
                                        const std::shared_ptr<rt::Bytes>& content, const TextCallback& onError) {
  if (!isKeyObtained()) return rt::Dynamic();
  // The file is written where the service says it is; without that
  // answer nothing is sent.
  std::optional<std::string> failure;
  rt::Dynamic info = getFileInfo(key, [&failure](const std::string& text) { failure = text; });
  std::string path = info.isNull() ? std::string() : pathOf(info);
  if (!failure && path.empty()) failure = "The linked cloud file no longer exists.";
  if (failure) {
    if (onError) onError(*failure);
    return rt::Dynamic();
  }
  return upload(path, "overwrite", content, onError);
}

std::shared_ptr<rt::Bytes> CloudDropboxAPI::downloadFile(const std::string& key, const rt::Dynamic& range,
                                                         const TextCallback& onError) {
  std::shared_ptr<oauth::Client> client = getAuthClient();
  if (!client) return nullptr;
  net::Http http(contentHost + "/2/files/download");
  http.requestDeadline = rangeDeadline(range);
  http.cnxTimeout = callTimeout;
  http.setHeader("Authorization", "Bearer " + client->accessToken->token.value_or(""));
  http.setHeader("Dropbox-API-Arg", "{\"path\":" + jsonString(key) + "}");
  if (!range.isNull())
    http.setHeader("Range", "bytes=" + std::to_string(wholeNumber(range.get("from")).value_or(0)) + "-" +
                                std::to_string(wholeNumber(range.get("to")).value_or(0)));
  http.setPostBytes(std::string());
  std::shared_ptr<rt::Bytes> bytes;
  http.onBytesData = [&bytes](const std::string& body) {
    bytes = std::make_shared<rt::Bytes>(std::vector<std::uint8_t>(body.begin(), body.end()));
  };
  http.onError = [&](const std::string& message) {
    bytes = nullptr;
    if (onError) onError(message);
  };
  http.request(true);
  return bytes;
}

rt::Dynamic CloudDropboxAPI::getFileInfo(const std::string& key, const TextCallback& onError) {
  rt::Dynamic answer =
      requestJSON(apiHost + "/2/files/get_metadata", true,
                  "{\"path\": " + jsonString(key) + ",\"include_media_info\": true,\"include_deleted\": false}");
  if (answer.isNull()) return answer;
  if (textOf(member(answer, "id")) == key) return answer;
  // Only the service's "not found" means the file is gone; any other
  // failure is said as it is.
  rt::Dynamic error = member(answer, "error");
  if (textOf(member(error, ".tag")) == "path" && textOf(member(member(error, "path"), ".tag")) == "not_found")
    return rt::makeRecord();
  if (onError)
    onError("The Dropbox file information could not be read: " + getJSONErrorDescription(answer).value_or("no answer"));
  return rt::Dynamic();
}

std::optional<std::string> CloudDropboxAPI::getItemKey(const rt::Dynamic& item) { return textOf(member(item, "id")); }

std::optional<std::string> CloudDropboxAPI::getItemTitle(const rt::Dynamic& item) {
  return textOf(member(item, "name"));
}

std::optional<std::string> CloudDropboxAPI::getItemFileExtension(const rt::Dynamic& item) {
  if (tagOf(item) != "file") return std::nullopt;
  std::string name = textOf(member(item, "name")).value_or("");
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::optional<std::string> CloudDropboxAPI::getItemContentType(const rt::Dynamic& item) {
  std::optional<std::string> extension = getItemFileExtension(item);
  // The program's table of extensions (the project helper's, installed).
  if (extension && !extension->empty()) return mimeTypeOf("." + *extension);
  return std::string(OCTET_STREAM);
}

std::optional<std::int64_t> CloudDropboxAPI::getItemSize(const rt::Dynamic& item) {
  if (tagOf(item) != "file") return std::nullopt;
  return wholeNumber(member(item, "size"));
}

std::optional<std::string> CloudDropboxAPI::getItemModifiedDate(const rt::Dynamic& item) {
  if (tagOf(item) != "file") return std::nullopt;
  return "Client: " + shown(textOf(member(item, "client_modified"))) + " Server: " +
         shown(textOf(member(item, "server_modified")));
}

std::optional<std::string> CloudDropboxAPI::getJSONErrorDescription(const rt::Dynamic& json) {
  rt::Dynamic error = member(json, "error");
  if (error.isNull()) return std::nullopt;
  return "Tag: " + shown(textOf(member(error, ".tag"))) + "\nSummary: " + shown(textOf(member(json, "error_summary")));
}

QN_REGISTER_CLASS(CloudDropboxAPI, "cloud.CloudDropboxAPI", BaseCloudAPI) {
  c.ctor<>();
  c.field("client_id", &CloudDropboxAPI::client_id);
  c.field("token_uri", &CloudDropboxAPI::token_uri);
  c.field("auth_uri", &CloudDropboxAPI::auth_uri);
  c.field("apiStoragePath", &CloudDropboxAPI::apiStoragePath);
  c.methodFn("getAuthClient", 0, [](rt::Object* o, rt::DynamicArgs) {
    return rt::Conv<std::shared_ptr<oauth::Client>>::to(BaseCloudAPI::withoutSecret(static_cast<CloudDropboxAPI*>(o)->getAuthClient()));
  });
  c.method("requestJSON", &CloudDropboxAPI::requestJSON);
}

}  // namespace cloud
