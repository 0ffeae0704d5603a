/*
 * Keeps a small in-memory drive, its tokens and its login codes, and answers HTTP requests about
 * them from two loopback servers. A test seeds the drive through addFolder() and addFile(), points
 * the client at the URLs, then reads the result back with idOf(), contentOf() and the counters.
 * API requests enter at handleApi(), which passes login and download paths on and answers the rest
 * itself under the lock. A content GET records a grant, and the redirected request must present
 * that grant to download(). Handlers and test accessors share one mutex, which is not recursive,
 * so helpers that touch the state without locking count on their caller to hold it.
 */
#pragma once

// A loopback stand-in for the parts of the OneDrive REST API v1.0 and of
// the Microsoft account token endpoint that the provider speaks.
//
// The API server answers "/v1.0/drives/me", the paged listing
// "/v1.0/drive/root/view.delta" (PAGE entries a page, continued through
// "@odata.nextLink"), item metadata, the multipart/related upload into a
// folder, the content PUT and the content GET, which redirects (302) to the
// content server: a second origin whose addresses carry their own
// short-lived authorisation, as the service's are. The content server
// answers byte ranges with 206 and refuses a bad one with 416.
//
// Every API call needs "Authorization: Bearer" with the current access
// token: none, an unknown or an expired one gets 401 with the service's
// "unauthenticated" error. A wrong media type gets 415, a malformed upload
// 400, an unknown item 404, each with the service's error object.
//
// The account service: GET "/oauth20_authorize.srf" sends the browser back
// to its redirect_uri with a fresh code and the state it was given, keeping
// the redirect URI, scope and PKCE challenge of that code. The token
// endpoint "/oauth20_token.srf" takes a form: the code grant (once a code,
// with the same redirect URI and the verifier) and the refresh grant; it
// checks the client's credentials, rotates the refresh token on every
// answer and refuses a spent one with "invalid_grant".

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "oauth/OAuth2.h"
#include "rt/Array.h"
#include "rt/Json.h"
#include "rt/Record.h"
#include "rt/StringTools.h"
#include "support/LoopbackHttpServer.h"

namespace qntest {

class FakeOneDrive {
 public:
  // Small enough that a root with two files already needs a second page, because the root itself
  // is listed as an entry.
  static constexpr std::size_t PAGE = 2;
  static constexpr const char* ROOT_ID = "5D1B2E3F4A5B6C7D!101";
  std::string clientId = "00000000-4c4d-4e4f-a0b1-c2d3e4f5a6b7";
  std::string clientSecret = "abcdEFGH1234ijklMNOP567";

  // A file or folder. The tree exists only through parentId: paths are worked out on demand by
  // pathOf(), and a folder keeps no list of its children.
  struct Item {
    std::string id;
    std::string name;
    std::string parentId;  // empty at the root
    bool folder = false;
    std::string content;
    std::string mimeType;
  };

  // The root has to be the first entry, as add() takes items_[0] for the parent of top-level
  // paths. Both handlers capture this, so the object must stay at one address while the servers
  // can call them.
  FakeOneDrive()
      : api_([this](const HttpExchange& ex) { return handleApi(ex); }),
        content_([this](const HttpExchange& ex) { return handleContent(ex); }) {
    items_.push_back({ROOT_ID, "root", "", true, "", ""});
  }

  std::string apiUrl() const { return origin(api_); }
  // Login and API share one server; handleApi() tells them apart by path.
  std::string loginUrl() const { return origin(api_); }
  std::string contentUrl() const { return origin(content_); }
  LoopbackHttpServer& api() { return api_; }
  LoopbackHttpServer& content() { return content_; }

  // Tokens: the valid access token, one that has expired, and the refresh
  // token the endpoint will take next.
  std::string accessToken() {
    std::lock_guard lock(m_);
    return accessToken_;
  }
  std::string refreshToken() {
    std::lock_guard lock(m_);
    return refreshToken_;
  }
  // Never matches the current token, so it gets 401 like an unknown one; only the error message
  // differs. Nothing here runs on a clock: a test sends this value to play out an expiry.
  std::string expiredToken = "EwB4A8l6BAAU-expired";
  int refreshes() {
    std::lock_guard lock(m_);
    return refreshes_;
  }

