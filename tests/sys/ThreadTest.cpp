/*
 * Exercises message queues, interrupts, the recursive mutex, the counting lock and the deque with
 * real threads. In most tests a worker captures the test thread's handle and posts its results to
 * that thread's queue, where next() picks them up, so the assertions run on the test thread. The
 * queue belongs to the thread and not to the test, so a test has to read everything sent to it or
 * a later one would find the leftovers. Workers are not joined here, which is why objects they
 * share are mostly held by shared_ptr.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sys/thread/Deque.h"
#include "sys/thread/Lock.h"
#include "sys/thread/Mutex.h"
#include "sys/thread/Thread.h"

using sys::thread::Deque;
using sys::thread::Interrupted;
using sys::thread::Lock;
using sys::thread::Mutex;
using sys::thread::Thread;

namespace {

// Blocks until the next message; the test's own guard against a hang is the
// interrupt sent by Watchdog.
rt::Dynamic next() { return Thread::readMessage(true); }

// Interrupts the calling thread if a test has not finished in time, so a
// broken queue fails the test instead of hanging the run.
class Watchdog {
 public:
  // The handle is taken here because Thread::current() inside the timer's lambda would name the
  // timer thread.
  Watchdog() : target_(Thread::current()) {
    timer_ = std::thread([this] {
      std::unique_lock lock(m_);
      // With the predicate, wait_for gives false only if done_ is still unset after 20 seconds,
      // and a destructor that ran before the wait began is noticed too.
      if (!cv_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; })) target_->interrupt();
    });
  }
  ~Watchdog() {
    {
      // Setting done_ under the mutex keeps the notification from falling between the timer's
      // check and its wait.
      std::lock_guard lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    // Joining comes before clearing: after the join no late interrupt can arrive, so none leaks
    // into the next test.
    timer_.join();
    Thread::clearInterrupt();
  }

 private:
  Thread::Ptr target_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread timer_;
};

}  // namespace

TEST(ThreadTest, PingPongThroughQueues) {
  Watchdog dog;
  auto main = Thread::current();
  auto worker = Thread::create([main] {
    for (;;) {
      rt::Dynamic m = next();
      if (m.isNull()) break;
      main->sendMessage(m.asInt() + 1);
    }
    main->sendMessage("done");
  });
  // Each round trip adds one: 0 comes back as 1, and after 100 rounds the value is 100.
  int value = 0;
  for (int i = 0; i < 100; ++i) {
    worker->sendMessage(value);
    value = next().asInt();
  }
  EXPECT_EQ(value, 100);
  worker->sendMessage(nullptr);  // null is delivered like any other message
  EXPECT_EQ(next().asString(), "done");
}

TEST(ThreadTest, IdentityAndOwnQueue) {
  Watchdog dog;
  auto a = Thread::current();
  auto b = Thread::current();
  EXPECT_TRUE(a->equals(b));
  // A non-blocking read of an empty queue gives null.
  EXPECT_TRUE(Thread::readMessage(false).isNull());

  a->sendMessage("self");
  EXPECT_EQ(Thread::readMessage(false).asString(), "self");

  auto main = Thread::current();
  auto child = Thread::create([main] { main->sendMessage(Thread::current()); });
  rt::Dynamic reported = next();
  auto seen = Thread::fromDynamic(reported);
  EXPECT_TRUE(seen->equals(child));
  EXPECT_FALSE(child->equals(main));
  EXPECT_THROW(main->equals(nullptr), rt::Error);
}

TEST(ThreadTest, InvalidObject) {
  for (const rt::Dynamic& v : {rt::Dynamic(), rt::Dynamic(3), rt::Dynamic("thread")}) {
    try {
      Thread::fromDynamic(v);
      ADD_FAILURE() << "accepted " << v.toString();
    } catch (const rt::Error& e) {
      EXPECT_STREQ(e.what(), "Invalid object");
    }
  }
}

TEST(ThreadTest, FifoPerSenderUnderSeveralSenders) {
  Watchdog dog;
  constexpr int SENDERS = 4, COUNT = 2000;
  auto main = Thread::current();
  for (int s = 0; s < SENDERS; ++s)
    Thread::create([main, s] {
      // One number carries both sender and index: sender 2 with index 5 sends 4005, and 4005 /
      // 2000 = 2, 4005 % 2000 = 5.
      for (int i = 0; i < COUNT; ++i) main->sendMessage(s * COUNT + i);
    });
  std::vector<int> last(SENDERS, -1);
  for (int n = 0; n < SENDERS * COUNT; ++n) {
    int v = next().asInt();
    int sender = v / COUNT, index = v % COUNT;
    // Senders may interleave freely; only the order within one sender is fixed. Starting at -1
    // makes index 0 the first one expected.
    ASSERT_EQ(index, last[sender] + 1) << "sender " << sender;
    last[sender] = index;
  }
  for (int s = 0; s < SENDERS; ++s) EXPECT_EQ(last[s], COUNT - 1);
}

TEST(ThreadTest, InterruptWakesBlockedWaits) {
  Watchdog dog;
  auto main = Thread::current();
  // Each blocking wait, started on a fresh thread that then gets interrupted.
  std::vector<std::pair<std::string, std::function<void()>>> waits;
  auto deque = std::make_shared<Deque<int>>();
  auto lock = std::make_shared<Lock>();
  waits.emplace_back("readMessage", [] { Thread::readMessage(true); });
  waits.emplace_back("Deque::pop", [deque] { deque->pop(true); });
  waits.emplace_back("Lock::wait", [lock] { lock->wait(); });
  waits.emplace_back("sleep", [] { Thread::sleep(3600); });
  for (auto& [name, wait] : waits) {
    auto t = Thread::create([main, wait] {
      main->sendMessage("waiting");
      try {
        wait();
        main->sendMessage("returned");
      } catch (const Interrupted& e) {
        main->sendMessage(std::string(e.what()));
      }
    });
    ASSERT_EQ(next().asString(), "waiting");
    // Gives the worker time to block, so that the interrupt has to wake it and is not merely found
    // on entry.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t->interrupt();
    EXPECT_EQ(next().asString(), "Interrupted") << name;
  }
}

TEST(ThreadTest, InterruptKeepsQueuedMessagesAndClears) {
  // No Watchdog is needed, since each blocking read here finds a message or the pending interrupt.
  auto me = Thread::current();
  me->sendMessage(7);
  me->interrupt();
  EXPECT_EQ(Thread::readMessage(true).asInt(), 7);
  EXPECT_THROW(Thread::readMessage(true), Interrupted);
  EXPECT_TRUE(Thread::readMessage(false).isNull());
  Thread::clearInterrupt();
  EXPECT_FALSE(me->isInterrupted());
  me->sendMessage(8);
  EXPECT_EQ(Thread::readMessage(true).asInt(), 8);
}

TEST(ThreadTest, RecursiveMutex) {
  Watchdog dog;
  auto m = std::make_shared<Mutex>();
  auto main = Thread::current();
  m->acquire();
  EXPECT_TRUE(m->tryAcquire());
  m->acquire();
  // The attempt has to come from another thread, because the owner's own tryAcquire succeeds on a
  // recursive mutex.
  auto probe = [&] {
    Thread::create([main, m] { main->sendMessage(m->tryAcquire()); });
    bool got = next().asBool();
    return got;
  };
  EXPECT_FALSE(probe());
  // Three acquisitions were made, so two releases leave the mutex held once and the third frees
  // it.
  m->release();
  m->release();
  EXPECT_FALSE(probe()) << "still held once";
  m->release();
  EXPECT_THROW(m->release(), rt::Error);

  // Free now: another thread takes it, and a blocking acquire here waits for it.
  auto held = std::make_shared<Lock>();
  auto t = Thread::create([main, m, held] {
    m->acquire();
    main->sendMessage("held");
    held->wait();
    m->release();
  });
  ASSERT_EQ(next().asString(), "held");
  EXPECT_FALSE(m->tryAcquire());
  // This must precede the acquire below: the worker gives up the mutex only after its wait on this
  // lock ends.
  held->release();
  m->acquire();
  m->release();
  EXPECT_NO_THROW(t->sendMessage(1)) << "a thread that no longer reads still takes messages";
}

TEST(ThreadTest, DequeOrderAndWakeUp) {
  Watchdog dog;
  Deque<std::string> d;
  EXPECT_FALSE(d.pop(false).has_value());
  d.add("b");
  d.add("c");
  // push puts at the front and add at the back, so b, c and then a come out as a, b, c.
  d.push("a");
  EXPECT_EQ(*d.pop(false), "a");
  EXPECT_EQ(*d.pop(true), "b");
  EXPECT_EQ(*d.pop(false), "c");

  auto main = Thread::current();
  auto jobs = std::make_shared<Deque<int>>();
  Thread::create([main, jobs] {
    int sum = 0;
    // Zero is the end mark and is not a job; pop(true) blocks while the deque is empty.
    for (int v; (v = *jobs->pop(true)) != 0;) sum += v;
    main->sendMessage(sum);
  });
  for (int i = 1; i <= 50; ++i) jobs->add(i);
  jobs->add(0);
  // 1 + 2 + ... + 50 = 50 * 51 / 2 = 1275.
  EXPECT_EQ(next().asInt(), 1275);
}

TEST(ThreadTest, SleepOutlastsSignals) {
  Watchdog dog;
  struct sigaction sa {};
  sa.sa_handler = [](int) {};
  sigaction(SIGUSR1, &sa, nullptr);  // no SA_RESTART: a plain nanosleep would return early
  auto main = Thread::current();
  std::atomic<pthread_t> sleeper{};
  auto t = Thread::create([main, &sleeper] {
    // Stored before "start" is sent, so the test thread has a valid id by the time it signals.
    sleeper = pthread_self();
    main->sendMessage("start");
    auto begin = std::chrono::steady_clock::now();
    Thread::sleep(0.3);
    main->sendMessage(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    Thread::readMessage(true);  // stays alive until no more signals can come
  });
  ASSERT_EQ(next().asString(), "start");
  // Five signals 20 ms apart are meant to land within the 300 ms sleep.
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pthread_kill(sleeper, SIGUSR1);
  }
  EXPECT_GE(next().asFloat(), 0.3) << "the sleep was cut short";
  t->sendMessage("bye");
  // The default action of SIGUSR1 ends the process, so the handler stays until the last signal has
  // been sent.
  signal(SIGUSR1, SIG_DFL);
}

TEST(ThreadTest, LockCountsReleasesAndTimesOut) {
  Lock lock;
  EXPECT_FALSE(lock.wait(0.01));
  lock.release();
  lock.release();
  // Two releases made before any wait are both kept, so two waits pass and the third finds
  // nothing; a timeout of 0 only polls.
  EXPECT_TRUE(lock.wait(0));
  EXPECT_TRUE(lock.wait());
  EXPECT_FALSE(lock.wait(0));
}
