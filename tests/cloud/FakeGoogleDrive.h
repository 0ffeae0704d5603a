/*
 * Serves file listings, metadata, content and uploads, with the OAuth endpoints beside them, from
 * entries held in memory. Requests enter handle(), which holds the one mutex for its whole run;
 * the OAuth paths are matched first because they need no bearer token, and the rest must show the
 * current validToken. consent() stores a grant under a code, exchange() spends it and replaces
 * validToken, and a refresh in token() replaces it again, so an access token handed out earlier
 * stops working. Tests seed entries through add() and get copies back, which stay valid after the
 * lock is released.
 */
#pragma once

// A loopback stand-in for the parts of the Google Drive REST API (v2) and
// its OAuth 2 endpoints that the provider speaks, on one server that plays
// both the API host and the accounts host:
//  - GET  /drive/v2/files           listing, maxResults/pageToken/q paging
//  - GET  /drive/v2/files/ID        metadata; with alt=media the content,
//                                   honouring "Range" (206, or 416)
//  - POST /upload/drive/v2/files    uploadType=multipart, multipart/related
//  - PUT  /upload/drive/v2/files/ID uploadType=media
//  - POST /oauth2/v2/tokeninfo      the token named by access_token
//  - GET  /o/oauth2/auth            the user's consent: back to the
//                                   redirect_uri with a code and the state
//  - POST /o/oauth2/token           the authorization_code grant (checking
//                                   the redirect URI and the PKCE verifier)
//                                   and the refresh_token grant
// Every Drive call needs "Authorization: Bearer" with the current access
// token; a missing header, an expired or an unknown token gets 401 with the
// service's error object. Listings come in pages of at most `pageSize`
// items, whatever maxResults asks.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "oauth/OAuth2.h"
#include "rt/Array.h"
#include "rt/Json.h"
#include "rt/Record.h"
#include "rt/StringTools.h"
#include "support/LoopbackHttpServer.h"

namespace qntest {

class FakeGoogleDrive {
 public:
  static constexpr const char* FOLDER_TYPE = "application/vnd.google-apps.folder";
  // The root has no entry of its own, so asking for its metadata gives 404; multipart() accepts it
  // as a parent by comparing with this id.
  static constexpr const char* ROOT_ID = "0AAroot";

  std::string clientId = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.example.com";
  std::string clientSecret = "Abcdefghijklmnopqrstuvwx";
  // A code exchange and a refresh both overwrite this under the mutex, so a test that reads it
  // while requests run should use currentAccessToken().
  std::string validToken = "ya29.valid-token";
  std::string expiredToken = "ya29.expired-token";
  std::string refreshToken = "1//refresh-token";
  // When set, a refresh also hands out a new refresh token and spends the
  // old one.
  bool rotateRefreshTokens = false;
  // The smaller of this and maxResults wins: with 3 here, maxResults=100 gives up to 3 items and
  // maxResults=2 gives up to 2.
  std::size_t pageSize = 3;
  // From this page on (0 is the first) the listing fails with a back-end
  // error; none when negative.
  int failListingAt = -1;
  // When set, content downloads answer with a redirect to this URL.
  std::string redirectMediaTo;

  // addFolder() and addFile() fill this by position, so a change in the order of the fields must
  // be made there too.
  struct Entry {
    std::string id;
    std::string title;
    std::string mimeType;
    std::vector<std::string> parents;  // ids; ROOT_ID for the root
    std::string content;
    bool trashed = false;
  };

  // The callback keeps this, so the object must not move; its mutex already prevents copying and
  // moving.
  FakeGoogleDrive() : server_([this](const HttpExchange& ex) { return handle(ex); }) {}

  // Drops the last character of the server's URL; resource() then appends a path that starts with
  // a slash.
  std::string url() const {
    std::string u = server_.url();
    u.pop_back();
    return u;
  }
  LoopbackHttpServer& server() { return server_; }