  // Adds an item under the folder at parentPath ("" for the root).
  std::string addFolder(const std::string& path) { return add(path, true, ""); }
  std::string addFile(const std::string& path, const std::string& content) { return add(path, false, content); }
  std::string idOf(const std::string& path) {
    std::lock_guard lock(m_);
    const Item* i = byPath(path);
    return i ? i->id : "";
  }
  std::string contentOf(const std::string& path) {
    std::lock_guard lock(m_);
    const Item* i = byPath(path);
    return i ? i->content : "<none>";
  }
  std::string mimeTypeOf(const std::string& path) {
    std::lock_guard lock(m_);
    const Item* i = byPath(path);
    return i ? i->mimeType : "<none>";
  }
  // Lists the drive last item first (the root last of all).
  bool listBackwards = false;
  // Redirects downloads to the API's own origin instead of the content
  // server's.
  bool downloadsOnApiOrigin = false;
  // Where continuation links point: the API's own origin when empty.
  std::string nextLinkOrigin;

 private:
  // Drops the last character of url(), the closing slash, so that paths beginning with a slash can
  // be appended.
  static std::string origin(const LoopbackHttpServer& s) {
    std::string u = s.url();
    u.pop_back();
    return u;
  }

  std::string add(const std::string& path, bool folder, const std::string& content) {
    std::lock_guard lock(m_);
    // For "/Docs/a.txt" the last slash is at 5: the parent path is "/Docs" and the name "a.txt".
    // For "/a.txt" it is at 0, and the root is taken directly because byPath() never returns it.
    std::size_t slash = path.rfind('/');
    const Item* parent = slash == 0 ? &items_[0] : byPath(path.substr(0, slash));
    // An unknown parent is no error: the item gets a parent id that the listing does not contain,
    // which lets a test build an orphan. Its path then reads "/?/" followed by the name.
    std::string parentId = parent ? parent->id : "5D1B2E3F4A5B6C7D!999";  // a folder never listed
    items_.push_back({nextId(), path.substr(slash + 1), parentId, folder, content, folder ? "" : "text/plain"});
    return items_.back().id;
  }
  // Starts from lastId_ at 101, the root's number, so the first item ends in "!102". Download
  // grants and login codes draw on the same counter, so item numbers can have gaps. The caller
  // holds the lock.
  std::string nextId() { return "5D1B2E3F4A5B6C7D!" + std::to_string(++lastId_); }

  const Item* byId(const std::string& id) const {
    for (const Item& i : items_)
      if (i.id == id) return &i;
    return nullptr;
  }
  Item* byId(const std::string& id) {
    for (Item& i : items_)
      if (i.id == id) return &i;
    return nullptr;
  }
  // Climbs the parent ids to the root, whose path is empty: "a.txt" in "Docs" gives "" + "/Docs" +
  // "/a.txt". A parent id that is not found ends the climb with "/?".
  std::string pathOf(const Item& i) const {
    if (i.parentId.empty()) return "";
    const Item* p = byId(i.parentId);
    return (p ? pathOf(*p) : std::string("/?")) + "/" + i.name;
  }
  // Compares the computed path of each item, case-sensitively, and returns the first match. The
  // root is skipped, so an empty path finds nothing. The pointer leads into items_ and is good
  // only until the next item is added.
  const Item* byPath(const std::string& path) const {
    for (const Item& i : items_)
      if (!i.parentId.empty() && pathOf(i) == path) return &i;
    return nullptr;
  }

