#include "httpd/WebServerClient.h"

#include <cctype>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "hlua/LuaInstance.h"
#include "hlua/LuaManager.h"
#include "hlua/declare/LuaProject.h"
#include "httpd/WebServer.h"
#include "nme/Assets.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/ScopeGuard.h"
#include "rt/StringTools.h"
#include "rt/Template.h"
#include "rt/Trace.h"
#include "rt/Turn.h"
#include "sys/FileSystem.h"
#include "sys/io/File.h"
#include "sys/io/IoError.h"

namespace httpd {

namespace {

const char* const ERROR_PAGE = "assets/html/error.html";
const char* const INDEX_PAGE = "assets/html/index.html";

std::string localTime(std::time_t t) {
  // The access log asks for the same second many times over.
  thread_local std::time_t lastTime = -1;
  thread_local std::string lastText;
  if (t == lastTime) return lastText;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", &tm);
  lastTime = t;
  lastText = buf;
  return lastText;
}

// Opens relative under the folder dirFd without ever leaving it: "..",
// absolute links and links that lead outside fail with EXDEV. ENOSYS where
// the kernel cannot do it, and while containByResolving is set.
int openBeneath(int dirFd, const std::string& relative) {
  if (WebServerClient::containByResolving.load(std::memory_order_relaxed)) {
    errno = ENOSYS;
    return -1;
  }
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, dirFd, relative.empty() ? "." : relative.c_str(), &how, sizeof(how)));
}

