/*
 * Answers HTTP requests from entries held in memory, so that a client can be taken through
 * sign-in, listing, upload and download. Requests enter handle(), which sends the two OAuth paths
 * to authorize() and token() and puts the rest through checks of method, token, media type and
 * JSON argument, in that order, before a route runs. Tests seed and inspect the same entries
 * through public methods that take the mutex the request side uses. authorize() stores a grant
 * under its code and token() removes it, so a code must come from the first before the second
 * accepts it.
 */
#pragma once

// A loopback stand-in for the parts of Dropbox's HTTP API v2 that the
// provider speaks: RPC calls (list_folder with its continuation,
// get_metadata) take a JSON body and need the JSON media type; content calls
// (upload, download) take their argument in "Dropbox-API-Arg" and upload
// needs the octet-stream type. Every call needs "Authorization: Bearer"
// with the one valid token; an expired or unknown token gets 401 with the
// service's error object, a missing header or a wrong media type 400 with
// its error text. Listings come in pages of PAGE entries.
//
// The authorisation side: GET "/oauth2/authorize" sends the browser back
// to its redirect_uri with a fresh code and the state it was given (or
// `stateBack` when set), keeping the client id, redirect URI and PKCE
// challenge of that code; POST "/oauth2/token" exchanges the code once,
// checking the client's credentials, the redirect URI and the verifier,
// and answers the valid token with its lifetime and a refresh token.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "oauth/OAuth2.h"
#include "rt/Json.h"
#include "rt/Record.h"
#include "support/LoopbackHttpServer.h"

namespace qntest {

class FakeDropbox {
 public:
  // Five entries come as pages of 2, 2 and 1, with cursors "cursor-2", "cursor-4" and "cursor-5";
  // has_more is false on the last.
  static constexpr std::size_t PAGE = 2;
  std::string validToken = "sl.valid-token";
  std::string expiredToken = "sl.expired-token";
  std::string clientId = "abcdefghijklmno";
  std::string clientSecret = "pqrstuvwxyz0123";
  std::string refreshToken = "rt-1/Az==";
  // Once set, even to an empty string, this replaces the state of the request, so a test can see
  // what a client does with a state it did not send.
  std::optional<std::string> stateBack;
  int exchanges = 0;  // token requests that got a token
  // Names the check that refused last in token(), such as "redirect_uri"; a later success does not
  // clear it.
  std::string lastTokenError;
  // A call of this route (as "files/get_metadata") answers with this
  // status and no JSON, as a failing service does.
  std::string failingRoute;
  // Used when failingRoute matches. That test comes after the token checks and before the media
  // type check, so a call with a bad token still gets its 401.
  int failingStatus = 500;

  struct Entry {
    std::string tag;  // "file" or "folder"
    std::string pathDisplay;
    std::string id;
    std::string content;
  };

  // The callback keeps this, so the object must stay at its address; the mutex member already
  // rules out copying and moving.
  FakeDropbox() : server_([this](const HttpExchange& ex) { return handle(ex); }) {}

  std::string url() const {
    std::string u = server_.url();
    u.pop_back();
    return u;
  }
  LoopbackHttpServer& server() { return server_; }

  // Where the service's page sends the browser once the user allows the
  // access on the authorisation page at authorizeUrl: the redirect address
  // with a code and the state (stateBack when set).
  std::string allow(const std::string& authorizeUrl) {
    HttpExchange ex;
    ex.method = "GET";
    ex.path = "/oauth2/authorize";
    // Keeps the text from the path on, query included. A URL without that path makes substr throw.
    ex.target = authorizeUrl.substr(authorizeUrl.find(ex.path));
    // authorize() changes grants_ and lastCode_ without locking, so the lock is taken here, as
    // handle() does for a real request.
    std::lock_guard lock(m_);
    // A refused request carries no Location, and the lookup then yields an empty string.
    return authorize(ex).headers["Location"];
  }