  // Builds the JSON form of an item, used alike by the listing, the metadata answer and both kinds
  // of upload. It reads items_ for the parent path and the child count, so the lock must be held.
  rt::Dynamic record(const Item& i) const {
    auto user = rt::makeRecord({{"user", rt::makeRecord({{"displayName", rt::Dynamic("Ada Lovelace")},
                                                          {"id", rt::Dynamic("5d1b2e3f4a5b6c7d")}})}});
    auto r = std::make_shared<rt::Record>();
    r->set("createdBy", user);
    r->set("createdDateTime", rt::Dynamic("2026-11-30T09:00:00Z"));
    r->set("id", rt::Dynamic(i.id));
    r->set("lastModifiedBy", user);
    r->set("lastModifiedDateTime", rt::Dynamic("2026-12-01T10:00:05Z"));
    r->set("name", rt::Dynamic(i.name));
    auto parent = std::make_shared<rt::Record>();
    parent->set("driveId", rt::Dynamic("5d1b2e3f4a5b6c7d"));
    parent->set("driveType", rt::Dynamic("personal"));
    // The root's parentReference carries neither id nor path. An orphan gets the id but no path.
    // An item directly under the root gets "/drive/root:", one inside Docs "/drive/root:/Docs".
    if (!i.parentId.empty()) {
      parent->set("id", rt::Dynamic(i.parentId));
      if (const Item* p = byId(i.parentId)) parent->set("path", rt::Dynamic("/drive/root:" + pathOf(*p)));
    }
    r->set("parentReference", rt::Dynamic::fromObject(parent));
    r->set("size", rt::Dynamic(static_cast<double>(i.content.size())));
    r->set("fileSystemInfo", rt::makeRecord({{"createdDateTime", rt::Dynamic("2026-11-30T09:00:00Z")},
                                             {"lastModifiedDateTime", rt::Dynamic("2026-12-01T10:00:05Z")}}));
    if (i.folder) {
      int children = 0;
      // Counts direct children only; the comparison adds 1 or 0.
      for (const Item& c : items_) children += c.parentId == i.id;
      r->set("folder", rt::makeRecord({{"childCount", rt::Dynamic(children)}}));
    } else {
      r->set("file", rt::makeRecord({{"mimeType", rt::Dynamic(i.mimeType)}}));
    }
    if (i.parentId.empty()) r->set("root", rt::makeRecord());
    return rt::Dynamic::fromObject(r);
  }

  static HttpAnswer apiError(int status, const std::string& code, const std::string& message) {
    return HttpAnswer(status, rt::Json::stringify(rt::makeRecord(
                                  {{"error", rt::makeRecord({{"code", rt::Dynamic(code)}, {"message", rt::Dynamic(message)}})}})));
  }

