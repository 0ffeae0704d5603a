#include "cloud/BaseCloudAPI.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "cloud/CloudItemNode.h"
#include "cloud/CloudSettings.h"
#include "cloud/ICloudAPI.h"
#include "hlua/LuaManager.h"
#include "httpd/WebServer.h"
#include "nme/Lib.h"
#include "nme/filesystem/File.h"
#include "nme/net/URLRequest.h"
#include "oauth/Client.h"
#include "oauth/Consumer.h"
#include "oauth/OAuth2.h"
#include "oauth/OAuth2AccessToken.h"
#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/Error.h"
#include "rt/MainThread.h"
#include "rt/NumberText.h"
#include "rt/Record.h"
#include "rt/Std.h"
#include "rt/StringTools.h"
#include "rt/Trace.h"
#include "sys/net/ServerRegistry.h"

namespace cloud {

namespace {

// How long a new authorisation waits for the previous local server to go,
// and for its own to listen.
constexpr auto SERVER_WAIT = std::chrono::seconds(10);

std::string errnoText() { return std::strerror(errno); }

// A Lua string literal that reads back as exactly s, whatever s holds.
std::string luaString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03u", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Creates path and its missing parents; the folders made here are the
// owner's alone, and so is the last one even when it was there before
// (unless restrictLast is false).
void makePrivateFolder(const std::string& path, bool restrictLast = true) {
  std::error_code ec;
  std::filesystem::path p(path);
  std::filesystem::path built;
  for (const auto& part : p) {
    built /= part;
    if (part.empty() || built == built.root_path()) continue;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST)
      throw rt::Error("Cannot create the folder " + built.string() + ": " + errnoText());
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw rt::Error("Not a folder: " + path);
  if (restrictLast && (st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
    throw rt::Error("Cannot restrict the folder " + path + ": " + errnoText());
}

// Writes all of text to fd and closes it; path is removed on a failure.
void writeAndClose(int fd, const std::string& path, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string why = errnoText();
      ::close(fd);
      ::unlink(path.c_str());
      throw rt::Error("Cannot write " + path + ": " + why);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    std::string why = errnoText();
    ::close(fd);
    ::unlink(path.c_str());
    throw rt::Error("Cannot write " + path + ": " + why);
  }
  if (::close(fd) != 0) {
    std::string why = errnoText();
    ::unlink(path.c_str());
    throw rt::Error("Cannot write " + path + ": " + why);
  }
}

// Writes text to a new file at path that only its owner may read.
void writeNewPrivateFile(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw rt::Error("Cannot write " + path + ": " + errnoText());
  writeAndClose(fd, path, text);
}

std::string withSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += "/";
  return path;
}

// What the browser shows when it comes back with a state this
// authorisation did not send, or from a refusal on the service's page.
const char* const MISMATCH_TEXT =
    "<h2>This answer does not belong to the authorisation the program is waiting for: nothing was stored.</h2>";
const char* const REFUSED_TEXT = "<h2>The authorisation was refused: nothing was stored.</h2>";
// The file in the authorisation's private folder where the script leaves
// what the user is to be told of an authorisation that made no link.
const char* const OUTCOME_FILE = "/outcome.txt";

std::mutex& reportMutex() {
  static std::mutex m;
  return m;
}
std::function<void(const std::string&)>& authorisationReport() {
  static std::function<void(const std::string&)> report;
  return report;
}

void report(const std::string& text) {
  std::function<void(const std::string&)> f;
  {
    std::lock_guard lock(reportMutex());
    f = authorisationReport();
  }
  if (!f) return;
  try {
    f(text);
  } catch (const std::exception& e) {
    QN_TRACE(rt::Dynamic(std::string("Cannot report the authorisation: ") + e.what()));
  }
}

// The server script of one authorisation. Every value is written as a Lua
// string literal, so that no value can change what the script does.
std::string authScript(const AuthTemplate& t, const std::string& redirectUrl, const std::string& state,
                       const std::optional<std::string>& verifier, const std::string& outcomePath) {
  static const std::string EOL = "\r\n";
  static const std::string IN = std::string(12, ' ');
  const std::string notMade = "The link to " + t.service + " was not made: ";
  std::vector<std::string> lines = {
      "Request = Lib.Web.Request",
      "Response = Lib.Web.Response",
      "Response.addHeader(\"Content-Type\", \"text/html\")",
      "Response.writeString(\"<html><body>\")",
      "code = Request.queryString[\"code\"]",
      // What the program tells the user of an authorisation without a link.
      "function outcome(text) pcall(Lib.Sys.IO.File.saveContent, " + luaString(outcomePath) + ", text) end",
      // Only the browser this authorisation sent away comes back with its state.
      "if Request.queryString[\"state\"] ~= " + luaString(state) + " then",
      "Response.writeString(" + luaString(MISMATCH_TEXT) + ")",
      "Response.writeString(\"</body></html>\")",
      "outcome(" + luaString(notMade + "the browser came back with an answer that does not belong to this "
                                       "authorisation. Nothing was stored; try again.") + ")",
      // The user said no on the service's page: there is no code to exchange.
      "elseif code == nil and Request.queryString[\"error\"] ~= nil then",
      "Response.writeString(" + luaString(REFUSED_TEXT) + ")",
      "Response.writeString(\"</body></html>\")",
      "outcome(" + luaString(notMade + "the authorisation was refused on the service's page. Nothing was stored.") +
          ")",
      "else",
      "consumer = Lib.OAuth.OAuth2.connect(Lib.OAuth.Consumer.new(" + luaString(t.client_id) + ", " +
          luaString(t.client_secret) + "), nil, nil)",
      "ok, client = pcall(consumer.getAccessToken2, " + luaString(t.token_uri) + ", code, " + luaString(redirectUrl) +
          ", true" + (verifier ? ", " + luaString(*verifier) : std::string()) + ")",
      // The service would not give a token for the code (its answer names
      // why), or could not be asked: the page and the program say so.
      "if not ok then",
      "  local reason = tostring(client)",
      "  local kind = reason:match('\"error\"%s*:%s*\"([^\"]*)\"')",
      "  local detail = reason:match('\"error_description\"%s*:%s*\"([^\"]*)\"')",
      "  local why",
      "  if kind then",
      "    why = \"the service refused to exchange the authorisation code for a token (\" .. kind .."
      " (detail and detail ~= \"\" and (\": \" .. detail) or \"\") .. \")\"",
      "  else",
      "    why = \"the token request failed (\" .. reason .. \")\"",
      "  end",
      "  local html = why:gsub('[&<>\"]', {['&'] = '&amp;', ['<'] = '&lt;', ['>'] = '&gt;', ['\"'] = '&quot;'})",
      "  Response.writeString(\"<h2>The link to cloud was not made: \" .. html .. \". Nothing was stored.</h2>\")",
      "  Response.writeString(\"</body></html>\")",
      "  outcome(" + luaString(notMade) + " .. why .. \". Nothing was stored; try again.\")",
      "else",
      "--save code and token",
      "storagePath = Lib.Media.FileSystem.File.applicationStorageDirectory.nativePath",
      "apiStoragePath = storagePath.." + luaString(t.providerFolder),
      "if not Lib.Sys.FileSystem.exists(apiStoragePath) then",
      "  Lib.Sys.FileSystem.createDirectory(apiStoragePath)",
      "end",
      "Lib.Sys.IO.File.saveContent(apiStoragePath..\"token.txt\",\"accessToken=\"..client.accessToken.token.."
      "\"\\nexpires=\"..client.accessToken.expires..(client.refreshToken ~= nil and "
      "\"\\nrefreshToken=\"..client.refreshToken.token or \"\"))",
      "Response.writeString(" + luaString(t.successText) + ")",
      "Response.writeString(\"</body></html>\")",
      "outcome(" + luaString("The link to " + t.service + " was made. Try the action again.") + ")",
      "end",
      "end",
  };
  std::string out = EOL;
  for (const std::string& line : lines) out += IN + line + EOL;
  return out + IN;
}

// What the server thread tells the starter: listening, or why not.
struct StartSignal {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::optional<std::string> failure;
  void finish(std::optional<std::string> why) {
    std::lock_guard lock(m);
    if (done) return;
    done = true;
    failure = std::move(why);
    cv.notify_all();
  }
};

// What the script left for the user, if anything.
std::optional<std::string> readOutcome(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string text;
  char chunk[1024];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() < 16384;) text.append(chunk, n);
  std::fclose(f);
  return text;
}

void serveAuthorisation(const std::string& root, int port, const std::string& tokenPath, bool trace,
                        const std::string& service, const std::shared_ptr<StartSignal>& signal) {
  auto cleanup = [&root] {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  };
  // One authorisation at a time: an earlier one still waiting gives way.
  auto until = std::chrono::steady_clock::now() + SERVER_WAIT;
  if (httpd::WebServer::isStarted(BaseCloudAPI::LOOPBACK_HOST, port)) {
    httpd::WebServer::stop(BaseCloudAPI::LOOPBACK_HOST, port);
    while (httpd::WebServer::isStarted(BaseCloudAPI::LOOPBACK_HOST, port) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      httpd::WebServer::stop(BaseCloudAPI::LOOPBACK_HOST, port);
    }
  }
  std::shared_ptr<httpd::WebServer> server;
  try {
    auto manager = std::make_shared<hlua::LuaManager>();
    server = std::make_shared<httpd::WebServer>(BaseCloudAPI::LOOPBACK_HOST, port, root, manager);
  } catch (const std::exception& e) {
    signal->finish(std::string(e.what()));
    cleanup();
    return;
  }
  std::weak_ptr<httpd::WebServer> weak = server;
  // The redirect request ends the authorisation, whatever came of it; the
  // other requests (nothing else is served) leave the server waiting.
  auto completed = [weak, tokenPath, trace, root, service](const std::string& url, int code, const std::string& text) {
    // Only the script's own path ends it: another page whose name holds
    // the script's (a backup, a missing file) is no answer from the browser.
    std::string_view path = std::string_view(url).substr(0, url.find_first_of("?#"));
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path != std::string_view(BaseCloudAPI::REDIRECT_PATH).substr(1)) return;
    if (trace) {
      QN_TRACE(rt::Dynamic(url));
      QN_TRACE(rt::Dynamic(std::to_string(code) + " " + text));
    }
    // The script writes the file through the general file call: make sure
    // only the owner may read it (its folder is the owner's alone already).
    ::chmod(tokenPath.c_str(), 0600);
    if (auto outcome = readOutcome(root + OUTCOME_FILE))
      report(*outcome);
    else if (code != 200)
      report("The link to " + service + " was not made: the authorisation page failed (" + std::to_string(code) + " " +
             text + "). Nothing was stored; try again.");
    if (auto s = weak.lock()) s->shutdown();
  };
  server->changeSettings([&](httpd::WebServer::Settings& s) {
    s.loopbackHostsOnly = true;
    s.onProcessRequestComplete = completed;
  });
  server->onListening = [signal] { signal->finish(std::nullopt); };
  if (!sys::net::ServerRegistry::addIfAbsent(server)) {
    signal->finish("another server still holds port " + std::to_string(port));
    cleanup();
    return;
  }
  std::optional<std::string> failure = "the server ended before it listened";
  try {
    server->start();
  } catch (const std::exception& e) {
    httpd::WebServer::error(rt::Dynamic(std::string(e.what())));
    failure = e.what();
  }
  // The script goes before the server leaves the registry: once the port is
  // free, nothing of this authorisation is left.
  cleanup();
  server->changeSettings([](httpd::WebServer::Settings& s) { s.onProcessRequestComplete = nullptr; });
  sys::net::ServerRegistry::remove(server.get());
  signal->finish(failure);
}

}  // namespace