// The same containment by resolving the path: what it resolves to must lie
// in base. -1 with errno set otherwise.
int openContained(const std::string& base, const std::string& path) {
  char real[PATH_MAX];
  char realBase[PATH_MAX];
  if (!::realpath(path.c_str(), real)) return -1;
  if (!::realpath(base.c_str(), realBase)) return -1;
  std::string rp = real, rb = realBase;
  if (rb.back() != '/') rb += '/';
  if (!(rp + "/").starts_with(rb)) {
    errno = EXDEV;
    return -1;
  }
  return ::open(real, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool isDir(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

void traceAt(const std::string& text, const char* method) {
  rt::trace(rt::Dynamic(text), rt::PosInfos{"httpd.WebServerClient", method, 0, "WebServerClient"});
}

// A path as it goes into a link: every byte but unreserved ones and "/"
// percent-encoded.
std::string urlPath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The listing's size text: bytes up to 1 KB, then whole KB, then whole MB.
// A file the server runs as a page rather than sends.
bool isPage(const std::string& path) { return path.ends_with(".lua"); }

rt::Dynamic sizeText(std::int64_t size) {
  if (size > 1048576) return rt::Dynamic(std::to_string(size / 1048576) + "MB");
  if (size > 1024) return rt::Dynamic(std::to_string(size / 1024) + "KB");
  return rt::Dynamic(static_cast<double>(size));
}

}  // namespace

WebServerClient::WebServerClient(std::shared_ptr<sys::net::Socket> socket_, std::string root_,
                                 std::shared_ptr<hlua::LuaManager> luaManager_)
    : sys::net::WebServerClient(std::move(socket_)), root(std::move(root_)), luaManager(std::move(luaManager_)) {
  // The base's types and the media this server adds, built once.
  static const auto table = [] {
    MimeTable t = *baseMime();
    t["mpg"] = "audio/mpeg";
    t["mpeg"] = "audio/mpeg";
    t["ogg"] = "application/ogg";
    t["png"] = "image/png";
    t["wav"] = "audio/x-wav";
    t["xml"] = "text/xml";
    return std::make_shared<const MimeTable>(std::move(t));
  }();
  mime_ = table;
}

std::string WebServerClient::htmlEscape(const std::string& text) { return rt::StringTools::htmlEscape(text, true); }

bool WebServerClient::isLoopbackHostHeader(const std::string& value) {
  std::string host = rt::StringTools::trim(value);
  if (!host.empty() && host[0] == '[') {
    std::size_t close = host.find(']');
    if (close == std::string::npos) return false;
    std::string rest = host.substr(close + 1);
    if (!rest.empty() && (rest[0] != ':' || rest.find_first_not_of("0123456789", 1) != std::string::npos)) return false;
    return host.substr(1, close - 1) == "::1";
  }
  std::size_t colon = host.find(':');
  if (colon != std::string::npos) {
    if (host.find_first_not_of("0123456789", colon + 1) != std::string::npos) return false;
    host.resize(colon);
  }
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (host == "localhost") return true;
  // A dotted IPv4 address in 127.0.0.0/8, written out in full.
  int parts = 0;
  std::size_t b = 0;
  while (b <= host.size()) {
    std::size_t e = host.find('.', b);
    if (e == std::string::npos) e = host.size();
    std::string part = host.substr(b, e - b);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    if (std::stoi(part) > 255 || (parts == 0 && part != "127")) return false;
    ++parts;
    b = e + 1;
  }
  return parts == 4;
}

std::map<std::string, std::string> WebServerClient::createResponseHeaders() {
  auto h = sys::net::WebServerClient::createResponseHeaders();
  h["Server"] = WebServer::name;
  return h;
}

void WebServerClient::processRequest(const std::shared_ptr<sys::net::HTTPRequest>& req,
                                     const std::optional<std::string>& rootArg) {
  sys::net::WebServerClient::processRequest(req, rootArg);
  const sys::net::HTTPRequest& r = rt::deref(req);
  if (!hostAllowed(r)) {
    setError(403, "Forbidden", std::string("This server answers local requests only"));
    finalize();
    logHTTPRequest(req);
    return;
  }
  std::string base = rootArg ? *rootArg : root;
  Target target = resolveTarget(r, base);
  bool refused = target.refused;
  int fd = target.fd;
  const struct stat& st = target.st;
  const std::string& relative = target.relative;
  const std::string& path = target.path;
  if (refused) {
    sendNotFound(std::nullopt);
  } else if (fd < 0) {
    fileNotFound(path, r.url, std::nullopt);
  } else if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    std::optional<std::string> index = findIndexFile(path);
    int indexFd = -1;
    if (index) {
      // The index entry itself may be a link that leads out.
      std::string rel = relative.empty() || relative.back() == '/' ? relative : relative + "/";
      indexFd = openBeneath(baseFd(base), rel + index->substr(index->rfind('/') + 1));
      if (indexFd < 0 && errno == ENOSYS) indexFd = openContained(base, *index);
    }
    if (indexFd < 0) {
      fileNotFound(path, r.url, std::nullopt);
    } else {
      answerFile(indexFd, *index);
    }
  } else {
    answerFile(fd, path, &st);
  }
  logHTTPRequest(req);
  reportComplete(r.url);
}

void WebServerClient::answered(const std::string& path) { reportComplete(path); }

void WebServerClient::reportComplete(const std::string& path) {
  if (!onProcessRequestComplete) return;
  // A failing callback is the starter's business and must not end the
  // connection. (A server with a callback sends each answer before it.)
  try {
    onProcessRequestComplete(path, responseCode.code, responseCode.text);
  } catch (const std::exception& e) {
    traceAt(e.what(), "processRequest");
  }
}

bool WebServerClient::hostAllowed(const sys::net::HTTPRequest& r) const {
  if (!loopbackHostsOnly) return true;
  const std::string* host = r.header("Host");
  return host && isLoopbackHostHeader(*host);
}

WebServerClient::Target WebServerClient::resolveTarget(const sys::net::HTTPRequest& r, const std::string& base) {
  Target t;
  std::string decoded = sys::net::HTTPRequest::percentDecode(r.url, true);
  t.refused = decoded.find('\0') != std::string::npos;
  for (std::size_t b = 0; !t.refused && b <= decoded.size();) {
    std::size_t e = decoded.find('/', b);
    if (e == std::string::npos) e = decoded.size();
    if (decoded.compare(b, e - b, "..") == 0 && e - b == 2) t.refused = true;
    b = e + 1;
  }
  std::size_t lead = decoded.find_first_not_of('/');
  t.relative = lead == std::string::npos ? std::string() : decoded.substr(lead);
  t.path = base + t.relative;
  if (!t.refused) {
    t.fd = openBeneath(baseFd(base), t.relative);
    if (t.fd < 0 && errno == ENOSYS) t.fd = openContained(base, t.path);
    if (t.fd < 0 && errno == EXDEV) t.refused = true;
  }
  if (t.fd >= 0 && ::fstat(t.fd, &t.st) != 0) {
    ::close(t.fd);
    t.fd = -1;
  }
  return t;
}

bool WebServerClient::answerInPlace(const std::shared_ptr<sys::net::HTTPRequest>& req) {
  // The callback belongs to the starter, who hears of requests one at a
  // time on the worker; a page runs there too.
  if (onProcessRequestComplete || !req || !hostAllowed(*req)) return false;
  // A page goes to the worker, which finds its file itself.
  if (isPage(sys::net::HTTPRequest::percentDecode(req->url, true))) return false;
  Target target = resolveTarget(*req, root);
  if (target.refused || target.fd < 0 || !S_ISREG(target.st.st_mode) || isPage(target.path)) {
    if (target.fd >= 0) ::close(target.fd);
    return false;
  }
  sys::net::WebServerClient::processRequest(req, std::nullopt);
  answerFile(target.fd, target.path, &target.st);
  logHTTPRequest(req);
  return true;
}

std::optional<std::string> WebServerClient::findFile(const std::string& path) const {
  if (!exists(path)) return std::nullopt;
  if (isDir(path)) return findIndexFile(path);
  return path;
}

std::optional<std::string> WebServerClient::findIndexFile(const std::string& folder) const {
  for (const std::string& entry : sys::FileSystem::readDirectory(folder)) {
    std::size_t dot = entry.find('.');
    if (dot == std::string::npos) continue;
    std::string base = entry.substr(0, dot), ext = entry.substr(dot + 1);
    bool nameOk = false, typeOk = false;
    for (const auto& n : indexFileNames) nameOk = nameOk || n == base;
    for (const auto& t : indexFileTypes) typeOk = typeOk || t == ext;
    if (nameOk && typeOk) return joinPath(folder, entry);
  }
  return std::nullopt;
}

void WebServerClient::fileNotFound(const std::string& path, const std::string& url,
                                   const std::optional<std::string>& content) {
  if (isDir(path)) {
    sendListing(path, url);
  } else {
    sendNotFound(content);
  }
}

void WebServerClient::sendListing(const std::string& path, const std::string& url) {
  auto files = std::make_shared<rt::Array>();
  auto dirs = std::make_shared<rt::Array>();
  // Links are absolute, so that they work whether or not the folder's
  // address ends with "/".
  std::string folder = sys::net::HTTPRequest::percentDecode(url, true);
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  std::string base = "/" + (folder.empty() ? std::string() : urlPath(folder) + "/");
  // What a GET of the entry would open: the same containment rules.
  auto servable = [&](const std::string& full) {
    if (!full.starts_with(root)) return false;
    int fd = openBeneath(baseFd(root), full.substr(root.size()));
    if (fd < 0 && errno == ENOSYS) fd = openContained(root, full);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  };
  for (const std::string& name : sys::FileSystem::readDirectory(path)) {
    std::string full = joinPath(path, name);
    struct stat st{};
    // An entry whose status cannot be read (a dangling link) is left out,
    // and so is a link that leads out of the root: its GET is not found.
    if (::stat(full.c_str(), &st) != 0 || !servable(full)) continue;
    auto entry = std::make_shared<rt::Record>();
    entry->set("modified", rt::Dynamic(localTime(st.st_mtime)));
    entry->set("name", rt::Dynamic(htmlEscape(name)));
    entry->set("path", rt::Dynamic(htmlEscape(name)));
    entry->set("href", rt::Dynamic(htmlEscape(base + urlPath(name))));
    if (S_ISDIR(st.st_mode)) {
      try {
        entry->set("items", rt::Dynamic(static_cast<int>(sys::FileSystem::readDirectory(full).size())));
      } catch (const std::exception&) {
        traceAt("Can't read directory: " + full, "fileNotFound");
        continue;
      }
      dirs->items.push_back(rt::Dynamic::fromObject(entry));
    } else {
      entry->set("size", sizeText(st.st_size));
      files->items.push_back(rt::Dynamic::fromObject(entry));
    }
  }
  auto page = std::make_shared<rt::Record>();
  auto local = socket->host();
  page->set("address", rt::Dynamic(htmlEscape(WebServer::name + " " + local.host->toString() + ":" +
                                              std::to_string(local.port))));
  page->set("files", rt::Dynamic::fromObject(files));
  page->set("dirs", rt::Dynamic::fromObject(dirs));
  page->set("path", rt::Dynamic(htmlEscape(sys::net::HTTPRequest::percentDecode(url, true))));
  sendData(createTemplateHtml(INDEX_PAGE, rt::Dynamic::fromObject(page)));
}

void WebServerClient::sendNotFound(const std::optional<std::string>& content) {
  std::string body;
  if (content) {
    body = *content;
  } else {
    auto r = std::make_shared<rt::Record>();
    r->set("status", rt::Dynamic("Not Found"));
    r->set("content", rt::Dynamic("<h1>404 Not Found</h1>"));
    r->set("code", rt::Dynamic(404));
    body = createTemplateHtml(ERROR_PAGE, rt::Dynamic::fromObject(r));
  }
  responseCode = {404, "Not Found"};
  responseHeaders.erase("Content-Type");
  sendData(body);
}

RootFolder::~RootFolder() {
  if (fd >= 0) ::close(fd);
}

namespace {

// How often an ended page that has not left yet has its waits ended again.
constexpr auto END_AGAIN = std::chrono::milliseconds(50);

}  // namespace

// The watch's thread holds the state, not the pages: what it holds of a
// session may be the last hold of a connection, and so of the pages.
struct RunningPages::State {
  std::mutex mutex;
  std::condition_variable left;
  std::condition_variable changed;  // a page with a deadline came, or the watch ends
  std::vector<Page> pages;
  bool stopped = false;
  bool watching = false;  // the watch's thread runs
  bool watchEnds = false;
};

RunningPages::RunningPages() : state_(std::make_shared<State>()) {}

RunningPages::~RunningPages() {
  {
    std::lock_guard lock(state_->mutex);
    state_->watchEnds = true;
  }
  state_->changed.notify_all();
}

bool RunningPages::enter(const std::shared_ptr<hlua::LuaInstance>& session) {
  State& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    if (s.stopped) return false;
    s.pages.push_back({session, std::this_thread::get_id()});
    if (session->deadline && !s.watching) {
      std::thread([state = state_] { watchDeadlines(*state); }).detach();
      s.watching = true;
    }
  }
  s.changed.notify_all();
  return true;
}