  // An entry may have several parents, named by id; left out, the parent is the root.
  std::string addFolder(const std::string& title, const std::vector<std::string>& parents = {ROOT_ID}) {
    return add({"", title, FOLDER_TYPE, parents, "", false});
  }
  std::string addFile(const std::string& title, const std::string& content,
                      const std::vector<std::string>& parents = {ROOT_ID}, const std::string& type = "text/plain") {
    return add({"", title, type, parents, content, false});
  }
  // Replaces whatever id the entry came with. A first folder becomes "1F1Xy_z-" and a file after
  // it "1f2Xy_z-". Parent ids are stored unchecked here, while multipart() refuses unknown ones.
  std::string add(Entry e) {
    std::lock_guard lock(m_);
    e.id = "1" + std::string(e.mimeType == FOLDER_TYPE ? "F" : "f") + std::to_string(++lastId_) + "Xy_z-";
    entries_.push_back(e);
    return e.id;
  }
  // Returns a copy made under the lock, so later uploads do not change what the caller holds;
  // nullopt means no such id.
  std::optional<Entry> entry(const std::string& id) {
    std::lock_guard lock(m_);
    const Entry* e = find(id);
    return e ? std::optional<Entry>(*e) : std::nullopt;
  }
  std::optional<Entry> byTitle(const std::string& title) {
    std::lock_guard lock(m_);
    // Titles need not be unique; the entry added first wins.
    for (const Entry& e : entries_)
      if (e.title == title) return e;
    return std::nullopt;
  }
  // The tokens as they stand now (a refresh replaces them).
  std::string currentAccessToken() {
    std::lock_guard lock(m_);
    return validToken;
  }
  std::string currentRefreshToken() {
    std::lock_guard lock(m_);
    return refreshToken;
  }
  // The exchanges with the Drive API alone (no token endpoints).
  std::size_t driveCalls() {
    std::size_t n = 0;
    for (const HttpExchange& ex : server_.exchanges())
      if (ex.path.find("/drive/v2/") != std::string::npos) ++n;
    return n;
  }
  // Matches any part of the path, so "/drive/v2/files" picks up upload calls as well; pass
  // "/upload/" to get those alone.
  std::vector<HttpExchange> calls(const std::string& pathPart) {
    std::vector<HttpExchange> out;
    for (const HttpExchange& ex : server_.exchanges())
      if (ex.path.find(pathPart) != std::string::npos) out.push_back(ex);
    return out;
  }

  // The service's error object: {"error": {"errors": [...], "code", "message"}}.
  static HttpAnswer apiError(int status, const std::string& reason, const std::string& message,
                             const std::string& location = "", const std::map<std::string, std::string>& headers = {}) {
    // The message appears twice, in the detail and at the top of the error. Json::stringify does
    // the quoting, so messages may include text from the request, such as a media type.
    auto detail = rt::makeRecord({{"domain", rt::Dynamic("global")}, {"reason", rt::Dynamic(reason)},
                                  {"message", rt::Dynamic(message)}});
    if (!location.empty()) {
      // Only "Authorization" is reported as a header; names such as "pageToken" count as
      // parameters. An empty location leaves out both fields.
      detail.asRecord()->set("locationType", rt::Dynamic(location == "Authorization" ? "header" : "parameter"));
      detail.asRecord()->set("location", rt::Dynamic(location));
    }
    auto errors = std::make_shared<rt::Array>();
    errors->push(detail);
    auto error = rt::makeRecord({{"errors", rt::Dynamic::fromObject(errors)}, {"code", rt::Dynamic(status)},
                                 {"message", rt::Dynamic(message)}});
    return HttpAnswer(status, rt::Json::stringify(rt::makeRecord({{"error", error}})), "application/json; charset=UTF-8",
                      headers);
  }

 private:
  // The caller must hold m_. The pointer lasts only until entries_ grows, so use it before adding
  // an entry.
  const Entry* find(const std::string& id) const {
    for (const Entry& e : entries_)
      if (e.id == id) return &e;
    return nullptr;
  }
  // std::as_const selects the const overload; without it this method would call itself without
  // end. Casting const away is allowed because the object itself is not const here.
  Entry* find(const std::string& id) { return const_cast<Entry*>(std::as_const(*this).find(id)); }

  static std::string extensionOf(const std::string& title) {
    std::size_t dot = title.rfind('.');
    // "report.tar.gz" gives "gz". "README" and ".profile" give an empty string, as a dot in first
    // place starts a hidden name and no extension.
    return dot == std::string::npos || dot == 0 ? std::string() : title.substr(dot + 1);
  }