  void addFolder(const std::string& path) { add("folder", path, ""); }
  void addFile(const std::string& path, const std::string& content) { add("file", path, content); }
  // Compares without regard to case and gives an empty string when no entry has the path.
  std::string idOf(const std::string& path) {
    std::lock_guard lock(m_);
    for (const Entry& e : entries_)
      if (lower(e.pathDisplay) == lower(path)) return e.id;
    return "";
  }
  std::string contentOf(const std::string& path) {
    std::lock_guard lock(m_);
    for (const Entry& e : entries_)
      if (lower(e.pathDisplay) == lower(path)) return e.content;
    // Tells a missing entry from a file whose content is empty.
    return "<none>";
  }

 private:
  static std::string lower(std::string s) {
    // std::tolower is undefined for negative values, which a plain char can hold, hence the cast
    // to unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  // Stores the path as given, with no check for duplicates or parent folders; on duplicates the
  // lookups return the entry added first. Ids count up from "id:1" and share their counter with
  // upload().
  void add(const std::string& tag, const std::string& path, const std::string& content) {
    std::lock_guard lock(m_);
    entries_.push_back({tag, path, "id:" + std::to_string(++lastId_), content});
  }

  rt::Dynamic metadata(const Entry& e, bool withTag) const {
    // "/Docs/a.txt" gives "a.txt". Without a slash, rfind returns npos, npos + 1 wraps to 0 and
    // the whole path is the name.
    std::string name = e.pathDisplay.substr(e.pathDisplay.rfind('/') + 1);
    auto r = std::make_shared<rt::Record>();
    // Listings and get_metadata carry the tag; upload and download results go without it.
    if (withTag) r->set(".tag", rt::Dynamic(e.tag));
    r->set("name", rt::Dynamic(name));
    r->set("path_lower", rt::Dynamic(lower(e.pathDisplay)));
    r->set("path_display", rt::Dynamic(e.pathDisplay));
    r->set("id", rt::Dynamic(e.id));
    if (e.tag == "file") {
      r->set("client_modified", rt::Dynamic("2026-12-01T10:00:00Z"));
      r->set("server_modified", rt::Dynamic("2026-12-01T10:00:05Z"));
      r->set("rev", rt::Dynamic("0123456789abcdef"));
      r->set("size", rt::Dynamic(static_cast<double>(e.content.size())));
    }
    return rt::Dynamic::fromObject(r);
  }

  static HttpAnswer apiError(int status, const std::string& tag, const std::string& summary) {
    // Both strings enter the JSON unescaped, so they must hold no quotes or backslashes.
    return HttpAnswer(status, "{\"error_summary\": \"" + summary + "\", \"error\": {\".tag\": \"" + tag + "\"}}");
  }
  static HttpAnswer textError(const std::string& route, const std::string& what) {
    return HttpAnswer(400, "Error in call to API function \"" + route + "\": " + what, "text/plain; charset=utf-8");
  }

  // Takes an exact id or a path in any case. The caller must hold m_, and the pointer lasts only
  // until entries_ grows.
  const Entry* find(const std::string& pathOrId) const {
    for (const Entry& e : entries_)
      if (e.id == pathOrId || lower(e.pathDisplay) == lower(pathOrId)) return &e;
    return nullptr;
  }

  // What token() must compare with the later request. An empty challenge means that the browser
  // request used no PKCE.
  struct Grant {
    std::string redirectUri, challenge, method;
  };

  HttpAnswer authorize(const HttpExchange& ex) {
    auto q = ex.query();
    if (q["response_type"] != "code" || q["client_id"] != clientId || q["redirect_uri"].empty())
      return HttpAnswer(400, "Bad authorisation request", "text/plain");
    // The first code is "code-1/x+y". Slash and plus need URL encoding, so a client that
    // mishandles it on the way back sends a code that token() does not find.
    std::string code = "code-" + std::to_string(++lastCode_) + "/x+y";
    grants_[code] = {q["redirect_uri"], q["code_challenge"], q["code_challenge_method"]};
    // Starts the query with "?", so the redirect URI must not have a query of its own.
    std::string back = q["redirect_uri"] + "?code=" + rt::StringTools::urlEncode(code) +
                       "&state=" + rt::StringTools::urlEncode(stateBack.value_or(q["state"]));
    return HttpAnswer(302, "", "text/html", {{"Location", back}});
  }

  HttpAnswer tokenError(const std::string& what) {
    lastTokenError = what;
    return HttpAnswer(400, "{\"error\": \"invalid_grant\", \"error_description\": \"" + what + "\"}");
  }

  HttpAnswer token(const HttpExchange& ex) {
    auto f = ex.fields();
    if (f["grant_type"] != "authorization_code") return tokenError("grant_type");
    if (f["client_id"] != clientId || f["client_secret"] != clientSecret) return tokenError("client");
    auto it = grants_.find(f["code"]);
    if (it == grants_.end()) return tokenError("code");
    // Copied before the erase, which destroys the stored grant.
    Grant g = it->second;
    // Erased ahead of the two checks below, so a wrong redirect URI or verifier spends the code as
    // well. A wrong grant type or client, refused above, leaves it usable.
    grants_.erase(it);
    if (f["redirect_uri"] != g.redirectUri) return tokenError("redirect_uri");
    // With a challenge on record only the S256 method passes; without one the verifier is not
    // looked at.
    if (!g.challenge.empty() &&
        (g.method != "S256" || oauth::OAuth2::codeChallenge(f["code_verifier"]) != g.challenge))
      return tokenError("code_verifier");
    ++exchanges;
    return HttpAnswer(200, "{\"access_token\": \"" + validToken + "\", \"token_type\": \"bearer\", "
                           "\"expires_in\": 14400, \"refresh_token\": \"" + refreshToken + "\"}");
  }

  HttpAnswer handle(const HttpExchange& ex) {
    if (ex.path == "/oauth2/authorize" && ex.method == "GET") {
      std::lock_guard lock(m_);
      return authorize(ex);
    }
    if (ex.path == "/oauth2/token" && ex.method == "POST") {
      std::lock_guard lock(m_);
      return token(ex);
    }
    std::string route = ex.path.size() > 3 ? ex.path.substr(3) : ex.path;  // after "/2/"
    if (ex.method != "POST") return textError(route, "Unsupported method");
    std::string auth = ex.header("authorization");
    if (auth.empty()) return textError(route, "Must provide HTTP header \"Authorization\" or URL parameter \"authorization\".");
    // An expired token and an unknown one both give 401 but differ in the error tag, so a client
    // can tell them apart.
    if (auth == "Bearer " + expiredToken) return apiError(401, "expired_access_token", "expired_access_token/.");
    if (auth != "Bearer " + validToken) return apiError(401, "invalid_access_token", "invalid_access_token/..");
    std::lock_guard lock(m_);
    if (route == failingRoute) return HttpAnswer(failingStatus, "Internal error", "text/plain");
    // Decides two things below: which media type rule applies, and whether the argument is read
    // from the header or the body.
    bool content = route == "files/upload" || route == "files/download";
    std::string type = ex.header("content-type");
    // The comparison is exact: the charset form needs its one space and lower case.
    if (!content && type != "application/json" && type != "application/json; charset=utf-8")
      return textError(route, "Bad HTTP \"Content-Type\" header: \"" + type +
                                  "\".  Expecting one of \"application/json\", \"application/json; charset=utf-8\", "
                                  "\"text/plain; charset=dropbox-cors-hack\".");
    if (route == "files/upload" && type != "application/octet-stream")
      return textError(route, "Bad HTTP \"Content-Type\" header: \"" + type +
                                  "\".  Expecting one of \"application/octet-stream\", "
                                  "\"text/plain; charset=dropbox-cors-hack\".");
    rt::Dynamic arg;
    try {
      arg = rt::Json::parse(content ? ex.header("dropbox-api-arg") : ex.body);
    } catch (const std::exception& e) {
      return textError(route, std::string("could not decode input as JSON: ") + e.what());
    }
    if (route == "files/list_folder") return page(0);
    if (route == "files/list_folder/continue") {
      std::string cursor = arg.get("cursor").toString();
      // "cursor-4" goes on at entry 4; a cursor without the prefix gets the 409 that tells the
      // client to start again.
      if (cursor.rfind("cursor-", 0) != 0) return apiError(409, "reset", "reset/");
      return page(std::stoul(cursor.substr(7)));
    }
    if (route == "files/get_metadata") {
      const Entry* e = find(arg.get("path").toString());
      if (!e) return notFound();
      return HttpAnswer(200, rt::Json::stringify(metadata(*e, true)));
    }
    if (route == "files/upload") return upload(arg, ex.body);
    if (route == "files/download") {
      const Entry* e = find(arg.get("path").toString());
      // A folder cannot be downloaded and answers like a missing path.
      if (!e || e->tag != "file") return notFound();
      HttpAnswer a(200, e->content, "application/octet-stream",
                   {{"Dropbox-API-Result", rt::Json::stringify(metadata(*e, false))}});
      std::string range = ex.header("range");
      if (range.rfind("bytes=", 0) == 0) {
        std::size_t dash = range.find('-');
        std::size_t from = std::stoul(range.substr(6, dash - 6)), to = std::stoul(range.substr(dash + 1));
        a.status = 206;
        // "bytes=2-5" gives 5 - 2 + 1 = 4 bytes. substr clips an end past the content, and a start
        // at or past it gives an empty body, still with 206.
        a.body = from < e->content.size() ? e->content.substr(from, to - from + 1) : std::string();
      }
      return a;
    }
    return HttpAnswer(404, "Unknown API function: \"" + route + "\"", "text/plain");
  }

  static HttpAnswer notFound() {
    return HttpAnswer(409, R"({"error_summary": "path/not_found/..", "error": {".tag": "path", "path": {".tag": "not_found"}}})");
  }

  // The cursor is the index of the next entry, so entries appended between two calls turn up in
  // later pages. The listing runs over all entries, whatever path was asked for.
  HttpAnswer page(std::size_t from) {
    auto list = std::make_shared<rt::Array>();
    std::size_t to = std::min(entries_.size(), from + PAGE);
    for (std::size_t i = from; i < to; ++i) list->items.push_back(metadata(entries_[i], true));
    auto r = rt::makeRecord({{"entries", rt::Dynamic::fromObject(list)},
                             {"cursor", rt::Dynamic("cursor-" + std::to_string(to))},
                             {"has_more", rt::Dynamic(to < entries_.size())}});
    return HttpAnswer(200, rt::Json::stringify(r));
  }

  HttpAnswer upload(const rt::Dynamic& arg, const std::string& body) {
    std::string path = arg.get("path").toString();
    std::string mode = arg.get("mode").get(".tag").toString();
    if (path.empty() || path[0] != '/')
      return HttpAnswer(400, "Error in call to API function \"files/upload\": HTTP header \"Dropbox-API-Arg\": "
                             "path: 'null' did not match pattern '(/(.|[\\r\\n])*)|(ns:[0-9]+(/.*)?)|(id:.*)'",
                        "text/plain");
    for (Entry& e : entries_) {
      if (lower(e.pathDisplay) != lower(path)) continue;
      if (mode == "overwrite") {
        // Overwriting keeps the entry's id and display path and changes the content alone.
        e.content = body;
        return HttpAnswer(200, rt::Json::stringify(metadata(e, false)));
      }
      if (!arg.get("autorename").asBool())
        return HttpAnswer(409, R"({"error_summary": "path/conflict/file/..", "error": {".tag": "path", "reason": {".tag": "conflict"}}})");
      std::size_t dot = path.rfind('.');
      // "/a/b.txt" becomes "/a/b (1).txt". In "/a.d/b" the last dot stands before the last slash,
      // so it belongs to the folder and the result is "/a.d/b (1)".
      path = dot == std::string::npos || dot < path.rfind('/') ? path + " (1)" : path.substr(0, dot) + " (1)" + path.substr(dot);
      break;
    }
    entries_.push_back({"file", path, "id:" + std::to_string(++lastId_), body});
    return HttpAnswer(200, rt::Json::stringify(metadata(entries_.back(), false)));
  }

  // Guards the entries, grants and counters. It is not recursive, so the private helpers that run
  // under it must not lock it again.
  std::mutex m_;
  std::map<std::string, Grant> grants_;
  int lastCode_ = 0;
  std::vector<Entry> entries_;
  int lastId_ = 0;
  // Declared last so that it is built after the members its callback uses and destroyed before
  // them.
  LoopbackHttpServer server_;
};

}  // namespace qntest