void BaseCloudAPI::setAuthorisationReport(std::function<void(const std::string&)> f) {
  std::lock_guard lock(reportMutex());
  authorisationReport() = std::move(f);
}

void BaseCloudAPI::readCredentials(const CloudSettings& settings, const std::string& prefix) {
  settingsPrefix_ = prefix;
  settingsPath_ = settings.path();
  settingsRefused_ = settings.refused();
  client_id = settings.get(prefix + ".client_id");
  client_secret = settings.get(prefix + ".client_secret");
}

AuthTemplate BaseCloudAPI::signInTemplate(const std::string& service, const char* providerFolder) const {
  if (!isConfigured()) {
    std::string why = settingsRefused_ ? " (it is readable by other users, so it was not read)" : "";
    throw rt::Error(service + " is not configured: set " + settingsPrefix_ + ".client_id and " + settingsPrefix_ +
                    ".client_secret in " + settingsPath_ + why);
  }
  AuthTemplate t;
  t.client_id = *client_id;
  t.client_secret = *client_secret;
  t.auth_uri = auth_uri;
  t.token_uri = token_uri;
  t.providerFolder = providerFolder;
  t.service = service;
  t.successText = "<h2>Link to cloud created!</h2>";
  t.pkce = true;
  return t;
}

void BaseCloudAPI::authorisationDropped(const std::string& service) {
  std::lock_guard lock(droppedMutex_);
  dropped_ = service + " refused the stored authorisation: it was dropped, and the browser was opened to authorise "
                       "again. Try again once that is done.";
}