  // Builds the JSON used both for single files and for the items of a listing, so a change here
  // shows in both.
  rt::Dynamic resource(const Entry& e) const {
    auto r = std::make_shared<rt::Record>();
    r->set("kind", rt::Dynamic("drive#file"));
    r->set("id", rt::Dynamic(e.id));
    // Made from the id alone, so it stays the same when a PUT replaces the content.
    r->set("etag", rt::Dynamic("\"etag-" + e.id + "\""));
    r->set("selfLink", rt::Dynamic(url() + "/drive/v2/files/" + e.id));
    r->set("title", rt::Dynamic(e.title));
    r->set("mimeType", rt::Dynamic(e.mimeType));
    auto labels = rt::makeRecord({{"starred", rt::Dynamic(false)}, {"trashed", rt::Dynamic(e.trashed)}});
    r->set("labels", labels);
    r->set("createdDate", rt::Dynamic("2026-11-30T08:00:00.000Z"));
    r->set("modifiedDate", rt::Dynamic("2026-12-01T10:00:00.000Z"));
    r->set("explicitlyTrashed", rt::Dynamic(e.trashed));
    auto parents = std::make_shared<rt::Array>();
    for (const std::string& p : e.parents)
      parents->push(rt::makeRecord({{"kind", rt::Dynamic("drive#parentReference")},
                                    {"id", rt::Dynamic(p)},
                                    {"isRoot", rt::Dynamic(p == ROOT_ID)}}));
    r->set("parents", rt::Dynamic::fromObject(parents));
    auto owners = std::make_shared<rt::Array>();
    owners->push(rt::Dynamic("Ada Lovelace"));
    r->set("ownerNames", rt::Dynamic::fromObject(owners));
    r->set("lastModifyingUserName", rt::Dynamic("Ada Lovelace"));
    r->set("editable", rt::Dynamic(true));
    // Folders and the service's own document types have no stored bytes to describe, so they get
    // no size, checksum or file name fields.
    if (e.mimeType != FOLDER_TYPE && e.mimeType.rfind("application/vnd.google-apps.", 0) != 0) {
      r->set("originalFilename", rt::Dynamic(e.title));
      r->set("fileExtension", rt::Dynamic(extensionOf(e.title)));
      // Sent as a decimal string and not as a number, so a client has to parse it.
      r->set("fileSize", rt::Dynamic(std::to_string(e.content.size())));
      r->set("md5Checksum", rt::Dynamic("0123456789abcdef0123456789abcdef"));
    }
    return rt::Dynamic::fromObject(r);
  }

  HttpAnswer ok(const Entry& e) const {
    return HttpAnswer(200, rt::Json::stringify(resource(e)), "application/json; charset=UTF-8");
  }
  static HttpAnswer notFound(const std::string& id) {
    return apiError(404, "notFound", "File not found: " + id, "fileId");
  }