void RunningPages::watchDeadlines(State& s) {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(s.mutex);
  while (!s.watchEnds) {
    const auto now = Clock::now();
    auto next = Clock::time_point::max();
    std::vector<std::shared_ptr<hlua::LuaInstance>> due;
    for (const Page& p : s.pages) {
      if (!p.session->deadline) continue;
      if (*p.session->deadline <= now)
        due.push_back(p.session);
      else
        next = std::min(next, *p.session->deadline);
    }
    if (!due.empty()) {
      lock.unlock();
      for (const auto& session : due) {
        session->deadlinePassed = true;
        if (auto manager = session->manager()) manager->interruptLuaInstance(session);
      }
      due.clear();
      lock.lock();
      next = std::min(next, Clock::now() + END_AGAIN);
    }
    if (next == Clock::time_point::max())
      s.changed.wait(lock);
    else
      s.changed.wait_until(lock, next);
  }
}

void RunningPages::leave(const hlua::LuaInstance* session) {
  {
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->pages, [&](const Page& p) { return p.session.get() == session; });
  }
  state_->left.notify_all();
}

void RunningPages::stopAll(hlua::LuaManager& manager, std::chrono::milliseconds patience) {
  State& s = *state_;
  std::vector<std::shared_ptr<hlua::LuaInstance>> ending;
  {
    std::lock_guard lock(s.mutex);
    s.stopped = true;
    for (const Page& p : s.pages)
      if (p.thread != std::this_thread::get_id()) ending.push_back(p.session);
  }
  if (ending.empty()) return;
  auto gone = [&] {
    for (const Page& p : s.pages)
      for (const auto& session : ending)
        if (p.session == session) return false;
    return true;
  };
  auto until = std::chrono::steady_clock::now() + patience;
  do {
    for (const auto& session : ending) manager.stopLuaInstance(session);
    // The pages need the turn to end.
    rt::Waiting waiting;
    std::unique_lock lock(s.mutex);
    if (s.left.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + END_AGAIN), gone)) return;
  } while (std::chrono::steady_clock::now() < until);
}

