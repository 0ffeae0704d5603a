/*
 * Runs one text comparison off the main thread and hands its outcome back there by polling. A
 * shared job carries the texts, the engine and the flags: the worker fills it and sets `finished`,
 * and a frame listener on the busy indicator sees this on a later frame and calls `done`. Without
 * a stage there is no indicator to poll from, so the comparison and `done` both run before the
 * function returns.
 */
#include "diff/Comparison.h"

#include <atomic>

#include "diff/TextDiffP.h"
#include "env/Env.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "sys/thread/Thread.h"
#include "theme/Theme.h"
#include "ui/Stage.h"
#include "ui/throbber/LoadIndicator.h"

namespace diff {

namespace {

// Shared by the worker, which runs the engine, and the main thread, which
// reads the result once `finished` is set.
struct Job {
  TextDiffP engine;
  std::string text1;
  std::string text2;
  bool ok = false;
  std::atomic<bool> finished{false};
  bool reported = false;  // main thread only
};

}  // namespace

std::function<void()> compareInBackground(std::string text1, std::string text2,
                                          std::function<void(std::shared_ptr<const CompareList>)> done) {
  auto job = std::make_shared<Job>();
  job->text1 = std::move(text1);
  job->text2 = std::move(text2);
  // The captured job keeps the engine alive however late the caller cancels; a cancel made before
  // the worker starts still ends Execute at its first check.
  auto cancel = [job] { job->engine.cancel(); };
  auto stage = ui::currentStage();
  if (!stage) {
    job->ok = job->engine.Execute(job->text1, job->text2);
    if (done) done(job->ok ? job->engine.getCompareList() : nullptr);
    return cancel;
  }
  auto indicator = ui::throbber::LoadIndicator::create(stage, stage->get_stageWidth() * 0.5,
                                                        stage->get_stageHeight() * 0.5, env::Env::mmToPixels(6), 16,
                                                        int(env::Env::mmToPixels(2)), int(env::Env::mmToPixels(0.7)),
                                                        theme::Theme::MENU_FONT_COLOR);
  indicator->addEventListener(nme::events::Event::ENTER_FRAME,
                              [job, indicator = std::weak_ptr(indicator), done](nme::events::Event&) {
                                // The acquire pairs with the worker's release, so `ok` and the
                                // list are complete when read; `reported` keeps `done` to one
                                // call.
                                if (job->reported || !job->finished.load(std::memory_order_acquire)) return;
                                job->reported = true;
                                if (auto i = indicator.lock()) {
                                  i->destroy();
                                  i->removeAllEvents();
                                }
                                if (done) done(job->ok ? job->engine.getCompareList() : nullptr);
                              });
  sys::thread::Thread::create([job] {
    job->ok = job->engine.Execute(job->text1, job->text2);
    job->text1.clear();
    job->text2.clear();
    job->finished.store(true, std::memory_order_release);
  });
  return cancel;
}

}  // namespace diff