  HttpAnswer handle(const HttpExchange& ex) {
    // Held for the whole request, so the helpers below run under it and must not lock again.
    std::lock_guard lock(m_);
    if (ex.path == "/o/oauth2/auth" && ex.method == "GET") return consent(ex);
    // Matched for any method, because token() itself answers 405 to anything but POST.
    if (ex.path == "/o/oauth2/token") return token(ex);
    if (ex.path == "/oauth2/v2/tokeninfo") return tokenInfo(ex);
    std::string auth = ex.header("authorization");
    const std::map<std::string, std::string> challenge = {{"WWW-Authenticate", "Bearer realm=\"https://accounts.example.com/\""}};
    if (auth.empty()) return apiError(401, "required", "Login Required", "Authorization", challenge);
    // Compared with the token as it stands now, so one replaced by a refresh or an exchange gets
    // the same 401 as an unknown one.
    if (auth != "Bearer " + validToken) return apiError(401, "authError", "Invalid Credentials", "Authorization", challenge);
    auto query = ex.query();
    const std::string files = "/drive/v2/files", upload = "/upload/drive/v2/files";
    if (ex.method == "GET" && ex.path == files) return list(query);
    if (ex.method == "GET" && ex.path.rfind(files + "/", 0) == 0) {
      // The id is whatever follows "files/", URL-decoded before the lookup because clients may
      // escape it.
      std::string id = rt::StringTools::urlDecode(ex.path.substr(files.size() + 1));
      const Entry* e = find(id);
      if (!e) return notFound(id);
      // Comes after the lookup, so a missing file still gives 404. The short HTML body lets a test
      // notice a client that takes the redirect page for the content.
      if (query["alt"] == "media" && !redirectMediaTo.empty())
        return HttpAnswer(302, "<html>moved</html>", "text/html", {{"Location", redirectMediaTo}});
      if (query["alt"] == "media") return media(*e, ex.header("range"));
      return ok(*e);
    }
    if (ex.method == "POST" && ex.path == upload) {
      if (query["uploadType"] != "multipart") return apiError(400, "badRequest", "Unsupported upload type");
      return multipart(ex);
    }
    if (ex.method == "PUT" && ex.path.rfind(upload + "/", 0) == 0) {
      std::string id = rt::StringTools::urlDecode(ex.path.substr(upload.size() + 1));
      Entry* e = find(id);
      if (!e) return notFound(id);
      // Checked after the id, so an unknown file gives 404 even when the upload type is wrong too.
      if (query["uploadType"] != "media") return apiError(400, "badRequest", "Unsupported upload type");
      std::string type = ex.header("content-type");
      // A missing media type, or one without a slash, is refused before anything in the entry
      // changes.
      if (type.empty() || type.find('/') == std::string::npos)
        return apiError(400, "badContent", "Media type '" + type + "' is not supported.");
      e->content = ex.body;
      // The header value becomes the file's type, parameters included; title, parents and id stay
      // as they were.
      e->mimeType = type;
      return ok(*e);
    }
    return apiError(404, "notFound", "Not Found");
  }

  // Takes the map by non-const reference because operator[] may insert the name it looks up.
  HttpAnswer list(std::map<std::string, std::string>& query) {
    std::size_t from = 0;
    int pageIndex = 0;
    if (query.count("pageToken")) {
      std::string t = query["pageToken"];
      std::size_t at = t.find('@');
      if (t.rfind("page~", 0) != 0 || at == std::string::npos)
        return apiError(400, "invalid", "Invalid Value", "pageToken");
      // "page~3@1" means go on at item 3 as page 1. The page number is there for failListingAt
      // alone; the offset picks the items.
      from = std::stoul(t.substr(5, at - 5));
      pageIndex = std::stoi(t.substr(at + 1));
    }
    // With failListingAt at 1 the first page succeeds and later ones fail, so a client meets the
    // error with part of the list in hand.
    if (failListingAt >= 0 && pageIndex >= failListingAt) return apiError(500, "backendError", "Backend Error");
    int max = query.count("maxResults") ? std::stoi(query["maxResults"]) : 100;
    if (max < 0 || max > 1000) return apiError(400, "invalid", "Invalid Value", "maxResults");
    bool notTrashed = query["q"] == "trashed=false";
    if (query.count("q") && !notTrashed) return apiError(400, "invalid", "Invalid Value", "q");
    // The pointers into entries_ hold because the mutex is kept and nothing is added while the
    // page is built.
    std::vector<const Entry*> shown;
    for (const Entry& e : entries_)
      if (!notTrashed || !e.trashed) shown.push_back(&e);
    // Seven shown entries at three a page give ranges 0-3, 3-6 and 6-7, the end not included. An
    // offset past the end gives an empty page.
    std::size_t to = std::min(shown.size(), from + std::min<std::size_t>(pageSize, static_cast<std::size_t>(max)));
    auto items = std::make_shared<rt::Array>();
    for (std::size_t i = from; i < to; ++i) items->push(resource(*shown[i]));
    auto r = rt::makeRecord({{"kind", rt::Dynamic("drive#fileList")}, {"etag", rt::Dynamic("\"list\"")}});
    // Absent on the last page, which is how the client knows to stop.
    if (to < shown.size()) r.asRecord()->set("nextPageToken", rt::Dynamic("page~" + std::to_string(to) + "@" + std::to_string(pageIndex + 1)));
    r.asRecord()->set("items", rt::Dynamic::fromObject(items));
    return HttpAnswer(200, rt::Json::stringify(r), "application/json; charset=UTF-8");
  }