  HttpAnswer handleApi(const HttpExchange& ex) {
    // These three go first because token(), authorize() and download() take the mutex themselves;
    // calling them after the lock below would lock it twice. They also carry their own credentials
    // instead of the bearer token.
    if (ex.path == "/oauth20_token.srf") return token(ex);
    if (ex.path == "/oauth20_authorize.srf") return authorize(ex);
    if (ex.path.rfind("/y4m/", 0) == 0) return download(ex, false);
    std::string auth = ex.header("authorization");
    std::lock_guard lock(m_);
    // Checked before the path is looked at, so without the current token even an unknown address
    // gets 401 rather than 400 or 404.
    if (auth.empty() || auth != "Bearer " + accessToken_)
      return apiError(401, "unauthenticated", auth == "Bearer " + expiredToken ? "Authentication failed"
                                                                                : "The caller is not authenticated.");
    if (ex.method == "GET" && ex.path == "/v1.0/drives/me")
      return HttpAnswer(200, R"({"id":"5d1b2e3f4a5b6c7d","driveType":"personal","owner":{"user":{"displayName":)"
                             R"("Ada Lovelace","id":"5d1b2e3f4a5b6c7d"}},"quota":{"total":5368709120,"used":4096}})");
    if (ex.method == "GET" && ex.path == "/v1.0/drive/root/view.delta") return page(ex);
    const std::string prefix = "/v1.0/drive/items/";
    if (ex.path.rfind(prefix, 0) != 0) return apiError(400, "invalidRequest", "Invalid API or resource");
    std::string rest = ex.path.substr(prefix.size());
    // Splits "<id>/content" into id and action; without a slash the whole rest is the id and the
    // action is empty, which means metadata. The split comes before decoding, so an encoded slash
    // in the id does not cut it.
    std::size_t slash = rest.find('/');
    std::string id = rt::StringTools::percentDecode(rest.substr(0, slash), false);
    std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
    Item* item = byId(id);
    if (!item) return apiError(404, "itemNotFound", "Item does not exist");
    if (ex.method == "GET" && action.empty()) return HttpAnswer(200, rt::Json::stringify(record(*item)));
    if (ex.method == "GET" && action == "content") {
      if (item->folder) return apiError(404, "itemNotFound", "Item does not exist");
      // Each content GET makes a new grant, which download() maps back to the item. Grants are not
      // used up, so one address can serve several range requests.
      std::string grant = "tempauth-" + std::to_string(++lastId_);
      grants_[grant] = item->id;
      std::string where = (downloadsOnApiOrigin ? origin(api_) : origin(content_)) + "/y4m/" +
                          rt::StringTools::urlEncode(item->id) + "/" + rt::StringTools::urlEncode(item->name) +
                          "?download&psid=1&tempauth=" + grant;
      return HttpAnswer(302, "", "text/plain", {{"Location", where}});
    }
    if (ex.method == "PUT" && action == "content") {
      std::string type = ex.header("content-type");
      // The body is stored byte for byte as the file's content, so a multipart or form envelope
      // would end up inside the file. Refusing these types exposes a client that sends the wrong
      // kind of request.
      if (type.empty() || type.rfind("multipart/", 0) == 0 || type == "application/x-www-form-urlencoded")
        return apiError(415, "invalidRequest", "Unsupported media type for a content upload: " + type);
      if (item->folder) return apiError(400, "invalidRequest", "Cannot upload content to a folder");
      item->content = ex.body;
      item->mimeType = type;
      return HttpAnswer(200, rt::Json::stringify(record(*item)));
    }
    if (ex.method == "POST" && action == "children") return upload(ex, *item);
    return apiError(405, "invalidRequest", "The HTTP method is not allowed on the resource");
  }

  // The continuation token holds the index of the next entry. With five items the pages cover 0-1,
  // 2-3 and 4, linked by "page-2" and "page-4"; the last one carries "@delta.token" instead of a
  // link. An index past the end gives an empty last page. Runs under the lock taken in
  // handleApi().
  HttpAnswer page(const HttpExchange& ex) {
    std::size_t from = 0;
    auto q = ex.query();
    if (q.count("token")) {
      const std::string& t = q["token"];
      // The final "@delta.token" does not begin with "page-", so sending it back also gets 410,
      // which tells the client to list everything again.
      if (t.rfind("page-", 0) != 0) return apiError(410, "resyncRequired", "The delta token is no longer valid");
      from = std::stoul(t.substr(5));
    }
    std::vector<const Item*> order;
    for (const Item& i : items_) order.push_back(&i);
    if (listBackwards) std::reverse(order.begin(), order.end());
    auto list = std::make_shared<rt::Array>();
    std::size_t to = std::min(order.size(), from + PAGE);
    for (std::size_t i = from; i < to; ++i) list->items.push_back(record(*order[i]));
    auto r = std::make_shared<rt::Record>();
    r->set("@odata.context", rt::Dynamic("https://api.onedrive.com/v1.0/$metadata#Collection(driveItem)"));
    r->set("value", rt::Dynamic::fromObject(list));
    if (to < order.size())
      r->set("@odata.nextLink", rt::Dynamic((nextLinkOrigin.empty() ? origin(api_) : nextLinkOrigin) +
                                                   "/v1.0/drive/root/view.delta?token=page-" + std::to_string(to)));
    else
      r->set("@delta.token", rt::Dynamic("aTE09NjM4ODI"));
    return HttpAnswer(200, rt::Json::stringify(rt::Dynamic::fromObject(r)));
  }

