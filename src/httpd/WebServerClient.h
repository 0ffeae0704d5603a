#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "rt/Dynamic.h"
#include "sys/net/WebServerClient.h"

namespace hlua {
class LuaInstance;
class LuaManager;
}
namespace rt {
class Template;
}

namespace httpd {

// A served folder, opened once for every connection of a server.
struct RootFolder {
  RootFolder(std::string path, int fd) : path(std::move(path)), fd(fd) {}
  ~RootFolder();
  RootFolder(const RootFolder&) = delete;
  RootFolder& operator=(const RootFolder&) = delete;
  const std::string path;
  const int fd;
};

// The Lua pages a server runs now. A stopping server ends them at once, as
// their time limit would, so that they answer and the stop need not wait
// for them; a page that comes after the stop is not run. A page past its
// deadline is ended here too, where its engine's own watch cannot see it:
// one that waits on a silent peer or in a long statement runs no Lua code.
// An ended page's waits are ended with it (see
// hlua::LuaManager::interruptLuaInstance), again and again until it has
// left, for a wait that began meanwhile.
class RunningPages {
 public:
  RunningPages();
  ~RunningPages();
  RunningPages(const RunningPages&) = delete;
  RunningPages& operator=(const RunningPages&) = delete;
  // False once the server stops: the page must not run. The session's
  // deadline, if it has one, is watched from here on.
  bool enter(const std::shared_ptr<hlua::LuaInstance>& session);
  void leave(const hlua::LuaInstance* session);
  // Ends every page but one on the calling thread (a page stopping its own
  // server goes on) and waits, at most for patience, until they have left.
  void stopAll(hlua::LuaManager& manager, std::chrono::milliseconds patience);
  // For the server's next start.
  void reopen();

 private:
  struct Page {
    std::shared_ptr<hlua::LuaInstance> session;
    std::thread::id thread;
  };
  struct State;
  static void watchDeadlines(State& state);
  std::shared_ptr<State> state_;
};

// One connection of the program's web server: answers each request from
// the root folder with the file (by its MIME type), the folder's index file,
// a listing of a folder without one, the not-found page, or the output of a
// Lua page; then prints the access-log line and calls the completion
// callback. Request paths never leave the root: ".." segments, NUL bytes
// and links that lead outside it are answered as not found.
class WebServerClient : public sys::net::WebServerClient {
  QN_OBJECT(WebServerClient)
 public:
  using Completion = std::function<void(const std::string& url, int code, const std::string& text)>;

  WebServerClient(std::shared_ptr<sys::net::Socket> socket, std::string root,
                  std::shared_ptr<hlua::LuaManager> luaManager);
  ~WebServerClient() override;

  std::vector<std::string> indexFileNames{"index"};
  std::vector<std::string> indexFileTypes{"html", "htm"};
  Completion onProcessRequestComplete;
  // Refuse requests whose Host header is not a loopback name (403, no
  // completion call).
  bool loopbackHostsOnly = false;
  // A Lua page's bounds (seconds, bytes; 0: none), see WebServer. A time
  // past any run (LONGEST_PAGE_LIMIT and beyond, or none at all) is no limit
  // either, and is never turned into a point on the clock.
  static constexpr double LONGEST_PAGE_LIMIT = 1e9;
  static bool limitsTime(double seconds) { return seconds > 0 && seconds < LONGEST_PAGE_LIMIT; }
  double pageTimeLimit = 30;
  std::size_t pageMemoryLimit = 0;
  std::string root;
  std::shared_ptr<hlua::LuaManager> luaManager;
  // The root already opened by the server; used while it is the root asked for.
  std::shared_ptr<const RootFolder> rootFolder;
  // The server's running pages, which this connection's pages join.
  std::shared_ptr<RunningPages> runningPages;

  // A plain file, without a completion callback to call: answered where
  // the request was read.
  bool answerInPlace(const std::shared_ptr<sys::net::HTTPRequest>& req) override;
  void processRequest(const std::shared_ptr<sys::net::HTTPRequest>& req,
                      const std::optional<std::string>& root) override;
  std::map<std::string, std::string> createResponseHeaders() override;
  // Calls the completion callback for an answer processRequest did not see through.
  void answered(const std::string& path) override;
  std::optional<std::string> findFile(const std::string& path) const;
  std::optional<std::string> findIndexFile(const std::string& folder) const;
  void fileNotFound(const std::string& path, const std::string& url, const std::optional<std::string>& content);
  void sendFile(const std::string& path);
  void logHTTPRequest(const std::shared_ptr<sys::net::HTTPRequest>& req) const;

  static std::string getDateTime(const std::optional<double>& date);
  static std::shared_ptr<rt::Template> createTemplate(const std::string& assetPath);
  static std::string createTemplateHtml(const std::string& assetPath, const rt::Dynamic& context);

  static std::string htmlEscape(const std::string& text);
  // Whether a Host header value names this machine's loopback: "localhost",
  // 127.x.y.z or [::1], with or without a port.
  static bool isLoopbackHostHeader(const std::string& value);

  // Served files are opened beneath the root by the kernel where it can do
  // so (openat2), else by resolving the path and checking that it lies
  // inside the root. Set, the second way is taken everywhere, so that tests
  // reach it on kernels that have the first.
  static inline std::atomic<bool> containByResolving{false};

 private:
  void sendListing(const std::string& path, const std::string& url);
  void sendNotFound(const std::optional<std::string>& content);
  void runLuaPage(const std::string& script);
  // The completion callback, when there is one, for the answer just sent.
  void reportComplete(const std::string& path);
  // The text of the page open as fd, with status st.
  static std::string pageText(int fd, const struct stat& st, const std::string& path);
  // The served folder, opened once per connection.
  int baseFd(const std::string& base);
  // Answers with the open file fd of path (a page runs, a file is sent); fd
  // is closed. known: its status when the caller has it already.
  void answerFile(int fd, const std::string& path, const struct stat* known = nullptr);
  void sendOpenFile(int fd, std::int64_t size);
  // What a request's path leads to under base: refused (it leaves the
  // folder), not there (fd < 0), or opened with its status.
  struct Target {
    bool refused = false;
    int fd = -1;
    struct stat st {};
    std::string relative;  // the path under base, without a leading "/"
    std::string path;      // base + relative
  };
  Target resolveTarget(const sys::net::HTTPRequest& r, const std::string& base);
  // 403 unless the Host header names this machine, when the server asks.
  bool hostAllowed(const sys::net::HTTPRequest& r) const;

  int baseFd_ = -1;
  std::string baseFdPath_;
};

}  // namespace httpd