  // Without a range the whole content goes out with 200; a range gives 206 or 416. Folders are
  // refused first, with or without a range.
  static HttpAnswer media(const Entry& e, const std::string& range) {
    if (e.mimeType == FOLDER_TYPE) return apiError(403, "fileNotDownloadable", "Only files with binary content can be downloaded.");
    if (range.empty()) return HttpAnswer(200, e.content, e.mimeType);
    std::size_t size = e.content.size();
    // Built ahead because several checks below return it; its Content-Range tells the client the
    // real size.
    HttpAnswer unsatisfiable = apiError(416, "requestedRangeNotSatisfiable", "Request range not satisfiable", "",
                                        {{"Content-Range", "bytes */" + std::to_string(size)}});
    std::size_t dash = range.find('-');
    if (range.rfind("bytes=", 0) != 0 || dash == std::string::npos) return unsatisfiable;
    std::string a = range.substr(6, dash - 6), b = range.substr(dash + 1);
    auto digits = [](const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; };
    // The start is required and the end may be left out. So "bytes=-5" gets 416, and so does a
    // list such as "bytes=0-1,4-5", whose second half is not all digits.
    if (!digits(a) || (!b.empty() && !digits(b))) return unsatisfiable;
    // For ten bytes, "bytes=4-" gives 4 to 9. With empty content size - 1 wraps round to a huge
    // number, but from >= size on the next line refuses before it is used.
    std::size_t from = std::stoull(a), to = b.empty() ? size - 1 : std::stoull(b);
    if (from > to || from >= size) return unsatisfiable;
    // An end past the content is clipped, so "bytes=4-99" on ten bytes sends six, labelled "bytes
    // 4-9/10".
    to = std::min(to, size - 1);
    return HttpAnswer(206, e.content.substr(from, to - from + 1), e.mimeType,
                      {{"Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" +
                                             std::to_string(size)}});
  }

  // multipart/related: the JSON metadata, then the media, each a part
  // opened by the delimiter line; the body ends with the close delimiter.
  HttpAnswer multipart(const HttpExchange& ex) {
    std::string type = ex.header("content-type");
    const std::string prefix = "multipart/related; boundary=";
    if (type.rfind(prefix, 0) != 0)
      return apiError(400, "badContent", "Bad content type. Please use multipart.");
    std::string boundary = type.substr(prefix.size());
    // The boundary may come in quotes; the first and last characters are then cut off.
    if (boundary.size() >= 2 && boundary.front() == '"') boundary = boundary.substr(1, boundary.size() - 2);
    const std::string& body = ex.body;
    // The first delimiter starts the body and has no line break before it; the later ones own the
    // CRLF in front of them, which is therefore not part of the content.
    std::string open = "--" + boundary + "\r\n", next = "\r\n--" + boundary, close = "\r\n--" + boundary + "--";
    auto malformed = [] { return apiError(400, "badRequest", "Malformed multipart body."); };
    if (body.rfind(open, 0) != 0) return malformed();
    std::size_t end = body.rfind(close);
    // After the close delimiter only the end of the body or a single CRLF is accepted.
    if (end == std::string::npos || (end + close.size() != body.size() && body.substr(end + close.size()) != "\r\n"))
      return malformed();
    // Parts are split at every delimiter, as a MIME reader does.
    std::vector<std::string> parts;
    std::size_t at = open.size();
    for (;;) {
      std::size_t d = body.find(next, at);
      parts.push_back(body.substr(at, d - at));
      // The close delimiter itself starts with the text in next, so the search stops there and the
      // part before it is the last.
      if (d >= end) break;
      at = d + next.size() + 2;  // past the delimiter and its CRLF
    }
    // A boundary that also occurs inside the media yields a third part and is refused, so a client
    // must pick one that is not in its data.
    if (parts.size() != 2) return malformed();
    auto split = [](const std::string& part, std::string& headers, std::string& content) {
      // Splits at the first blank line only; later blank lines stay in the content. A part without
      // headers has no such line to find and makes the body malformed.
      std::size_t blank = part.find("\r\n\r\n");
      if (blank == std::string::npos) return false;
      headers = part.substr(0, blank);
      content = part.substr(blank + 4);
      return true;
    };
    std::string metaHeaders, meta, mediaHeaders, media;
    if (!split(parts[0], metaHeaders, meta) || !split(parts[1], mediaHeaders, media)) return malformed();
    // The match is exact, in case as well as in the single space after the colon.
    if (metaHeaders.find("Content-Type: application/json") == std::string::npos)
      return apiError(400, "badContent", "Metadata part must be application/json.");
    std::size_t ct = mediaHeaders.find("Content-Type: ");
    if (ct == std::string::npos) return malformed();
    rt::Dynamic m;
    try {
      m = rt::Json::parse(meta);
    } catch (const std::exception&) {
      return apiError(400, "parseError", "Parse Error");
    }
    Entry e;
    e.title = m.get("title").isString() ? m.get("title").asString() : "Untitled";
    // 14 is the length of "Content-Type: ". The rest of the header block is taken as the type, so
    // this must be the last header of the media part. A type in the JSON metadata is not used.
    e.mimeType = mediaHeaders.substr(ct + 14);
    e.content = media;
    if (const rt::Array* ps = m.get("parents").asArray()) {
      for (const rt::Dynamic& p : ps->items) {
        std::string id = p.get("id").toString();
        // An unknown parent ends the upload before the entry is stored, so a refused request
        // leaves nothing behind.
        if (id != ROOT_ID && !find(id)) return notFound(id);
        e.parents.push_back(id);
      }
    }
    // A missing or empty parent list puts the file in the root.
    if (e.parents.empty()) e.parents.push_back(ROOT_ID);
    // The ending "Up" tells an uploaded file from one seeded by add(), whose ids end in "Xy_z-".
    e.id = "1f" + std::to_string(++lastId_) + "Up";
    entries_.push_back(e);
    return ok(entries_.back());
  }

