#include "busy/Busy.h"

#include <atomic>
#include <cmath>
#include <exception>

#include "nme/events/Event.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "sys/thread/Thread.h"
#include "theme/Theme.h"
#include "ui/Stage.h"
#include "ui/throbber/ArcThrobber.h"
#include "ui/throbber/LoadIndicator.h"
#include "ui/window/Window.h"

namespace busy {

sys::thread::Deque<rt::Dynamic> Busy::__workResult;
std::shared_ptr<ui::window::Window> Busy::w;
std::shared_ptr<ui::throbber::LoadIndicator> Busy::li;
std::shared_ptr<ui::throbber::ArcThrobber> Busy::at;
Busy::OnComplete Busy::__oncomplete;
Busy::OnError Busy::__onerror;

namespace {

// Whether the overlay with its arc is up, for the workers: they may not
// touch the main thread's pointers.
std::atomic<bool> overlayShown{false};
rt::Dynamic updateListener;

double whole(double x) { return std::floor(x + 0.5); }

rt::Dynamic message(const char* type, rt::Dynamic status) {
  return rt::makeRecord({{"type", rt::Dynamic(type)}, {"status", std::move(status)}});
}

double numberOr0(const rt::Dynamic& v) {
  if (!v.isNumber()) return 0;
  double d = v.asFloat();
  return std::isnan(d) ? 0 : d;
}

void buildOverlay() {
  auto stage = ui::currentStage();
  double W = stage ? stage->get_stageWidth() : 0, H = stage ? stage->get_stageHeight() : 0;
  Busy::w = std::make_shared<ui::window::Window>(true, true);
  Busy::w->set_width(std::min(W, H) / 5);
  Busy::w->set_height(Busy::w->get_width() * 0.75);
  double width = Busy::w->get_width(), height = Busy::w->get_height();
  double r = height * 0.4;
  Busy::li = ui::throbber::LoadIndicator::create(Busy::w, width * 0.5, height * 0.5, r, 16,
                                                 static_cast<int>(whole(0.3 * r)),
                                                 static_cast<int>(whole(0.3 * r / 2.5)), theme::Theme::LOAD_INDICATOR_COLOR, 1);
  Busy::li->set_cacheAsBitmap(true);
  double s = r - whole(0.4 * r);
  Busy::at = std::make_shared<ui::throbber::ArcThrobber>(s, 0, 0x008000);
  Busy::at->set_cacheAsBitmap(true);
  Busy::at->set_x(width * 0.5 - s * 0.5);
  Busy::at->set_y(height * 0.5 - s * 0.5);
  Busy::at->update(0, 0);
  Busy::w->addChild(Busy::at);
  Busy::w->show();
  overlayShown = true;
}

}  // namespace

void Busy::start(Work work, OnComplete onComplete, OnError onError) {
  __oncomplete = std::move(onComplete);
  __onerror = std::move(onError);
  if (!w) buildOverlay();
  if (updateListener.isNull())
    updateListener = nme::events::EventDispatcher::makeListener([](nme::events::Event&) { update(); });
  w->addEventListener(nme::events::Event::ENTER_FRAME, updateListener);
  sys::thread::Thread::create([work = std::move(work)] {
    try {
      work();
      __workResult.add(message("complete", rt::Dynamic(true)));
    } catch (const rt::Error& e) {
      __workResult.add(message("error", e.value()));
    } catch (const std::exception& e) {
      __workResult.add(message("error", rt::Dynamic(std::string(e.what()))));
    } catch (...) {
      __workResult.add(message("error", rt::Dynamic(std::string("Unknown error"))));
    }
  });
}

void Busy::progressFromThread(double r, double a) {
  if (!overlayShown) return;
  __workResult.add(message("progress", rt::makeRecord({{"r", rt::Dynamic(r)}, {"a", rt::Dynamic(a)}})));
}

void Busy::progress(double r, double a) {
  if (w && at) at->update(r, a);
}

void Busy::update() {
  auto next = __workResult.pop(false);
  if (!next) return;
  const rt::Dynamic& m = *next;
  std::string type = m.get("type").toString();
  rt::Dynamic status = m.get("status");
  if (type == "progress") {
    if (w && at) at->update(numberOr0(status.get("r")), numberOr0(status.get("a")));
    return;
  }
  if (w) w->removeEventListener(nme::events::Event::ENTER_FRAME, updateListener);
  // The callbacks may start the next job, which replaces them: each runs
  // from a copy of its own.
  if (type == "error") {
    clear();
    if (OnError onError = __onerror) onError(status);
  } else if (OnComplete onComplete = __oncomplete) {
    onComplete();
  } else {
    clear();
  }
}

void Busy::clear() {
  if (!w) return;
  overlayShown = false;
  if (at && at->get_parent()) w->removeChild(at);
  if (li) li->destroy();
  w->destroy();
  at = nullptr;
  li = nullptr;
  w = nullptr;
}

QN_REGISTER_CLASS(Busy, "Busy", rt::Object) {
  c.staticFn("start", 3, [](rt::DynamicArgs a) {
    rt::Dynamic work = rt::arg(a, 0), complete = rt::arg(a, 1), error = rt::arg(a, 2);
    Busy::start([work] { work(); }, complete.isNull() ? Busy::OnComplete() : Busy::OnComplete([complete] { complete(); }),
                error.isNull() ? Busy::OnError() : Busy::OnError([error](const rt::Dynamic& e) { error(e); }));
    return rt::Dynamic();
  });
  c.staticMethod("progressFromThread", &Busy::progressFromThread);
  c.staticMethod("progress", &Busy::progress);
  c.staticMethod("update", &Busy::update);
  c.staticMethod("clear", &Busy::clear);
  c.staticField("at", static_cast<const decltype(Busy::at)*>(&Busy::at));
  c.staticField("li", static_cast<const decltype(Busy::li)*>(&Busy::li));
  c.staticField("w", static_cast<const decltype(Busy::w)*>(&Busy::w));
}

}  // namespace busy