  // multipart/related: a JSON metadata part and the content part it names.
  HttpAnswer upload(const HttpExchange& ex, Item& parent) {
    std::string type = ex.header("content-type");
    if (type.rfind("multipart/related", 0) != 0)
      return apiError(415, "invalidRequest", "A multipart/related body is expected: " + type);
    std::size_t at = type.find("boundary=");
    if (at == std::string::npos) return apiError(400, "invalidRequest", "The multipart boundary is missing");
    // Skips the nine characters of "boundary=" and takes the rest of the header, so the boundary
    // has to be the last parameter. Quotes around it are removed.
    std::string boundary = type.substr(at + 9);
    if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
      boundary = boundary.substr(1, boundary.size() - 2);
    const std::string& body = ex.body;
    std::string delimiter = "\r\n--" + boundary;
    // A delimiter includes the line break before it. The added break lets the first boundary, at
    // the very start of the body, match like the later ones.
    std::string text = "\r\n" + body;
    std::vector<std::string> parts;
    std::size_t pos = text.find(delimiter);
    while (pos != std::string::npos) {
      std::size_t start = pos + delimiter.size();
      // After a delimiter, "--" closes the body and a line break opens a part; anything else is
      // malformed. The part runs up to the next delimiter, whose leading line break is therefore
      // not counted as content.
      if (text.compare(start, 2, "--") == 0) break;
      if (text.compare(start, 2, "\r\n") != 0) return apiError(400, "invalidRequest", "Malformed multipart body");
      std::size_t next = text.find(delimiter, start);
      if (next == std::string::npos) return apiError(400, "invalidRequest", "The multipart body is not closed");
      parts.push_back(text.substr(start + 2, next - start - 2));
      pos = next;
    }
    // The body must end right after the closing "--": the size test refuses even a trailing line
    // break.
    if (pos == std::string::npos || parts.size() != 2 || text.size() != pos + delimiter.size() + 2)
      return apiError(400, "invalidRequest", "Exactly two parts are expected");
    // Cuts a part at its first blank line. Header names are lowercased for lookup, values keep
    // their case and lose leading spaces. Without a blank line the map stays empty, and the checks
    // below refuse the part.
    auto headersOf = [](const std::string& part, std::string& content) {
      std::map<std::string, std::string> h;
      std::size_t end = part.find("\r\n\r\n");
      if (end == std::string::npos) return h;
      for (const std::string& line : rt::StringTools::split(part.substr(0, end), "\r\n")) {
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string v = line.substr(colon + 1);
        while (!v.empty() && v.front() == ' ') v.erase(0, 1);
        h[rt::StringTools::toLowerCase(line.substr(0, colon))] = v;
      }
      content = part.substr(end + 4);
      return h;
    };
    std::string metaText, data;
    auto meta = headersOf(parts[0], metaText);
    auto file = headersOf(parts[1], data);
    if (meta["content-type"] != "application/json" || meta["content-id"] != "<metadata>" ||
        file["content-id"] != "<content>")
      return apiError(400, "invalidRequest", "The metadata part must come first, as application/json");
    rt::Dynamic m;
    try {
      m = rt::Json::parse(metaText);
    } catch (const std::exception& e) {
      return apiError(400, "invalidRequest", std::string("Invalid metadata: ") + e.what());
    }
    // A cid: address names a part by its Content-ID without the angle brackets, so "cid:content"
    // stands for the part marked "<content>".
    if (m.get("@content.sourceUrl").toString() != "cid:content")
      return apiError(400, "invalidRequest", "The metadata does not name the content part");
    std::string name = m.get("name").isString() ? m.get("name").asString() : "";
    if (name.empty() || name.find_first_of("/\\:*?\"<>|") != std::string::npos)
      return apiError(400, "invalidRequest", "Invalid name");
    if (!parent.folder) return apiError(400, "invalidRequest", "The parent is not a folder");
    // A name already taken in this folder is a conflict unless the metadata asks for "replace".
    // Replacing keeps the item's id and answers 200, where a new item gets 201.
    for (Item& i : items_)
      if (i.parentId == parent.id && i.name == name) {
        if (m.get("@name.conflictBehavior").toString() != "replace")
          return apiError(409, "nameAlreadyExists", "The specified item name already exists");
        i.content = data;
        i.mimeType = file["content-type"];
        return HttpAnswer(200, rt::Json::stringify(record(i)));
      }
    // The new Item, with its copy of parent.id, is complete before the vector grows. Growing may
    // move the items, so parent must not be used after this line.
    items_.push_back({nextId(), name, parent.id, false, data, file["content-type"]});
    return HttpAnswer(201, rt::Json::stringify(record(items_.back())));
  }