void BaseCloudAPI::authorisationWorks() {
  std::lock_guard lock(droppedMutex_);
  dropped_.reset();
}

void BaseCloudAPI::sayIfAuthorisationDropped(const std::function<void(const std::string&)>& say) {
  std::optional<std::string> text;
  {
    std::lock_guard lock(droppedMutex_);
    text = dropped_;
  }
  if (text && say) say(*text);
}

BaseCloudAPI::BaseCloudAPI()
    : redirect_url(REDIRECT_URL),
      documentPath(nme::filesystem::File::get_documentsDirectory()->get_nativePath()),
      storagePath(nme::filesystem::File::get_applicationStorageDirectory()->get_nativePath()),
      serverScriptPath(documentPath + "/lua/serverscript/") {
  CloudSettings settings(storagePath);
  if (auto port = settings.get("redirect_port")) {
    rt::Dynamic n = rt::Std::parseInt(*port);
    if (!n.isNull() && n.asInt() > 0 && n.asInt() < 65536) {
      redirectPort = static_cast<int>(n.asInt());
      redirect_url = "http://localhost:" + std::to_string(redirectPort) + REDIRECT_PATH;
    }
  }
  redirect_url = settings.get("redirect_url", redirect_url);
  if (auto timeout = settings.get("call_timeout")) {
    double seconds = rt::Std::parseFloat(*timeout);
    if (seconds > 0) callTimeout = seconds;
  }
}

