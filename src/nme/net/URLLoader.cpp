/*
 * Runs each load on a worker thread and brings its results to the main thread as posted jobs. load
 * drops what is under way and calls start, which reads a local file or sets up an HTTP exchange.
 * The exchange's callbacks post jobs that update the fields and dispatch events, or call start
 * again for a redirect; finish and fail end the load. Each start and close raises generation_, and
 * a job with an older number is dropped.
 */
#include "nme/net/URLLoader.h"

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "nme/Lib.h"
#include "nme/events/HTTPStatusEvent.h"
#include "nme/events/IOErrorEvent.h"
#include "nme/events/ProgressEvent.h"
#include "sys/net/HttpTransport.h"
#include "nme/net/URLVariables.h"
#include "nme/utils/ByteArray.h"
#include "rt/Bind.h"
#include "rt/Record.h"
#include "sys/thread/Thread.h"

namespace nme::net {

namespace {

std::mutex openMutex;
// Owns every loader with a load under way, so one the program has let go of still reports. start
// inserts; finish, fail and close erase. Guarded by openMutex.
std::set<std::shared_ptr<URLLoader>>& openLoaders() {
  static std::set<std::shared_ptr<URLLoader>> loaders;
  return loaders;
}

// Kept in a form that compares directly: scheme and host in lower case, a missing http or https
// port filled in, so HTTPS without a port equals https with 443.
struct Origin {
  std::string scheme, host, port;
};

// scheme://[user@]host[:port] of an absolute address.
std::optional<Origin> originOf(const std::string& url) {
  std::size_t sep = url.find("://");
  if (sep == std::string::npos) return std::nullopt;
  Origin o;
  o.scheme = url.substr(0, sep);
  for (auto& c : o.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string authority = url.substr(sep + 3, url.find_first_of("/?#", sep + 3) - (sep + 3));
  // The last @ ends the user part, so an @ inside a password does not end up in the host.
  std::size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  std::size_t colon = authority.rfind(':');
  o.host = colon == std::string::npos ? authority : authority.substr(0, colon);
  for (auto& c : o.host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  o.port = colon == std::string::npos ? std::string() : authority.substr(colon + 1);
  // A colon with nothing after it also gets the default; other schemes keep an empty port.
  if (o.port.empty()) o.port = o.scheme == "https" ? "443" : o.scheme == "http" ? "80" : "";
  return o;
}

bool isHttp(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

rt::Dynamic decodeVariables(const std::string& text) {
  return rt::Dynamic::fromObject(std::make_shared<URLVariables>(text));
}

}  // namespace

const rt::ClassInfo& URLLoaderDataFormat::staticClass() {
  static const rt::ClassInfo& info = [] () -> const rt::ClassInfo& {
    struct Formats : rt::Object {};
    return rt::buildClass<rt::Object>("nme.net.URLLoaderDataFormat", &rt::Object::staticClass(),
                                      +[](rt::ClassBuilder<rt::Object>& c) {
                                        c.constants({{"BINARY", BINARY}, {"TEXT", TEXT}, {"VARIABLES", VARIABLES}});
                                      });
  }();
  return info;
}
[[maybe_unused]] static const rt::ClassRegistrar formatsRegistrar("nme.net.URLLoaderDataFormat",
                                                                  &URLLoaderDataFormat::staticClass);

URLLoader::URLLoader() = default;

URLLoader::~URLLoader() = default;

// Builds a new request and leaves current unchanged. A refusal returns a null request with the
// error text, which the caller hands to fail.
URLLoader::Redirect URLLoader::redirectOf(const URLRequest& current, int status, const std::string& location) {
  std::string target = location;
  while (!target.empty() && std::isspace(static_cast<unsigned char>(target.front()))) target.erase(0, 1);
  auto from = originOf(current.url);
  if (!target.empty() && target[0] == '/' && from) {
    bool defaultPort = (from->scheme == "https" && from->port == "443") || (from->scheme == "http" && from->port == "80");
    target = from->scheme + "://" + from->host + (defaultPort ? "" : ":" + from->port) + target;
  }
  auto to = originOf(target);
  if (from && from->scheme == "https" && to && to->scheme == "http")
    return {nullptr, "Redirect from HTTPS to HTTP refused: " + target};
  auto next = std::make_shared<URLRequest>(target);
  next->userAgent = current.userAgent;
  next->verbose = current.verbose;
  next->contentType = current.contentType;
  next->followRedirects = current.followRedirects;
  // What identifies the user goes only where it was meant to go.
  bool sameOrigin = from && to && from->scheme == to->scheme && from->host == to->host && from->port == to->port;
  // All three parts must match: port 8443 instead of 443 on the same host is already another
  // origin, and these four fields then keep their defaults.
  if (sameOrigin) {
    next->requestHeaders = current.requestHeaders;
    next->authType = current.authType;
    next->cookieString = current.cookieString;
    next->credentials = current.credentials;
  }
  // Only 307 repeats the method and data; after any other code the new request stays a GET without
  // data.
  if (status == 307) {
    next->method = current.method;
    next->data = current.data;
  }
  return {next, ""};
}

bool URLLoader::nmeDispatchedByMainLoop(const std::string& type) const {
  return type == events::HTTPStatusEvent::HTTP_STATUS || type == events::ProgressEvent::PROGRESS ||
         type == events::Event::COMPLETE || type == events::IOErrorEvent::IO_ERROR;
}

// Drops any earlier load before starting. data keeps its old content until the new one has
// arrived.
void URLLoader::load(const URLRequestPtr& request) {
  rt::deref(request);
  close();
  bytesLoaded = 0;
  bytesTotal = 0;
  start(request, 0);
}

// Runs once per hop; hops counts the redirects followed so far. A shared_ptr must own the loader,
// or shared_from_this throws.
void URLLoader::start(const URLRequestPtr& request, int hops) {
  auto self = std::static_pointer_cast<URLLoader>(shared_from_this());
  {
    std::lock_guard lock(openMutex);
    openLoaders().insert(self);
  }
  // A new number for each hop makes leftover jobs of the previous one stale.
  int generation = ++generation_;
  std::string format = dataFormat;
  auto post = [self, generation](std::function<void()> job) {
    // The number is compared when the job runs, not when it is posted, so a close in between still
    // silences it.
    Lib::postUICallback([self, generation, job = std::move(job)] {
      if (self->generation_ == generation) job();
    });
  };

  if (!isHttp(request->url)) {
    // A plain path names a local file.
    std::string path = request->url.rfind("file://", 0) == 0 ? request->url.substr(7) : request->url;
    // The file is read whole on the worker. close cannot stop the read, only drop its result.
    sys::thread::Thread::create([self, post, path, format, generation] {
      std::ifstream in(path, std::ios::binary);
      if (!in) {
        post([self, generation, path] { self->fail(generation, "File not found: " + path); });
        return;
      }
      std::stringstream ss;
      ss << in.rdbuf();
      std::string content = ss.str();
      post([self, generation, content, format] {
        self->bytesLoaded = self->bytesTotal = static_cast<double>(content.size());
        if (format == URLLoaderDataFormat::BINARY)
          self->data = rt::Dynamic::fromObject(std::make_shared<utils::ByteArray>(
              std::vector<std::uint8_t>(content.begin(), content.end())));
        else if (format == URLLoaderDataFormat::VARIABLES)
          self->data = decodeVariables(content);
        else
          self->data = rt::Dynamic(content);
        self->finish(generation);
      });
    });
    return;
  }

  auto http = sys::net::openHttpExchange(request->url, request->method);
  if (!http) {
    post([self, generation] { self->fail(generation, "No HTTP client in this program"); });
    return;
  }
  for (const auto& h : request->requestHeaders)
    if (h) http->setHeader(h->name, h->value);
  if (!request->userAgent.empty()) http->setHeader("User-Agent", request->userAgent);
  if (!request->cookieString.empty()) http->setHeader("Cookie", request->cookieString);
  bool post_ = request->method != "GET";
  // Text and bytes go out as the body with the optional Content-Type; a record becomes parameters,
  // and contentType is not used for it. Data of no such kind is left out.
  if (request->data.isString()) {
    if (request->contentType) http->setHeader("Content-Type", *request->contentType);
    http->setPostData(request->data.asString());
  } else if (auto bytes = rt::Conv<std::shared_ptr<rt::Bytes>>::from(request->data)) {
    if (request->contentType) http->setHeader("Content-Type", *request->contentType);
    http->setPostBytes(std::string(bytes->data.begin(), bytes->data.end()));
  } else if (const rt::Record* vars = request->data.asRecord()) {
    for (const auto& [k, v] : vars->entries()) http->setParameter(k, v.toString());
  }
  {
    // Stored before the worker starts, so close can cancel the request. The callbacks hold the
    // loader and http_ holds the exchange; finish, fail and close break that circle.
    std::lock_guard lock(mutex_);
    http_ = http;
  }
  // Shared by the callbacks below: onStatus writes it at once, outside its job, so that
  // onBytesData can read the code without waiting for the main thread.
  auto status = std::make_shared<std::atomic<int>>(0);
  http->onStatus = [self, post, status, url = request->url](int code) {
    *status = code;
    post([self, code, url] {
      self->dispatchEvent(std::make_shared<events::HTTPStatusEvent>(events::HTTPStatusEvent::HTTP_STATUS, false,
                                                                    false, code, url));
    });
  };
  http->onResponseProgress = [self, post](std::optional<std::int64_t> total, std::int64_t loaded) {
    post([self, total, loaded] {
      self->bytesLoaded = static_cast<double>(loaded);
      if (total) self->bytesTotal = static_cast<double>(*total);
      self->dispatchEvent(std::make_shared<events::ProgressEvent>(events::ProgressEvent::PROGRESS, false, false,
                                                                  self->bytesLoaded, self->bytesTotal));
    });
    return true;
  };
  http->onError = [self, post, generation](const std::string& message) {
    post([self, generation, message] { self->fail(generation, message); });
  };
  // The client calls this itself, so it is alive; holding it here would
  // keep it for ever.
  http->onBytesData = [self, post, generation, http = http.get(), request, status, format, hops](const std::string& body) {
    // Code and headers are read here, not in the job: the plain http pointer may no longer be
    // valid by then.
    int code = *status;
    std::optional<std::string> location;
    if (auto headers = http->responseHeaders())
      for (const auto& [k, v] : *headers) {
        std::string lk = k;
        for (auto& c : lk) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lk == "location") location = v;
      }
    post([self, generation, body, code, location, request, format, hops] {
      // A 3xx without a location, or with followRedirects off, is delivered below as an ordinary
      // answer.
      if (code >= 300 && code <= 399 && request->followRedirects && location && !location->empty()) {
        // hops is 0 for the first request, so ten redirects are followed and the eleventh fails.
        if (hops >= MAX_REDIRECTS) {
          self->fail(generation, "Too many redirects");
          return;
        }
        Redirect r = redirectOf(*request, code, *location);
        if (!r.request) {
          self->fail(generation, r.error);
          return;
        }
        self->start(r.request, hops + 1);
        return;
      }
      self->bytesLoaded = static_cast<double>(body.size());
      // An unknown or too small total is raised to the body's size: 0 with 500 bytes becomes 500.
      if (self->bytesTotal < self->bytesLoaded) self->bytesTotal = self->bytesLoaded;
      if (format == URLLoaderDataFormat::BINARY)
        self->data = rt::Dynamic::fromObject(
            std::make_shared<utils::ByteArray>(std::vector<std::uint8_t>(body.begin(), body.end())));
      else if (format == URLLoaderDataFormat::VARIABLES)
        self->data = decodeVariables(body);
      else
        self->data = rt::Dynamic(body);
      self->finish(generation);
    });
  };
  // The worker holds the exchange itself, so close can drop http_ while the request still runs.
  sys::thread::Thread::create([http, post_] { http->request(post_); });
}

// The exchange and the set's entry go before the event, so a listener may call load again without
// the new load being cleared afterwards. self keeps the loader alive until the dispatch returns.
// fail takes the same steps in the same order.
void URLLoader::finish(int generation) {
  if (generation_ != generation) return;
  {
    std::lock_guard lock(mutex_);
    http_.reset();
  }
  auto self = std::static_pointer_cast<URLLoader>(shared_from_this());
  {
    std::lock_guard lock(openMutex);
    openLoaders().erase(self);
  }
  dispatchEvent(std::make_shared<events::Event>(events::Event::COMPLETE));
}

void URLLoader::fail(int generation, const std::string& text) {
  if (generation_ != generation) return;
  {
    std::lock_guard lock(mutex_);
    http_.reset();
  }
  auto self = std::static_pointer_cast<URLLoader>(shared_from_this());
  {
    std::lock_guard lock(openMutex);
    openLoaders().erase(self);
  }
  dispatchEvent(std::make_shared<events::IOErrorEvent>(events::IOErrorEvent::IO_ERROR, true, false, text));
}

void URLLoader::close() {
  // Raised first, so jobs already posted are dropped even if the exchange finished before the
  // cancel.
  ++generation_;
  std::shared_ptr<sys::net::HttpExchange> http;
  {
    std::lock_guard lock(mutex_);
    http.swap(http_);
  }
  if (http) http->cancel();
  std::shared_ptr<URLLoader> self;
  try {
    self = std::static_pointer_cast<URLLoader>(shared_from_this());
  } catch (const std::bad_weak_ptr&) {
    // No shared_ptr owns this loader, so the set cannot hold it.
    return;
  }
  std::lock_guard lock(openMutex);
  openLoaders().erase(self);
}

// Works on a copy, since close locks openMutex and erases from the set; calling it with the lock
// held, in a loop over the set itself, would deadlock.
void URLLoader::closeAll() {
  std::set<std::shared_ptr<URLLoader>> loaders;
  {
    std::lock_guard lock(openMutex);
    loaders = openLoaders();
  }
  for (const auto& l : loaders) l->close();
}

QN_REGISTER_CLASS(URLLoader, "nme.net.URLLoader", events::EventDispatcher) {
  c.ctorFn(
      [](rt::DynamicArgs a) -> std::shared_ptr<rt::Object> {
        auto loader = std::make_shared<URLLoader>();
        // Loading starts after make_shared, since start needs shared_from_this, which does not
        // work inside a constructor.
        if (auto request = rt::Conv<URLRequestPtr>::from(a.empty() ? rt::Dynamic() : a[0])) loader->load(request);
        return loader;
      },
      1);
  c.field("bytesLoaded", &URLLoader::bytesLoaded);
  c.field("bytesTotal", &URLLoader::bytesTotal);
  c.field("data", &URLLoader::data);
  c.field("dataFormat", &URLLoader::dataFormat);
  c.method("load", &URLLoader::load);
  c.method("close", &URLLoader::close);
}

}  // namespace nme::net