  // Here "error" is a plain string, unlike the nested object of apiError(), so a client needs to
  // read the two shapes differently.
  static HttpAnswer oauthError(int status, const std::string& error, const std::string& description) {
    return HttpAnswer(status, rt::Json::stringify(rt::makeRecord(
                                  {{"error", rt::Dynamic(error)}, {"error_description", rt::Dynamic(description)}})),
                      "application/json; charset=utf-8");
  }

  HttpAnswer tokenInfo(const HttpExchange& ex) {
    // A POST gives the token in its form body, another method in the query string.
    auto fields = ex.method == "POST" ? ex.fields() : ex.query();
    if (!fields.count("access_token")) return oauthError(400, "invalid_request", "Missing access_token");
    // A replaced token gets 400 here, while a file call with the same token gets 401.
    if (fields["access_token"] != validToken) return oauthError(400, "invalid_token", "Invalid Value");
    auto r = rt::makeRecord({{"issued_to", rt::Dynamic(clientId)},
                             {"audience", rt::Dynamic(clientId)},
                             {"scope", rt::Dynamic("https://www.googleapis.com/auth/drive")},
                             {"expires_in", rt::Dynamic(3599)},
                             {"access_type", rt::Dynamic("offline")}});
    return HttpAnswer(200, rt::Json::stringify(r), "application/json; charset=UTF-8");
  }