std::string BaseCloudAPI::noAnswer() const {
  return "no answer within " + rt::NumberText::floatToString(callTimeout) + " s";
}

rt::Dynamic BaseCloudAPI::requestPage(const std::shared_ptr<oauth::Client>& c, const std::string& url, bool post,
                                      const rt::Dynamic& data, std::optional<std::string>& failure) const {
  failure.reset();
  if (!c) return rt::Dynamic();
  std::string text = c->request(url, post, data);
  if (rt::StringTools::trim(text).empty()) {
    failure = noAnswer();
    return rt::Dynamic();
  }
  try {
    return oauth::Client::parseAnswer(text);
  } catch (const std::exception&) {
    failure = "the answer was cut short";
    return rt::Dynamic();
  }
}

bool BaseCloudAPI::isFolder(const std::shared_ptr<CloudItemNode>& node) {
  if (!node) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  return node->child.has_value();
}

void BaseCloudAPI::startAuthorisation(const AuthTemplate& t) {
  // The token folder is made here, the owner's alone, so that the file the
  // script writes into it is never readable by others.
  makePrivateFolder(storagePath + t.providerFolder);

  std::string state = oauth::OAuth2::nonce();
  std::optional<std::string> verifier;
  if (t.pkce) verifier = oauth::OAuth2::codeVerifier();

  // The script holds the client secret: it lives in a folder of its own
  // that only the owner can read, the only thing the local server serves,
  // and goes with the server.
  makePrivateFolder(storagePath, false);
  std::string pattern = withSlash(storagePath) + "authserver-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw rt::Error("Cannot create the authorisation folder: " + errnoText());
  std::string root = buf.data();
  try {
    std::string scripts = root + "/serverscript";
    if (::mkdir(scripts.c_str(), 0700) != 0) throw rt::Error("Cannot create " + scripts + ": " + errnoText());
    writeNewPrivateFile(scripts + "/oauth.lua", authScript(t, redirect_url, state, verifier, root + OUTCOME_FILE));
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    throw;
  }

  auto options = rt::makeRecord({{"redirectUri", rt::Dynamic(redirect_url)}, {"state", rt::Dynamic(state)}});
  if (!t.scope.empty()) options.asRecord()->set("scope", rt::Dynamic(t.scope));
  std::string url = oauth::OAuth2::buildAuthUrl(t.auth_uri, t.client_id, options, std::nullopt);
  for (const auto& [name, value] : t.extraParams) url += "&" + name + "=" + rt::StringTools::urlEncode(value);
  if (verifier)
    url += "&code_challenge=" + rt::StringTools::urlEncode(oauth::OAuth2::codeChallenge(*verifier)) +
           "&code_challenge_method=S256";

  auto signal = std::make_shared<StartSignal>();
  std::string tokenPath = storagePath + t.providerFolder + TOKEN_FILE;
  std::thread(serveAuthorisation, root, redirectPort, tokenPath, t.traceRequests, t.service, signal).detach();
  {
    std::unique_lock lock(signal->m);
    if (!signal->cv.wait_for(lock, SERVER_WAIT * 2, [&] { return signal->done; }))
      throw rt::Error("The local authorisation server did not start on port " + std::to_string(redirectPort));
    if (signal->failure)
      throw rt::Error("The local authorisation server cannot listen on port " + std::to_string(redirectPort) + ": " +
                      *signal->failure);
  }

  // There is no embedded web view here: the page opens in the browser,
  // which belongs to the main thread.
  auto open = [url] {
    try {
      nme::Lib::getURL(rt::Dynamic::fromObject(std::make_shared<nme::net::URLRequest>(url)), "_blank");
    } catch (const std::exception& e) {
      QN_TRACE(rt::Dynamic(std::string("Cannot open the browser: ") + e.what()));
    }
  };
  if (rt::isMainThread()) open();
  else nme::Lib::postUICallback(open);
}

