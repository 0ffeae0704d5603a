#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace oauth {
class Client;
}

namespace cloud {

class CloudItemNode;
class CloudSettings;

// What one provider puts into the shared authorisation flow: its
// application credentials, its two service endpoints, the folder of its
// token file, the page text shown after success and the extra query
// parameters of its authorisation page.
struct AuthTemplate {
  std::string client_id, client_secret;
  std::string auth_uri, token_uri;
  std::string providerFolder;  // "/dropbox/api/", "/onedrive/api/", "/googledrive/api/"
  std::string service;          // its name for the user: "Dropbox", ...
  std::string successText;     // the text of the page the browser shows at the end
  std::string scope;           // empty: none
  std::vector<std::pair<std::string, std::string>> extraParams;  // in order
  bool pkce = false;            // send an S256 code challenge and prove it at the exchange
  bool traceRequests = false;   // trace the path and status of the redirect request
};

// What every provider shares: the local paths and the redirect URL of the
// authorisation flow, read once at construction (nothing is created on
// disk), the one operation all answer alike, isFolder, and the flow
// itself with its token file.
//
// The flow: startAuthorisation writes a Lua server script for this one
// authorisation (with a fresh state value) into a private folder, starts
// the local web server on the loopback host on a thread of its own and
// opens the service's authorisation page in the browser. The service sends
// the browser back to redirect_url; the script checks the state, exchanges
// the code and writes the token file. The redirect request ends the local
// server, whatever its outcome. An authorisation that ends without a link
// (refused on the service's page, an answer that is not this
// authorisation's, a code the service would not exchange, a page that
// failed) says so in the browser and to the authorisation report; a link
// made is told to the report too.
class BaseCloudAPI : public rt::Object {
  QN_OBJECT(BaseCloudAPI)
 public:
  // Where the outcome of an authorisation is told, in words, for the user:
  // the link made, or why it was not; called on the local server's thread. One for the program: the
  // screens install it at start. None: the browser alone is told.
  static void setAuthorisationReport(std::function<void(const std::string&)> report);
  static constexpr int REDIRECT_PORT = 2000;
  static constexpr const char* REDIRECT_PATH = "/serverscript/oauth.lua";
  static constexpr const char* REDIRECT_URL = "http://localhost:2000/serverscript/oauth.lua";
  static constexpr const char* TOKEN_FILE = "token.txt";
  // The host the local server listens on; only this machine reaches it.
  static constexpr const char* LOOPBACK_HOST = "localhost";
  // How long one exchange with a service may take in all, so that a peer
  // that trickles cannot hold a transfer for ever: a call, and a transfer
  // of so many bytes (at least 64 KB a second beyond the call's time).
  static constexpr double API_DEADLINE = 120;
  // How long any call to a service waits for it to connect, to take the
  // request and for each piece of the answer, whichever provider: the
  // setting "call_timeout" of cloud.conf (seconds), this by default. A call
  // that runs out of it fails as one with no answer (see noAnswer).
  static constexpr double CALL_TIMEOUT = 10;
  double callTimeout = CALL_TIMEOUT;
  // What every provider says of a call that brought no answer: a dead
  // host, or a service that stayed silent past the time-out.
  std::string noAnswer() const;
  static double transferDeadline(std::int64_t bytes) { return API_DEADLINE + static_cast<double>(bytes) / 65536.0; }
  // A download of the byte range {from, to}, or of a whole file (up to 1 GB).
  static double rangeDeadline(const rt::Dynamic& range) {
    std::optional<std::int64_t> from = range.isNull() ? std::nullopt : wholeNumber(range.get("from"));
    std::optional<std::int64_t> to = range.isNull() ? std::nullopt : wholeNumber(range.get("to"));
    return transferDeadline(from && to && *to >= *from ? *to - *from + 1 : std::int64_t(1) << 30);
  }

  // The redirect port and URL are the settings "redirect_port" and
  // "redirect_url" of cloud.conf, the service's registered values by default.
  BaseCloudAPI();

  // A folder is a node that holds a map of children ("Null Object
  // Reference" for no node).
  bool isFolder(const std::shared_ptr<CloudItemNode>& node);