  HttpAnswer token(const HttpExchange& ex) {
    if (ex.method != "POST") return oauthError(405, "invalid_request", "Method not allowed");
    // Only the start is compared, so a charset parameter after the media type is allowed.
    if (ex.header("content-type").rfind("application/x-www-form-urlencoded", 0) != 0)
      return oauthError(400, "invalid_request", "Invalid content type");
    auto f = ex.fields();
    // Checked before the grant type, so wrong credentials give 401 for both grants and do not
    // spend a code.
    if (f["client_id"] != clientId || f["client_secret"] != clientSecret)
      return oauthError(401, "invalid_client", "Unauthorized");
    if (f["grant_type"] == "authorization_code") return exchange(f);
    if (f["grant_type"] != "refresh_token") return oauthError(400, "unsupported_grant_type", "Invalid grant_type");
    if (f["refresh_token"] != refreshToken) return oauthError(400, "invalid_grant", "Token has been expired or revoked.");
    // The previous access token stops working at once. With lastId_ at 4 the new one is
    // "ya29.fresh-5", and a rotated refresh token takes the same number.
    validToken = "ya29.fresh-" + std::to_string(++lastId_);
    auto r = rt::makeRecord({{"access_token", rt::Dynamic(validToken)},
                             {"expires_in", rt::Dynamic(3599)},
                             {"scope", rt::Dynamic("https://www.googleapis.com/auth/drive")},
                             {"token_type", rt::Dynamic("Bearer")}});
    // Without rotation the answer has no refresh_token, and the client must go on using the one it
    // has.
    if (rotateRefreshTokens) {
      refreshToken = "1//rotated-" + std::to_string(lastId_);
      r.asRecord()->set("refresh_token", rt::Dynamic(refreshToken));
    }
    return HttpAnswer(200, rt::Json::stringify(r), "application/json; charset=utf-8");
  }

  // Ties a code to the request that produced it; exchange() compares these values with what the
  // client sends later.
  struct Grant {
    std::string redirectUri, challenge, method;
  };

  HttpAnswer consent(const HttpExchange& ex) {
    auto q = ex.query();
    if (q["response_type"] != "code" || q["client_id"] != clientId || q["redirect_uri"].empty() || q["scope"].empty())
      return HttpAnswer(400, "Error 400: invalid_request", "text/html");
    // The first code might be "4/0A1-x+y". Slash and plus need URL encoding, so a client that
    // mishandles the code sends one that exchange() does not know.
    std::string code = "4/0A" + std::to_string(++lastId_) + "-x+y";
    grants_[code] = {q["redirect_uri"], q["code_challenge"], q["code_challenge_method"]};
    // A single flag set by the latest consent; exchange() reads it to decide whether to hand out a
    // refresh token.
    offline_ = q["access_type"] == "offline";
    std::string back = q["redirect_uri"] + "?state=" + rt::StringTools::urlEncode(q["state"]) +
                       "&code=" + rt::StringTools::urlEncode(code) + "&scope=" + rt::StringTools::urlEncode(q["scope"]);
    return HttpAnswer(302, "", "text/html", {{"Location", back}});
  }

  HttpAnswer exchange(std::map<std::string, std::string>& f) {
    auto it = grants_.find(f["code"]);
    if (it == grants_.end()) return oauthError(400, "invalid_grant", "Malformed auth code.");
    Grant g = it->second;
    // The code is spent before the redirect URI and verifier are compared, so a failed attempt
    // needs a new consent. The copy above is needed because the erase destroys the grant.
    grants_.erase(it);
    if (f["redirect_uri"] != g.redirectUri) return oauthError(400, "redirect_uri_mismatch", "Bad Request");
    // Without a recorded challenge the verifier is ignored; with one, any method but S256 fails.
    if (!g.challenge.empty() &&
        (g.method != "S256" || oauth::OAuth2::codeChallenge(f["code_verifier"]) != g.challenge))
      return oauthError(400, "invalid_grant", "Invalid code verifier.");
    // Replaced only after the checks have passed, so a refused exchange leaves the current token
    // working.
    validToken = "ya29.granted-" + std::to_string(++lastId_);
    auto r = rt::makeRecord({{"access_token", rt::Dynamic(validToken)},
                             {"expires_in", rt::Dynamic(3599)},
                             {"scope", rt::Dynamic("https://www.googleapis.com/auth/drive")},
                             {"token_type", rt::Dynamic("Bearer")}});
    // Only an offline grant comes with a refresh token.
    if (offline_) r.asRecord()->set("refresh_token", rt::Dynamic(refreshToken));
    return HttpAnswer(200, rt::Json::stringify(r), "application/json; charset=utf-8");
  }

  std::map<std::string, Grant> grants_;
  bool offline_ = false;
  std::mutex m_;
  std::vector<Entry> entries_;
  // Shared by entries, codes and tokens, so numbers do not repeat between them, and file ids need
  // not be consecutive.
  int lastId_ = 0;
  // Stays last, so that it is built after the state its callback works on and is destroyed before
  // it.
  LoopbackHttpServer server_;
};

}  // namespace qntest
