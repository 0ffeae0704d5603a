/*
 * Loads images in two phases: start queues a job, and finish, run by the installed scheduler or by
 * nmeRunPending, reads, decodes and announces the result. Reading therefore happens inside the job
 * and not in load. A generation number ties each job to the latest request, so closed or replaced
 * loads drop out silently. The hooks and the queue are shared by all loaders behind one mutex,
 * which is released before any hook or job runs.
 */
#include "nme/display/Loader.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "nme/display/Bitmap.h"
#include "nme/events/IOErrorEvent.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace nme::display {

namespace {

std::mutex& hooksMutex() {
  static std::mutex m;
  return m;
}
Loader::Fetcher& fetcher() {
  static Loader::Fetcher f;
  return f;
}
Loader::Scheduler& scheduler() {
  static Loader::Scheduler s;
  return s;
}
std::vector<std::function<void()>>& pending() {
  static std::vector<std::function<void()>> v;
  return v;
}

// Copies the scheduler under the lock and calls it outside. A scheduler that runs the job at once
// may reach load again, which takes the same non-recursive mutex.
void schedule(std::function<void()> job) {
  Loader::Scheduler s;
  {
    std::lock_guard<std::mutex> lock(hooksMutex());
    s = scheduler();
    // Jobs queued here stay here even if a scheduler is installed later; only nmeRunPending runs
    // them.
    if (!s) {
      pending().push_back(std::move(job));
      return;
    }
  }
  s(std::move(job));
}

std::vector<std::uint8_t> readUrl(const std::string& url) {
  std::string path = url;
  if (path.rfind("file://", 0) == 0) path = path.substr(7);
  bool remote = path.find("://") != std::string::npos;
  if (remote) {
    Loader::Fetcher f;
    {
      std::lock_guard<std::mutex> lock(hooksMutex());
      f = fetcher();
    }
    if (!f) throw rt::Error("No loader for " + url);
    return f(url);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw rt::Error("File not found: " + path);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

Loader::Loader() : info_(std::make_shared<LoaderInfo>()) {}

// The back link is set on first use, because shared_from_this does not work yet in the
// constructor.
std::shared_ptr<LoaderInfo> Loader::get_contentLoaderInfo() {
  if (!info_->get_loader()) info_->nmeSetLoader(std::static_pointer_cast<Loader>(shared_from_this()));
  return info_;
}

void Loader::setFetcher(Fetcher f) {
  std::lock_guard<std::mutex> lock(hooksMutex());
  fetcher() = std::move(f);
}

void Loader::setScheduler(Scheduler s) {
  std::lock_guard<std::mutex> lock(hooksMutex());
  scheduler() = std::move(s);
}

void Loader::nmeRunPending() {
  std::vector<std::function<void()>> jobs;
  {
    std::lock_guard<std::mutex> lock(hooksMutex());
    // Swapping empties the queue first, so a job that starts another load adds to a fresh list,
    // which waits for the next call.
    jobs.swap(pending());
  }
  for (auto& j : jobs) j();
}

// A null request throws here at once, while a missing file is reported later as an event.
void Loader::load(const rt::Dynamic& request, const rt::Dynamic&) {
  if (request.isNull()) rt::throwNullReference();
  std::string url = request.isString() ? request.asString() : rt::Reflect::field(request, "url").toString();
  start([url] { return readUrl(url); }, url);
}

void Loader::loadBytes(const std::shared_ptr<rt::Bytes>& bytes, const rt::Dynamic&) {
  if (!bytes) rt::throwNullReference();
  // The job gets its own copy, so later changes to the caller's bytes don't reach it.
  std::vector<std::uint8_t> copy = bytes->data;
  start([copy = std::move(copy)] { return copy; }, "");
}

void Loader::start(std::function<std::vector<std::uint8_t>()> read, const std::string& url) {
  // Called for its side effect: the info must know its loader before any event goes out.
  get_contentLoaderInfo();
  int generation = ++generation_;
  // The loader stays alive while its load is pending, as a script may keep
  // only its listeners.
  auto keep = std::static_pointer_cast<Loader>(shared_from_this());
  schedule([keep, generation, url, read = std::move(read)] { keep->finish(generation, url, read); });
}

void Loader::finish(int generation, const std::string& url, std::function<std::vector<std::uint8_t>()> read) {
  // Two loads in a row get generations 1 and 2; the first job then finds 1 != 2 and returns before
  // it reads anything.
  if (generation != generation_) return;  // closed or replaced
  std::shared_ptr<BitmapData> bmp;
  std::string failure;
  std::vector<std::uint8_t> bytes;
  try {
    bytes = read();
    bmp = BitmapData::decode(bytes.data(), bytes.size());
  } catch (const std::exception& e) {
    failure = e.what();
  }
  info_->url = url;
  // Also set on failure: undecodable data still reports its size, and a failed read reports 0.
  info_->bytesLoaded = info_->bytesTotal = static_cast<double>(bytes.size());
  if (!bmp) {
    info_->dispatchEvent(std::make_shared<events::IOErrorEvent>(events::IOErrorEvent::IO_ERROR, true, false,
                                                                url.empty() ? failure : url + ": " + failure));
    return;
  }
  // Runs only after a successful decode, so a failed load leaves the earlier picture in place.
  unload();
  content_ = std::make_shared<Bitmap>(bmp);
  info_->content = content_;
  info_->width = bmp->get_width();
  info_->height = bmp->get_height();
  info_->contentType = "image";
  info_->bytes = std::make_shared<utils::ByteArray>(std::move(bytes));
  addChild(content_);
  // Both events come after the content, size and child are in place, so listeners can use them.
  info_->dispatchEvent(std::make_shared<events::Event>(events::Event::INIT));
  info_->dispatchEvent(std::make_shared<events::Event>(events::Event::COMPLETE));
}

void Loader::close() { ++generation_; }

void Loader::unload() {
  // A script may have moved the bitmap to another parent, in which case it stays there.
  if (content_ && content_->nmeParent() == this) removeChild(content_);
  content_ = nullptr;
  info_->content = nullptr;
}

QN_REGISTER_CLASS(LoaderInfo, "nme.display.LoaderInfo", events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.field("content", &LoaderInfo::content);
  c.field("url", &LoaderInfo::url);
  c.field("contentType", &LoaderInfo::contentType);
  c.field("bytesLoaded", &LoaderInfo::bytesLoaded);
  c.field("bytesTotal", &LoaderInfo::bytesTotal);
  c.field("width", &LoaderInfo::width);
  c.field("height", &LoaderInfo::height);
  c.field("bytes", &LoaderInfo::bytes);
  c.field("parameters", &LoaderInfo::parameters);
  c.field("uncaughtErrorEvents", &LoaderInfo::uncaughtErrorEvents);
  c.prop("loader", &LoaderInfo::get_loader);
}

QN_REGISTER_CLASS(Loader, "nme.display.Loader", DisplayObjectContainer) {
  c.ctor<>();
  c.prop("contentLoaderInfo", &Loader::get_contentLoaderInfo);
  c.prop("content", &Loader::get_content);
  c.methodFn("load", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Loader*>(o)->load(rt::arg(a, 0));
    return rt::Dynamic();
  });
  c.methodFn("loadBytes", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Loader*>(o)->loadBytes(rt::argOr<std::shared_ptr<rt::Bytes>>(a, 0, nullptr));
    return rt::Dynamic();
  });
  c.method("close", &Loader::close);
  c.method("unload", &Loader::unload);
}

}  // namespace nme::display
