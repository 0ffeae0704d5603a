#include "nme/app/MainLoop.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <utility>

#include "nme/app/Window.h"
#include "nme/display3D/Compositor.h"
#include "nme/display/Damage.h"
#include "nme/display/DisplayObject.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/display/render/FramePainter.h"
#include "nme/utils/Timer.h"
#include "rt/MainThread.h"
#include "rt/Turn.h"
#include "sys/FileSystem.h"

namespace nme::app {
namespace {

constexpr double DEFAULT_FRAME_RATE = 60;
// With nothing that wants frames, one frame this often.
constexpr double IDLE_INTERVAL = 0.5;
// Frames after an input, job, timer or change: a screen's listener may take
// a frame or two to finish what it started.
constexpr int FRAMES_AFTER_ACTIVITY = 3;
// While frames come at the rate, every this many a look at whether the
// display list still listens to them.
constexpr int LISTENER_CHECK_FRAMES = 15;

// Posted jobs, and the window to wake when one arrives (null while no loop
// runs). The window is woken outside the mutex, once for the jobs that come
// before the loop takes them: a thread that posts never waits for another's
// call into the window system, which may wait on the loop's own use of it.
struct Jobs {
  std::mutex mutex;
  std::condition_variable idle;  // no wake under way
  std::vector<std::function<void()>> queue;
  backend::WindowBackend* waker = nullptr;
  bool woken = false;  // a wake since the loop last took the queue
  int waking = 0;      // wakes under way outside the mutex
};

Jobs& jobs() {
  static Jobs j;
  return j;
}

double frameInterval(const display::Stage& stage) {
  double fps = stage.get_frameRate();
  return 1.0 / (std::isfinite(fps) && fps > 0 ? fps : DEFAULT_FRAME_RATE);
}

// The objects whose "enterFrame" listeners want no frames of their own (main
// thread only).
std::vector<std::pair<const display::DisplayObject*, std::weak_ptr<display::DisplayObject>>>& whenActive() {
  static std::vector<std::pair<const display::DisplayObject*, std::weak_ptr<display::DisplayObject>>> objects;
  return objects;
}

// Set by wantFrame, taken by the loop's next pass (main thread only).
bool frameWantedFlag = false;

}  // namespace

void MainLoop::wantFrame() { frameWantedFlag = true; }

MainLoop::MainLoop(std::shared_ptr<Window> window)
    : window_(std::move(window)), painter_(std::make_unique<display::render::FramePainter>()) {
  nextFrame_ = window_->backend().now();
  std::lock_guard lock(jobs().mutex);
  jobs().waker = &window_->backend();
  // What other threads let go of that only the main thread may free comes
  // here while the loop runs.
  rt::setMainThreadPoster(&MainLoop::post);
}

MainLoop::~MainLoop() {
  std::vector<std::function<void()>> dropped;  // destroyed outside the lock
  rt::setMainThreadPoster(nullptr);
  {
    std::unique_lock lock(jobs().mutex);
    jobs().waker = nullptr;
    // A wake under way still reaches the window: it goes first.
    jobs().idle.wait(lock, [] { return jobs().waking == 0; });
    dropped.swap(jobs().queue);
  }
}

void MainLoop::post(std::function<void()> job) {
  backend::WindowBackend* waker = nullptr;
  {
    std::lock_guard lock(jobs().mutex);
    jobs().queue.push_back(std::move(job));
    if (!jobs().waker || jobs().woken) return;
    jobs().woken = true;
    ++jobs().waking;
    waker = jobs().waker;
  }
  waker->wake();
  std::lock_guard lock(jobs().mutex);
  if (--jobs().waking == 0) jobs().idle.notify_all();
}

void MainLoop::guard(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    window_->stage->nmeHandleException(std::current_exception());
  }
}

void MainLoop::listenWhenActive(const std::shared_ptr<display::DisplayObject>& object) {
  auto& objects = whenActive();
  std::erase_if(objects, [](const auto& o) { return o.second.expired(); });
  if (object) objects.emplace_back(object.get(), object);
}

bool MainLoop::enterFrameWanted(display::Stage& stage) {
  const auto& objects = whenActive();
  bool wanted = false;
  stage.nmeForEach([&](display::DisplayObject& o) {
    if (wanted || !o.hasEventListener(events::Event::ENTER_FRAME)) return;
    wanted = std::none_of(objects.begin(), objects.end(),
                          [&](const auto& w) { return w.first == &o && !w.second.expired(); });
  });
  return wanted;
}

void MainLoop::owe() {
  framesOwed_ = FRAMES_AFTER_ACTIVITY;
  frameSoon();
}

void MainLoop::frameSoon() {
  nextFrame_ = std::min(nextFrame_, lastFrame_ + frameInterval(*window_->stage));
}

bool MainLoop::wantsFrames() const {
  return framesOwed_ > 0 || listened_ || forced_ || !renderHooks_.empty() ||
         (screenshot_ && screenshot_->second > frames_);
}