  HttpAnswer handleContent(const HttpExchange& ex) { return download(ex, true); }

  // Serves both origins. The tempauth value alone selects the item; the id and name in the path
  // are not read.
  HttpAnswer download(const HttpExchange& ex, bool contentOrigin) {
    std::lock_guard lock(m_);
    // Noted before the grant is checked, so a bearer token sent along to the content server shows
    // up even if the request is refused. Downloads on the API's own origin do not count.
    if (contentOrigin && ex.has("authorization")) tokensSeenByContent_ = true;
    auto grant = grants_.find(ex.query()["tempauth"]);
    if (ex.method != "GET" || grant == grants_.end())
      return HttpAnswer(401, "", "text/plain");
    const Item* item = byId(grant->second);
    if (!item) return HttpAnswer(404, "", "text/plain");
    std::string range = ex.header("range");
    if (range.empty()) return HttpAnswer(200, item->content, "application/octet-stream");
    std::size_t dash = range.find('-');
    std::size_t size = item->content.size();
    std::size_t from = 0, to = 0;
    // Needs a first position: in "bytes=0-3" the dash is at 7, while "bytes=-5" has it at 6 and is
    // refused with 416.
    bool ok = range.rfind("bytes=", 0) == 0 && dash != std::string::npos && dash > 6;
    try {
      if (ok) {
        from = std::stoul(range.substr(6, dash - 6));
        // An open end such as "bytes=2-" runs to the last byte. For an empty file size - 1 wraps
        // round to a huge number, but from >= size below still refuses the range.
        to = dash + 1 < range.size() ? std::stoul(range.substr(dash + 1)) : size - 1;
      }
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok || from > to || from >= size)
      return HttpAnswer(416, R"({"error":{"code":"invalidRange","message":"The requested range is not satisfiable"}})",
                        "application/json", {{"Content-Range", "bytes */" + std::to_string(size)}});
    // An end beyond the file is cut, not refused: "bytes=2-100" on 10 bytes returns the 8 bytes 2
    // to 9 with "bytes 2-9/10".
    to = std::min(to, size - 1);
    return HttpAnswer(206, item->content.substr(from, to - from + 1), "application/octet-stream",
                      {{"Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" +
                                             std::to_string(size)}});
  }

  // What token() must see again before it honours a login code. Kept in codes_; the download
  // grants in grants_ are something else.
  struct Grant {
    std::string redirectUri, challenge;
  };

  HttpAnswer authorize(const HttpExchange& ex) {
    auto q = ex.query();
    std::lock_guard lock(m_);
    // Recorded before the request is checked, so lastScope() also reflects a refused one.
    lastScope_ = q["scope"];
    if (ex.method != "GET" || q["response_type"] != "code" || q["client_id"] != clientId || q["redirect_uri"].empty())
      return HttpAnswer(400, "The request is not valid.", "text/html");
    std::string code = "M.C105_BAY.code-" + std::to_string(++lastId_);
    // Only an S256 challenge is kept. With any other method it is stored empty, and token() then
    // compares no verifier.
    codes_[code] = {q["redirect_uri"], q["code_challenge_method"] == "S256" ? q["code_challenge"] : ""};
    std::string back = q["redirect_uri"] + "?code=" + rt::StringTools::urlEncode(code) +
                       "&state=" + rt::StringTools::urlEncode(q["state"]);
    return HttpAnswer(302, "", "text/html", {{"Location", back}});
  }