void RunningPages::reopen() {
  std::lock_guard lock(state_->mutex);
  state_->stopped = false;
}

int WebServerClient::baseFd(const std::string& base) {
  if (rootFolder && rootFolder->fd >= 0 && rootFolder->path == base) return rootFolder->fd;
  if (baseFd_ < 0 || baseFdPath_ != base) {
    if (baseFd_ >= 0) ::close(baseFd_);
    baseFd_ = ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    baseFdPath_ = base;
  }
  return baseFd_;
}

WebServerClient::~WebServerClient() {
  if (baseFd_ >= 0) ::close(baseFd_);
}

void WebServerClient::answerFile(int fd, const std::string& path, const struct stat* known) {
  struct stat st{};
  if (known) st = *known;
  // Only regular files are sent: a device or a pipe has no length to send.
  if ((!known && ::fstat(fd, &st) != 0) || !S_ISREG(st.st_mode)) {
    ::close(fd);
    sendNotFound(std::nullopt);
    return;
  }
  responseHeaders["Content-Type"] = getFileContentType(path);
  if (isPage(path)) {
    std::string script;
    {
      auto closing = rt::onExit([&] { ::close(fd); });
      script = pageText(fd, st, path);
    }
    runLuaPage(script);
  } else {
    sendOpenFile(fd, st.st_size);
  }
}