bool MainLoop::runOnce() {
  backend::WindowBackend& backend = window_->backend();
  display::Stage& stage = *window_->stage;

  std::vector<backend::InputEvent> input;
  backend.pollInput(input);
  // The loop's own work on what scripts reach (input, posted jobs, timers)
  // runs in the turn, as a call from a script does; the script's listeners
  // run without it, and the wait and the frame's drawing hold none.
  for (const backend::InputEvent& e : input) {
    guard([&] {
      rt::TurnUse turn;
      stage.nmeHandleInput(e);
    });
    if (e.type == backend::InputEvent::Type::Quit && (e.windowLost || !stage.nmeCloseRefused())) quitting_ = true;
  }

  std::vector<std::function<void()>> posted;
  {
    std::lock_guard lock(jobs().mutex);
    posted.swap(jobs().queue);
    jobs().woken = false;
  }
  for (const auto& job : posted) {
    guard([&] {
      rt::TurnUse turn;
      job();
    });
  }
  {
    rt::TurnUse turn;
    rt::runMainThreadJobs();
  }

  double now = backend.now();
  bool timed = utils::Timer::nmeNextDue() <= now;
  utils::Timer::nmeFireDue(now, [this](const std::function<void()>& fn) {
    guard([&] {
      rt::TurnUse turn;
      fn();
    });
  });

  if (!input.empty() || !posted.empty() || timed || (shown_ && shown_->damage != display::Damage::count())) owe();
  if (std::exchange(frameWantedFlag, false)) {
    framesOwed_ = std::max(framesOwed_, 1);
    frameSoon();
  }
  if (quitting_ || now < nextFrame_) return false;
  lastFrame_ = now;
  drawFrame();
  if (framesOwed_ > 0) --framesOwed_;
  // Asked for in this frame: one more follows.
  if (std::exchange(frameWantedFlag, false)) framesOwed_ = std::max(framesOwed_, 1);
  double interval = frameInterval(stage);
  if (wantsFrames()) {
    nextFrame_ += interval;
    // After a stall, start afresh rather than drawing the missed frames at once.
    if (nextFrame_ <= now) nextFrame_ = now + interval;
  } else {
    nextFrame_ = now + IDLE_INTERVAL;
  }
  return true;
}

double MainLoop::nextWake() {
  {
    std::lock_guard lock(jobs().mutex);
    if (!jobs().queue.empty()) return window_->backend().now();
  }
  return std::min(nextFrame_, utils::Timer::nmeNextDue());
}

void MainLoop::runFrames(int count) {
  bool was = forced_;
  forced_ = true;
  frameSoon();
  for (int drawn = 0; drawn < count && !quitting_;) {
    if (runOnce())
      ++drawn;
    else if (!quitting_)
      window_->backend().waitUntil(nextWake());
  }
  forced_ = was;
}

void MainLoop::run() {
  while (!quitting_) {
    runOnce();
    if (!quitting_) window_->backend().waitUntil(nextWake());
  }
}

void MainLoop::runUntil(double time) {
  backend::WindowBackend& backend = window_->backend();
  while (!quitting_ && backend.now() < time) {
    if (!runOnce() && !quitting_) backend.waitUntil(std::min(time, nextWake()));
  }
}

int MainLoop::addRenderHook(RenderHook hook) {
  renderHooks_.emplace_back(nextHookId_, std::move(hook));
  frameSoon();
  return nextHookId_++;
}

void MainLoop::removeRenderHook(int id) {
  std::erase_if(renderHooks_, [id](const auto& h) { return h.first == id; });
}

void MainLoop::setScreenshot(const std::string& path, int frame) {
  screenshot_.emplace(path, frame);
  frameSoon();
}

void MainLoop::drawFrame() {
  display::Stage& stage = *window_->stage;
  guard([&] {
    rt::TurnUse turn;
    stage.nmeEnterFrame();
  });
  // A listener added since shows in the first frame after it; one removed
  // lets frames stop a little later.
  if (!listened_ || frames_ % LISTENER_CHECK_FRAMES == 0) listened_ = enterFrameWanted(stage);
  // A hook may remove itself or another while it runs.
  auto hooks = renderHooks_;
  for (const auto& hook : hooks) {
    guard([&] {
      rt::TurnUse turn;
      hook.second();
    });
  }
  guard([&] { display3D::renderGpuLayers(stage); });

  guard([&] { stage.nmePrepareRender(); });
  display3D::gpuLayers(stage, layers_);
  Shown& now = next_;
  now.damage = display::Damage::count();
  now.color = stage.color;
  now.width = stage.get_stageWidth();
  now.height = stage.get_stageHeight();
  now.layers.clear();
  for (const display3D::GpuLayer& l : layers_)
    now.layers.push_back({l.x, l.y, reinterpret_cast<std::intptr_t>(l.pixels.data), l.pixels.width, l.pixels.height});
  if (!shown_ || now != *shown_) {
    // Straight into the window's own picture where it keeps one.
    std::optional<backend::MutablePixelView> into = window_->backend().paintTarget(now.width, now.height);
    guard([&] { painter_->paint(stage, layers_, into); });
    window_->backend().present(painter_->frame(stage.color));
    ++paints_;
    // What painting marks (text laid out on the way) is in this frame.
    now.damage = display::Damage::count();
    // Swapped, so that both keep their storage.
    if (!shown_) shown_.emplace();
    std::swap(*shown_, now);
  }
  ++frames_;
  if (screenshot_ && screenshot_->second == frames_) takeScreenshot();
}

void MainLoop::takeScreenshot() {
  const std::string& path = screenshot_->first;
  // Written beside and renamed, so a reader never sees half a file. The
  // part file appears at once, empty: it marks when the frame was presented
  // for whoever waits on that moment rather than on the picture (a start-up
  // measurement beside programs that write no picture).
  std::string part = path + ".part";
  try {
    std::ofstream(part, std::ios::binary | std::ios::trunc).close();
    window_->backend().saveFrame(part);
    sys::FileSystem::rename(part, path);
  } catch (const std::exception& e) {
    std::remove(part.c_str());
    std::fprintf(stderr, "Screenshot failed: %s\n", e.what());
  }
}

}  // namespace nme::app