  // Whether the application's client id and secret are set.
  bool isConfigured() const { return client_id.has_value() && client_secret.has_value(); }

  // The application's registration with the service and the service's two
  // authorisation endpoints, from cloud.conf.
  std::optional<std::string> client_id;
  std::optional<std::string> client_secret;
  std::string token_uri;
  std::string auth_uri;

  std::string redirect_url;
  std::string documentPath;
  std::string storagePath;
  std::string serverScriptPath;
  int redirectPort = REDIRECT_PORT;

  // The client as scripts get it: the same token and settings over a
  // consumer that keeps the id but not the app's secret, which a script
  // could otherwise read or send to a token endpoint of its own choosing.
  // Requests are still signed with the access token.
  static std::shared_ptr<oauth::Client> withoutSecret(const std::shared_ptr<oauth::Client>& client);

 protected:
  // A whole number of a service's answer or of a range record, 64-bit:
  // JSON numbers beyond 32 bits arrive as floats. Null for anything else.
  static std::optional<std::int64_t> wholeNumber(const rt::Dynamic& v) {
    if (v.isInt()) return v.asInt();
    if (v.isFloat()) return static_cast<std::int64_t>(v.asFloat());
    return std::nullopt;
  }

  // Reads the client id and secret under the settings' prefix ("dropbox",
  // "onedrive", "googledrive"), and where they come from, for the message
  // of a provider that is not configured.
  void readCredentials(const CloudSettings& settings, const std::string& prefix);
  // The sign-in every provider starts: a provider without its credentials
  // is refused, naming the settings to set and their file; otherwise the
  // template holds the credentials, the endpoints, the token folder, PKCE
  // and the usual page of success, and the provider adds what is its own.
  AuthTemplate signInTemplate(const std::string& service, const char* providerFolder) const;

  // Writes the script, starts the loopback server thread, opens the
  // browser. Raises an error when the local server cannot listen (the port
  // is taken) or the script cannot be written; nothing is opened then.
  void startAuthorisation(const AuthTemplate& t);

  // The token file of apiStoragePath: "key=value" lines split at "\n",
  // each at its first "="; nothing trimmed; a later line wins; expires is
  // the value's leading integer, 0 when there is none. nullopt without a file.
  struct TokenFile {
    std::string accessToken;
    long long expires = 0;
    std::optional<std::string> refreshToken;
    // False when the file has no accessToken line: the client then has no token.
    bool hasAccessToken = true;
  };
  std::optional<TokenFile> readTokenFile(const std::string& apiStoragePath) const;
  // The service refused the stored authorisation, which was dropped and
  // asked for again in the browser. Until a client works again, an
  // operation that finds none says so through `say`, so that the refusal
  // does not pass for an empty cloud or a missing file.
  void authorisationDropped(const std::string& service);
  void authorisationWorks();
  void sayIfAuthorisationDropped(const std::function<void(const std::string&)>& say);
  // Rewrites it in the same format, owner-only, in one write (temp file + rename).
  void writeTokenFile(const std::string& apiStoragePath, const TokenFile& t) const;
  void deleteTokenFile(const std::string& apiStoragePath) const;
  // An oauth::Client (V2) for the consumer with the file's access token;
  // null without a file.
  std::shared_ptr<oauth::Client> clientFromTokenFile(const std::string& apiStoragePath, const std::string& client_id,
                                                     const std::string& client_secret) const;
  // An authorised request over c, its answer (also the body of a failure)
  // read by the JSON rule; a null client answers null.
  rt::Dynamic requestJSONWith(const std::shared_ptr<oauth::Client>& c, const std::string& url, bool post,
                              const std::string& data);
  // One page of a listing over c: its answer by the JSON rule, and why
  // there is none to read: no answer at all, or an answer cut short (text
  // that begins as JSON and does not parse). The service's own error is
  // the caller's to read from the answer.
  rt::Dynamic requestPage(const std::shared_ptr<oauth::Client>& c, const std::string& url, bool post,
                          const rt::Dynamic& data, std::optional<std::string>& failure) const;

 private:
  std::string settingsPrefix_;
  std::string settingsPath_;
  bool settingsRefused_ = false;
  std::mutex droppedMutex_;
  std::optional<std::string> dropped_;
};

}  // namespace cloud
