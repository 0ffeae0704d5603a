#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "net/SpareRoom.h"

namespace {

constexpr std::size_t SMALLEST = 64 * 1024;
constexpr std::size_t LARGEST = 1024 * 1024;

// A room of exactly capacity bytes' worth, filled to used bytes.
std::string room(std::size_t capacity, std::size_t used) {
  std::string r;
  r.reserve(capacity);
  r.assign(used, 'x');
  return r;
}

// The capacity of the room that a take of total gets from a spare given
// the rooms one after another; 0 when it gets none.
std::size_t takenCapacity(std::vector<std::string> given, std::size_t total) {
  net::SpareRoom spare(SMALLEST, LARGEST);
  for (std::string& r : given) spare.give(std::move(r));
  std::string taken = spare.take(total);
  if (taken.empty()) return 0;
  EXPECT_EQ(taken.size(), total);
  EXPECT_TRUE(spare.take(total).empty()) << "a room is taken once";
  return taken.capacity();
}

TEST(SpareRoom, KeepsOneFilledRoomWithinItsBoundsForABodyItFits) {
  const std::size_t mid = 256 * 1024;
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, std::size_t>> given;  // capacity, bytes in use
    std::size_t total;
    bool taken;
  };
  const Case cases[] = {
      {"nothing given", {}, mid, false},
      {"a filled room", {{mid, mid}}, mid, true},
      {"three quarters filled", {{mid, mid - mid / 4}}, mid, true},
      {"less than three quarters filled", {{mid, mid / 2}}, mid, false},
      {"below the smallest", {{SMALLEST / 2, SMALLEST / 2}}, SMALLEST / 2, false},
      {"above the largest", {{LARGEST * 2, LARGEST * 2}}, LARGEST * 2, false},
      {"too small for the body", {{mid, mid}}, mid * 2, false},
      {"far larger than the body", {{LARGEST, LARGEST}}, mid, false},
      {"a quarter larger than the body", {{mid + mid / 4, mid + mid / 4}}, mid, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> given;
    for (auto [capacity, used] : c.given) given.push_back(room(capacity, used));
    std::size_t capacity = takenCapacity(std::move(given), c.total);
    EXPECT_EQ(capacity != 0, c.taken) << c.what;
    if (capacity) {
      EXPECT_LE(capacity, c.total + c.total / 4) << c.what;
    }
  }
}

TEST(SpareRoom, TheLargerOfTwoRoomsStays) {
  const std::size_t small = 128 * 1024, large = 512 * 1024;
  for (bool largeFirst : {false, true}) {
    std::vector<std::string> given;
    given.push_back(room(small, small));
    given.push_back(room(large, large));
    if (largeFirst) std::swap(given[0], given[1]);
    EXPECT_GE(takenCapacity(std::move(given), large), large) << (largeFirst ? "large first" : "small first");
  }
}

// Rooms given and taken from many threads at once: each taken room is held
// by one taker alone, whole and of the size asked for.
TEST(SpareRoom, RoomsPassBetweenThreadsOneTakerEach) {
  net::SpareRoom spare(SMALLEST, LARGEST);
  const std::size_t total = 256 * 1024;
  std::atomic<int> reused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const char mark = static_cast<char>('a' + t);
      for (int i = 0; i < 200; ++i) {
        std::string r = spare.take(total);
        if (r.empty()) {
          r = room(total, total);
        } else {
          ++reused;
          ASSERT_EQ(r.size(), total);
        }
        r.assign(total, mark);
        std::this_thread::yield();
        ASSERT_EQ(r.find_first_not_of(mark), std::string::npos) << "another thread wrote into a held room";
        spare.give(std::move(r));
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_GT(reused.load(), 0);
}

}  // namespace