std::optional<BaseCloudAPI::TokenFile> BaseCloudAPI::readTokenFile(const std::string& apiStoragePath) const {
  std::string path = apiStoragePath + TOKEN_FILE;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
  std::fclose(f);
  TokenFile out;
  out.hasAccessToken = false;
  std::optional<std::string> expires;
  for (const std::string& line : rt::StringTools::split(text, "\n")) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (key == "accessToken") {
      out.accessToken = value;
      out.hasAccessToken = true;
    } else if (key == "expires") {
      expires = value;
    } else if (key == "refreshToken") {
      out.refreshToken = value;
    }
  }
  if (expires) {
    rt::Dynamic n = rt::Std::parseInt(*expires);
    if (!n.isNull()) out.expires = n.asInt();
  }
  return out;
}

void BaseCloudAPI::writeTokenFile(const std::string& apiStoragePath, const TokenFile& t) const {
  makePrivateFolder(apiStoragePath);
  std::string text = "accessToken=" + t.accessToken + "\nexpires=" + std::to_string(t.expires);
  if (t.refreshToken) text += "\nrefreshToken=" + *t.refreshToken;
  std::string path = withSlash(apiStoragePath) + TOKEN_FILE;
  // A temporary file of its own (mkstemp makes it the owner's alone), so
  // that writers never meet and readers see the old file or the new one.
  std::vector<char> name(path.begin(), path.end());
  for (char c : std::string(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) throw rt::Error("Cannot write " + path + ": " + errnoText());
  std::string temp = name.data();
  writeAndClose(fd, temp, text);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    std::string why = errnoText();
    ::unlink(temp.c_str());
    throw rt::Error("Cannot write " + path + ": " + why);
  }
}