  // Checks the form, the client and the grant in that order; both grants then meet in the code
  // that issues new tokens. A refused request changes neither tokens nor counters.
  HttpAnswer token(const HttpExchange& ex) {
    auto oauthError = [](const std::string& code, const std::string& text) {
      return HttpAnswer(400, R"({"error":")" + code + R"(","error_description":")" + text + "\"}");
    };
    if (ex.method != "POST" || ex.header("content-type").rfind("application/x-www-form-urlencoded", 0) != 0)
      return oauthError("invalid_request", "The request must be a form POST.");
    auto f = ex.fields();
    std::lock_guard lock(m_);
    if (f["client_id"] != clientId || f["client_secret"] != clientSecret)
      return oauthError("invalid_client", "The client does not exist or is not enabled for consumers.");
    if (f["grant_type"] == "authorization_code") {
      auto g = codes_.find(f["code"]);
      if (g == codes_.end() || g->second.redirectUri != f["redirect_uri"] ||
          (!g->second.challenge.empty() && oauth::OAuth2::codeChallenge(f["code_verifier"]) != g->second.challenge))
        return oauthError("invalid_grant", "The provided value for the 'code' parameter is not valid.");
      // Used up only on success: after a wrong verifier or redirect URI the code can still be
      // redeemed.
      codes_.erase(g);
    } else if (f["grant_type"] != "refresh_token") {
      return oauthError("unsupported_grant_type", "The grant is not supported.");
    } else if (f["refresh_token"] != refreshToken_) {
      return oauthError("invalid_grant", "The provided value for the input parameter 'refresh_token' is not valid.");
    }
    // Counts successful refreshes only, while issued_ counts every pair handed out. After one code
    // grant and one refresh, refreshes_ is 1 and the tokens end in 2.
    if (f["grant_type"] == "refresh_token") ++refreshes_;
    ++issued_;
    // Replaces the single valid access token, so the previous one gets 401 from the next API call
    // on, whatever lifetime was announced for it.
    accessToken_ = "EwB4A8l6BAAU-access-" + std::to_string(issued_);
    refreshToken_ = "M.C105_BAY.refresh-" + std::to_string(issued_);
    return HttpAnswer(200, R"({"token_type":"bearer","expires_in":3600,"scope":"wl.signin wl.basic wl.offline_access )"
                           R"(wl.skydrive wl.skydrive_update","access_token":")" +
                               accessToken_ + R"(","refresh_token":")" + refreshToken_ + R"(","user_id":"5d1b2e3f"})");
  }

 public:
  bool tokensSeenByContent() {
    std::lock_guard lock(m_);
    return tokensSeenByContent_;
  }
  // The scope of the last authorisation page asked for.
  std::string lastScope() {
    std::lock_guard lock(m_);
    return lastScope_;
  }
  // Spends the current refresh token elsewhere, as a second device would.
  void revokeRefreshToken() {
    std::lock_guard lock(m_);
    refreshToken_ = "M.C105_BAY.revoked";
  }

 private:
  std::mutex m_;
  std::vector<Item> items_;
  // Maps the tempauth value to an item id rather than a pointer, since adding items can move them
  // in memory.
  std::map<std::string, std::string> grants_;  // content addresses
  std::map<std::string, Grant> codes_;
  std::string accessToken_ = "EwB4A8l6BAAU-access-0";
  std::string refreshToken_ = "M.C105_BAY.refresh-0";
  int refreshes_ = 0;
  int issued_ = 0;
  int lastId_ = 101;
  bool tokensSeenByContent_ = false;
  std::string lastScope_;
  // The servers come last so that they are destroyed first, before the mutex and the state their
  // handlers use. New state belongs above them.
  LoopbackHttpServer api_;
  LoopbackHttpServer content_;
};

}  // namespace qntest
