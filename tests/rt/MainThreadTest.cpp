// What other threads leave to the main thread to let go of: it runs there,
// at the loop's next pass or at the main thread's next wait, whichever
// comes first, and the loop is asked once however many threads leave jobs.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "rt/MainThread.h"

namespace {

// A main loop that never comes to take its jobs, as while a main script
// serves in a loop of its own.
struct StalledLoop {
  static std::mutex mutex;
  static std::vector<std::function<void()>> queue;
  static void post(std::function<void()> job) {
    std::lock_guard lock(mutex);
    queue.push_back(std::move(job));
  }
  static std::size_t size() {
    std::lock_guard lock(mutex);
    return queue.size();
  }
  // The loop's pass at last.
  static void pass() {
    std::vector<std::function<void()>> due;
    {
      std::lock_guard lock(mutex);
      due.swap(queue);
    }
    for (auto& job : due) job();
  }
};
std::mutex StalledLoop::mutex;
std::vector<std::function<void()>> StalledLoop::queue;

// While the loop does not come, the main thread's own waits run what other
// threads leave, and the loop's queue holds one run of them, not one for
// each job; once the loop comes, it runs what is left.
TEST(MainThread, JobsLeftWhileTheLoopStallsRunAtTheMainThreadsWaitsAndAskTheLoopOnce) {
  ASSERT_TRUE(rt::isMainThread());
  rt::setMainThreadPoster(&StalledLoop::post);
  constexpr int kJobs = 1000;
  std::atomic<int> ran{0}, ranElsewhere{0};
  for (int i = 0; i < kJobs; ++i) {
    std::thread ending([&] {
      rt::onMainThread([&] {
        ++ran;
        if (!rt::isMainThread()) ++ranElsewhere;
      });
    });
    ending.join();
    rt::runMainThreadJobs();  // as each wait of the main thread does
  }
  EXPECT_EQ(ran.load(), kJobs);
  EXPECT_EQ(ranElsewhere.load(), 0);
  EXPECT_EQ(StalledLoop::size(), 1u) << "the stalled loop was asked again for jobs already run";
  // The loop comes at last: its one run finds nothing left, and the next
  // job asks it again.
  StalledLoop::pass();
  std::thread late([&] { rt::onMainThread([&] { ++ran; }); });
  late.join();
  ASSERT_EQ(StalledLoop::size(), 1u);
  StalledLoop::pass();
  EXPECT_EQ(ran.load(), kJobs + 1);
  rt::setMainThreadPoster(nullptr);
}

}  // namespace
