// The one turn that C++ work on what scripts reach takes once two script
// threads exist: one thread at a time holds it, a thread's takes nest, and
// a thread that lets go of it around a wait gets it back as deep. A thread
// that waits gets it even while another takes it back again and again.

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "rt/Turn.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kHang = std::chrono::seconds(60);  // no step below comes near it unless the turn is lost

// Whether another thread can take the turn now: it tries for a while and
// gives it back at once if it got it.
bool anotherThreadCanTake(std::chrono::milliseconds within = 300ms) {
  std::atomic<bool> got{false};
  std::thread other([&] {
    rt::Turn::take();
    got = true;
    rt::Turn::give();
  });
  auto until = std::chrono::steady_clock::now() + within;
  while (!got && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  bool result = got;
  if (!result) {
    // The other thread waits for this one's turn: let it through before it is joined.
    unsigned held = rt::Turn::releaseAll();
    other.join();
    rt::Turn::setDepth(held);
  } else {
    other.join();
  }
  return result;
}

TEST(Turn, BeforeObjectsAreSharedAUseTakesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, where nothing is shared yet
  EXPECT_EXIT(
      {
        bool heldBefore;
        {
          rt::TurnUse use;
          heldBefore = rt::Turn::heldHere();
        }
        rt::shareObjects();
        bool heldAfter;
        {
          rt::TurnUse use;
          heldAfter = rt::Turn::heldHere();
        }
        std::exit(!heldBefore && heldAfter && !rt::Turn::heldHere() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Turn, OneThreadAtATimeDoesItsWorkInTheTurn) {
  rt::shareObjects();
  constexpr int THREADS = 4, ROUNDS = 100000;
  long counter = 0;  // not atomic: only the turn keeps it whole
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < ROUNDS; ++i) {
        rt::TurnUse use;
        if (inside.fetch_add(1) != 0) overlapped = true;
        {
          rt::TurnUse nested;  // a use inside a use takes nothing more
          ++counter;
        }
        inside.fetch_sub(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(counter, long{THREADS} * ROUNDS);
  EXPECT_FALSE(rt::Turn::heldHere());
}

TEST(Turn, TakesNestAndTheLastGiveLetsGo) {
  rt::shareObjects();
  rt::Turn::take();
  rt::Turn::take();
  EXPECT_EQ(rt::Turn::depthHere(), 2u);
  rt::Turn::give();
  EXPECT_TRUE(rt::Turn::heldHere());
  EXPECT_FALSE(anotherThreadCanTake()) << "one give of two let go of the turn";
  rt::Turn::give();
  EXPECT_FALSE(rt::Turn::heldHere());
  EXPECT_TRUE(anotherThreadCanTake());
}

TEST(Turn, ReleasedAroundAWaitAndTakenBackAsDeep) {
  rt::shareObjects();
  rt::Turn::take();
  rt::Turn::take();
  rt::Turn::take();
  {
    rt::TurnReleased waiting;
    EXPECT_FALSE(rt::Turn::heldHere());
    EXPECT_TRUE(anotherThreadCanTake()) << "a wait kept the turn";
    {
      rt::TurnUse inside;  // work inside the wait takes it for itself
      EXPECT_EQ(rt::Turn::depthHere(), 1u);
    }
  }
  EXPECT_EQ(rt::Turn::depthHere(), 3u);
  EXPECT_FALSE(anotherThreadCanTake());
  rt::Turn::setDepth(1);
  EXPECT_EQ(rt::Turn::depthHere(), 1u);
  EXPECT_FALSE(anotherThreadCanTake());
  rt::Turn::setDepth(0);
  EXPECT_TRUE(anotherThreadCanTake());
  rt::Turn::setDepth(2);
  EXPECT_FALSE(anotherThreadCanTake());
  EXPECT_EQ(rt::Turn::releaseAll(), 2u);
  EXPECT_TRUE(anotherThreadCanTake());
  {
    rt::TurnReleased nothingHeld;  // lets go of nothing and takes nothing back
  }
  EXPECT_FALSE(rt::Turn::heldHere());
}

// A thread that calls the program in a tight loop gives the turn up and
// takes it back at once; a thread waiting for it beside still gets it, each
// time it asks, while the loop goes on.
TEST(Turn, AWaitingThreadGetsTheTurnFromOneThatTakesItBackAtOnce) {
  rt::shareObjects();
  std::atomic<bool> done{false};
  std::atomic<long> hammered{0};
  std::thread hammer([&] {
    while (!done) {
      rt::TurnUse use;
      // Some work in the turn, then it is given up and taken back at once.
      auto until = std::chrono::steady_clock::now() + 20us;
      while (std::chrono::steady_clock::now() < until) {
      }
      hammered.fetch_add(1, std::memory_order_relaxed);
    }
  });
  while (hammered.load() < 100) std::this_thread::yield();
  const long from = hammered.load();
  auto waiter = std::async(std::launch::async, [&] {
    for (int i = 0; i < 200; ++i) {
      { rt::TurnUse use; }
      std::this_thread::sleep_for(100us);  // outside the turn between takes, as a script between calls
    }
    return true;
  });
  const bool finished = waiter.wait_for(kHang) == std::future_status::ready;
  const long rounds = hammered.load() - from;
  done = true;
  hammer.join();
  ASSERT_TRUE(finished) << "the waiting thread never got the turn";
  EXPECT_TRUE(waiter.get());
  // Counted in the other thread's rounds, not in time: the waiter waits
  // for about a millisecond, some fifty rounds, each time it asks (without
  // the rule of the long wait, some eight thousand).
  EXPECT_LT(rounds, 200 * 2500) << "the waiting thread waited " << rounds / 200 << " rounds a take";
}

// Many threads that take the turn again as soon as they give it up, each
// waiting longer than a waiter's patience: a waiter that waited too long is
// handed the turn, and the next release lets the others race for it again,
// so that about every other release is a handover. Were the handing on kept
// while others wait, every release would hand the turn over and wait for
// the next thread to be scheduled.
TEST(Turn, AStarvingWaiterIsHandedTheTurnOnceAndTheOthersRaceAgain) {
  rt::shareObjects();
  constexpr int THREADS = 16, ROUNDS = 200;
  const std::uint64_t before = rt::turn_detail::handedOver();
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < ROUNDS; ++i) {
        rt::TurnUse use;
        auto until = std::chrono::steady_clock::now() + 100us;
        while (std::chrono::steady_clock::now() < until) {
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  const std::uint64_t handed = rt::turn_detail::handedOver() - before;
  EXPECT_LT(handed, static_cast<std::uint64_t>(THREADS * ROUNDS * 4 / 5))
      << handed << " of " << THREADS * ROUNDS << " takes were handed over";
}

// A wait on the outside world that a thread reaches while it holds the turn
// would hold up every other thread for as long as it waits: the
// invariant-checked build stops there. (Each wait of the program lets go of
// the turn first, so only one that forgot would get here.)
TEST(Turn, AWaitReachedWhileTheThreadHoldsTheTurnAbortsTheCheckedBuild) {
#if !QN_ASSERTS_ON
  GTEST_SKIP() << "asserts are off in this build";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        rt::shareObjects();
        rt::Turn::take();
        rt::mayBlock();  // as every blocking call of the sys layer asks before it waits
        ::poll(nullptr, 0, 10);
      },
      "assertion failed: turn_detail::depth == 0");
  // Let go of first, as a wait does, it is not a fault.
  EXPECT_EXIT(
      {
        rt::shareObjects();
        rt::Turn::take();
        {
          rt::TurnReleased waiting;
          rt::mayBlock();
          ::poll(nullptr, 0, 10);
        }
        std::_Exit(rt::Turn::heldHere() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

// Many threads that wait at once each get the turn, and the last give
// leaves it free.
TEST(Turn, EveryWaiterOfManyGetsItsTurn) {
  rt::shareObjects();
  constexpr int THREADS = 64;
  rt::Turn::take();
  std::atomic<int> through{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&] {
      rt::Turn::take();
      std::this_thread::sleep_for(100us);
      through.fetch_add(1);
      rt::Turn::give();
    });
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(through.load(), 0) << "a thread went through while this one held the turn";
  rt::Turn::give();
  for (auto& t : threads) t.join();
  EXPECT_EQ(through.load(), THREADS);
  EXPECT_TRUE(anotherThreadCanTake());
}

}  // namespace