void WebServerClient::sendFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw sys::io::IoError::os("Can't open " + path, errno);
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    throw sys::io::IoError::os("Can't read " + path, err);
  }
  sendOpenFile(fd, st.st_size);
}

void WebServerClient::sendOpenFile(int fd, std::int64_t size) {
  // Small files too go from the page cache to the socket, behind their
  // head: no read into a buffer, no copy out of it.
  responseHeaders["Content-Length"] = std::to_string(size);
  sendHeaders();
  output.sendFile(fd, size);
}

namespace {

// The text of pages read lately, by path, while the file is the same one
// with the same size and time of change: a page asked for again and again
// is read once.
struct PageCache {
  struct Entry {
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime;
    std::string text;
  };
  static constexpr std::size_t MAX_BYTES = 8 << 20;
  static constexpr std::size_t MAX_PAGE = 1 << 20;
  std::mutex mutex;
  std::map<std::string, Entry> entries;
  std::size_t bytes = 0;
};

PageCache& pageCache() {
  static PageCache* cache = new PageCache();  // read by servers that stop at exit
  return *cache;
}

bool sameFile(const PageCache::Entry& e, const struct stat& st) {
  return e.dev == st.st_dev && e.ino == st.st_ino && e.size == st.st_size && e.mtime.tv_sec == st.st_mtim.tv_sec &&
         e.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

}  // namespace

std::string WebServerClient::pageText(int fd, const struct stat& st, const std::string& path) {
  PageCache& cache = pageCache();
  {
    std::lock_guard lock(cache.mutex);
    auto it = cache.entries.find(path);
    if (it != cache.entries.end() && sameFile(it->second, st)) return it->second.text;
  }
  // To its end, whatever its length is by now.
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  while (true) {
    if (got == text.size()) text.resize(text.size() * 2);
    ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw sys::io::IoError::os("Can't read " + path, errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  // A file that changed while it was read is not kept, nor one changed in
  // the last second: the file system's clock is coarser than its times
  // look, and a second edit within one tick would leave the same time.
  struct stat after {};
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (got != static_cast<std::size_t>(st.st_size) || got > PageCache::MAX_PAGE || ::fstat(fd, &after) != 0 ||
      now.tv_sec - st.st_mtim.tv_sec < 2 ||
      after.st_size != st.st_size || after.st_mtim.tv_sec != st.st_mtim.tv_sec ||
      after.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
    return text;
  std::lock_guard lock(cache.mutex);
  auto it = cache.entries.find(path);
  if (it != cache.entries.end()) {
    cache.bytes -= it->second.text.size();
    cache.entries.erase(it);
  }
  if (cache.bytes + text.size() > PageCache::MAX_BYTES) {
    cache.entries.clear();
    cache.bytes = 0;
  }
  cache.entries.emplace(path, PageCache::Entry{st.st_dev, st.st_ino, st.st_size, st.st_mtim, text});
  cache.bytes += text.size();
  return text;
}

void WebServerClient::runLuaPage(const std::string& script) {
  if (!luaManager) rt::throwNullReference();
  // What a page logs goes to the program's trace, never into the answer.
  rt::Dynamic log = rt::makeFunction([](rt::DynamicArgs a) {
    rt::trace(a.empty() ? rt::Dynamic() : a[0],
              rt::PosInfos{"httpd.WebServerClient", "processRequest", 0, "WebServerClient"});
    return rt::Dynamic();
  });
  rt::Dynamic project = hlua::declare::LuaProject::getDeclaration();
  // The session lives for this request only: made, run and ended here, on
  // the server's worker thread. While the manager ends its sessions no
  // session is made and the page answers empty.
  hlua::LuaInstancePtr session = luaManager->makeLuaInstance(hlua::LuaManager::luaWebSessions, request->url, nullptr,
                                                             self(), log, rt::Dynamic(), project);
  if (session) {
    auto end = rt::onExit([&] { luaManager->terminateLuaInstance(session); });
    if (limitsTime(pageTimeLimit))
      session->deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(pageTimeLimit));
    session->memoryLimit = pageMemoryLimit;
    // A page of a server that has begun to stop is not run; one running is
    // ended by the stop.
    if (runningPages && !runningPages->enter(session)) session->stopped = true;
    auto leaving = rt::onExit([&] {
      if (runningPages) runningPages->leave(session.get());
    });
    auto ended = [&] { return session->stopped || session->limitReached(); };
    try {
      if (!session->stopped) luaManager->runLuaInstance(script, session);
    } catch (const std::exception&) {
      if (!ended()) throw;
    }
    if (ended()) {
      std::string why = session->stopped        ? "The server was stopped"
                        : session->deadlinePassed ? "The page ran out of time"
                                                  : "The page ran out of memory";
      traceAt(request->url + ": " + why, "processRequest");
      if (headersSent) {
        // The answer has begun: it cannot become an error any more.
        closeAfterResponse = true;
        return;
      }
      setError(503, "Service Unavailable", why);
    }
  }
  finalize();
}

void WebServerClient::logHTTPRequest(const std::shared_ptr<sys::net::HTTPRequest>& req) const {
  std::string method = "GET";
  if (req && req->method == sys::net::HTTPRequest::Method::Post) method = "POST";
  std::string url = req && !req->url.empty() ? req->url : "/";
  std::string line = getDateTime(std::nullopt) + " - " + method + " - \"" + url + "\"\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
}

std::string WebServerClient::getDateTime(const std::optional<double>& date) {
  return localTime(date ? static_cast<std::time_t>(*date / 1000) : std::time(nullptr));
}

std::shared_ptr<rt::Template> WebServerClient::createTemplate(const std::string& assetPath) {
  auto text = nme::Assets::getText(assetPath);
  if (!text) throw rt::Error("Missing page template " + assetPath);
  return std::make_shared<rt::Template>(*text);
}

std::string WebServerClient::createTemplateHtml(const std::string& assetPath, const rt::Dynamic& context) {
  // Templates are parsed once; the assets do not change while the program runs.
  static std::mutex cacheMutex;
  static std::map<std::string, std::shared_ptr<rt::Template>> cache;
  std::shared_ptr<rt::Template> t;
  {
    std::lock_guard lock(cacheMutex);
    auto it = cache.find(assetPath);
    if (it != cache.end()) t = it->second;
  }
  if (!t) {
    t = createTemplate(assetPath);
    std::lock_guard lock(cacheMutex);
    cache[assetPath] = t;
  }
  return t->execute(context.isNull() ? rt::Dynamic::fromObject(std::make_shared<rt::Record>()) : context);
}

QN_REGISTER_CLASS(WebServerClient, "httpd.WebServerClient", sys::net::WebServerClient) {
  using W = WebServerClient;
  c.ctor<std::shared_ptr<sys::net::Socket>, std::string, std::shared_ptr<hlua::LuaManager>>();
  c.field("indexFileNames", &W::indexFileNames);
  c.field("indexFileTypes", &W::indexFileTypes);
  c.propFn(
      "onProcessRequestComplete",
      [](rt::Object* o) { return rt::Conv<W::Completion>::to(static_cast<W*>(o)->onProcessRequestComplete); },
      [](rt::Object* o, const rt::Dynamic& v) {
        static_cast<W*>(o)->onProcessRequestComplete = rt::Conv<W::Completion>::from(v);
        return v;
      });
  c.field("root", &W::root);
  c.field("luaManager", &W::luaManager);
  c.method("findFile", &W::findFile);
  c.method("findIndexFile", &W::findIndexFile);
  c.method("fileNotFound", &W::fileNotFound);
  c.method("sendFile", &W::sendFile);
  c.method("logHTTPRequest", &W::logHTTPRequest);
  c.staticMethod("getDateTime", &W::getDateTime);
  c.staticMethod("createTemplate", &W::createTemplate);
  c.staticMethod("createTemplateHtml", &W::createTemplateHtml);
}

}  // namespace httpd