void BaseCloudAPI::deleteTokenFile(const std::string& apiStoragePath) const {
  std::string path = apiStoragePath + TOKEN_FILE;
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw rt::Error("Cannot delete " + path + ": " + errnoText());
}

std::shared_ptr<oauth::Client> BaseCloudAPI::clientFromTokenFile(const std::string& apiStoragePath,
                                                                 const std::string& client_id,
                                                                 const std::string& client_secret) const {
  std::optional<TokenFile> file = readTokenFile(apiStoragePath);
  if (!file) return nullptr;
  auto consumer = std::make_shared<oauth::Consumer>(client_id, client_secret);
  auto client = std::make_shared<oauth::Client>(oauth::OAuthVersion::V2, consumer);
  client->requestDeadline = API_DEADLINE;
  client->callTimeout = callTimeout;
  client->accessToken = std::make_shared<oauth::OAuth2AccessToken>(
      file->hasAccessToken ? std::optional<std::string>(file->accessToken) : std::nullopt,
      static_cast<std::int32_t>(file->expires));
  return client;
}

std::shared_ptr<oauth::Client> BaseCloudAPI::withoutSecret(const std::shared_ptr<oauth::Client>& client) {
  if (!client) return nullptr;
  auto copy = std::make_shared<oauth::Client>(*client);
  copy->consumer = std::make_shared<oauth::Consumer>(client->consumer ? client->consumer->key : std::nullopt, std::nullopt);
  return copy;
}

rt::Dynamic BaseCloudAPI::requestJSONWith(const std::shared_ptr<oauth::Client>& c, const std::string& url, bool post,
                                          const std::string& data) {
  if (!c) return rt::Dynamic();
  return oauth::Client::parseAnswer(c->request(url, post, data.empty() ? rt::Dynamic() : rt::Dynamic(data)));
}

QN_REGISTER_CLASS(BaseCloudAPI, "cloud.BaseCloudAPI", rt::Object) {
  c.ctor<>();
  c.field("redirect_url", &BaseCloudAPI::redirect_url);
  c.field("documentPath", &BaseCloudAPI::documentPath);
  c.field("storagePath", &BaseCloudAPI::storagePath);
  c.field("serverScriptPath", &BaseCloudAPI::serverScriptPath);
  c.method("isFolder", &BaseCloudAPI::isFolder);
  // The operations each provider implements, once for all: a call reaches
  // the provider's own override.
  c.method("isKeyObtained", &ICloudAPI::isKeyObtained);
  c.method("obtainKey", &ICloudAPI::obtainKey);
  c.method("buildItemTree", &ICloudAPI::buildItemTree);
  c.method("getFileDescription", &ICloudAPI::getFileDescription);
  c.method("insertFile", &ICloudAPI::insertFile);
  c.method("updateFile", &ICloudAPI::updateFile);
  c.method("downloadFile", &ICloudAPI::downloadFile);
  c.method("getFileInfo", &ICloudAPI::getFileInfo);
  c.method("getItemKey", &ICloudAPI::getItemKey);
  c.method("getItemTitle", &ICloudAPI::getItemTitle);
  c.method("getItemFileExtension", &ICloudAPI::getItemFileExtension);
  c.method("getItemContentType", &ICloudAPI::getItemContentType);
  c.method("getItemSize", &ICloudAPI::getItemSize);
  c.method("getItemModifiedDate", &ICloudAPI::getItemModifiedDate);
  c.method("getJSONErrorDescription", &ICloudAPI::getJSONErrorDescription);
}

}  // namespace cloud
