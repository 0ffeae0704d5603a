/*
 * Exercises a background worker through hooks that record its calls instead of highlighting. Each
 * test posts requests, then counts them off by summing the ready field of the replies, since one
 * reply may cover several requests. A shared probe collects what the worker thread did and can
 * hold or fail a pass, so its containers are read under its mutex. A test that needs a held or
 * failing pass sets the flag before the worker starts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "editor/EditorWorker.h"
#include "env/Env.h"

namespace {

using editor::EditorReply;
using editor::EditorRequest;
using editor::EditorRequestPtr;
using editor::EditorWorker;

EditorRequestPtr edit(int begin, const std::string& text) {
  auto r = std::make_shared<EditorRequest>();
  // Both ends are equal, so the edit is a position with no length.
  r->beginIndex = r->endIndex = begin;
  r->commandText = "";
  r->processText = text;
  return r;
}

EditorRequestPtr search(const std::string& pattern, const std::string& text) {
  auto r = std::make_shared<EditorRequest>();
  r->beginIndex = r->endIndex = EditorRequest::SEARCH;
  r->commandText = pattern;
  r->processText = text;
  return r;
}

EditorRequestPtr cancel() {
  auto r = std::make_shared<EditorRequest>();
  r->beginIndex = r->endIndex = EditorRequest::CANCEL;
  return r;
}

// A worker whose passes are recorded, and which can be held inside a pass.
struct Probe {
  std::mutex m;
  std::vector<std::pair<int, std::string>> passes;  // beginIndex, text
  std::vector<std::string> searched;
  // Empty until the pattern hook delivers a value, which keeps "never told" apart from an empty
  // pattern.
  std::optional<std::string> lastPattern;
  // Atomic because the test thread spins on or flips these flags while the worker thread runs a
  // hook.
  std::atomic<bool> hold{false};
  std::atomic<bool> inPass{false};
  std::atomic<bool> fail{false};

  editor::EditorWorker::Hooks hooks() {
    return {[this](const std::string& text, int begin, const EditorWorker::StopQuery& stop) {
              {
                // The lock covers the recording alone; kept through the loop below, it would block
                // a test reading the passes during a hold.
                std::lock_guard l(m);
                passes.emplace_back(begin, text);
              }
              if (fail) throw std::runtime_error("broken highlighter");
              // Set after the pass is recorded, so a test that sees it can count on the entry
              // being there.
              inPass = true;
              // Asks for a stop the way a highlighter does, once per token.
              while (hold) {
                if (stop()) {
                  inPass = false;
                  return false;
                }
              }
              inPass = false;
              return true;
            },
            [this](const std::string& pattern, const std::string& text, editor::SearchResult& result,
                   const EditorWorker::StopQuery&) {
              std::lock_guard l(m);
              searched.push_back(pattern + "|" + text);
              // One fake hit list whose only number is the text length, so "abc" yields {3} and a
              // test can tell which text was searched.
              result[0] = {int(text.size())};
              return true;
            },
            [this](const std::optional<std::string>& p) {
              std::lock_guard l(m);
              lastPattern = p;
            }};
  }
};

class EditorWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override { env::Env::UNIT_TESTING = true; }
  // The hooks capture the probe by pointer, so the worker is stopped while the probe still exists.
  void TearDown() override {
    if (worker) worker->stop();
  }
  Probe probe;
  std::shared_ptr<EditorWorker> worker;
};

TEST_F(EditorWorkerTest, QueuedEditsMakeOnePassFromTheLastOne) {
  probe.hold = true;
  worker = EditorWorker::start(probe.hooks());
  worker->post(edit(0, "first"));
  while (!probe.inPass) {
  }
  // Held in the first pass: the next two wait in the queue together.
  worker->post(edit(7, "second"));
  worker->post(edit(3, "third"));
  probe.hold = false;
  int acknowledged = 0;
  while (acknowledged < 3) acknowledged += worker->wait().value().ready;
  EXPECT_EQ(acknowledged, 3);
  std::lock_guard l(probe.m);
  // A lower bound, because only the first and last passes are fixed.
  ASSERT_GE(probe.passes.size(), 2u);
  EXPECT_EQ(probe.passes.back(), (std::pair<int, std::string>{3, "third"}));
  EXPECT_EQ(probe.passes[0].second, "first");
}

TEST_F(EditorWorkerTest, ACancelEndsThePassAndAcknowledgesWhatWasTaken) {
  probe.hold = true;
  worker = EditorWorker::start(probe.hooks());
  worker->post(edit(0, "long"));
  while (!probe.inPass) {
  }
  // The hold is still on, so the pass can end only through its stop query.
  worker->post(cancel());
  EditorReply r = worker->wait().value();
  // Two requests were posted but one is counted: the cancel itself adds nothing.
  EXPECT_EQ(r.ready, 1);
  EXPECT_EQ(r.search, nullptr);
  // The next edit is served normally.
  probe.hold = false;
  worker->post(edit(2, "next"));
  EXPECT_EQ(worker->wait().value().ready, 1);
}

TEST_F(EditorWorkerTest, AFailingHighlighterStillReplies) {
  probe.fail = true;
  worker = EditorWorker::start(probe.hooks());
  worker->post(search("\\Qa\\E", "text"));
  worker->post(edit(0, "text"));
  int acknowledged = 0;
  while (acknowledged < 2) acknowledged += worker->wait().value().ready;
  EXPECT_EQ(acknowledged, 2);
  EXPECT_FALSE(worker->ended());
  // No search runs after a failed pass.
  std::lock_guard l(probe.m);
  EXPECT_TRUE(probe.searched.empty());
}

TEST_F(EditorWorkerTest, ThePatternStaysInForceForLaterEdits) {
  worker = EditorWorker::start(probe.hooks());
  worker->post(search("\\Qx\\E", "abc"));
  EditorReply first = worker->wait().value();
  ASSERT_NE(first.search, nullptr);
  EXPECT_EQ(first.search->at(0), std::vector<int>{3});
  // The edit's own command text is empty, yet the earlier pattern is searched again and gives {4}
  // for "abcd".
  worker->post(edit(1, "abcd"));
  EditorReply second = worker->wait().value();
  ASSERT_NE(second.search, nullptr);
  EXPECT_EQ(second.search->at(0), std::vector<int>{4});
  worker->post(search("", "abcd"));
  EXPECT_EQ(worker->wait().value().search, nullptr);
  std::lock_guard l(probe.m);
  // Two entries for three requests: the empty pattern reached the pattern hook but started no
  // search.
  EXPECT_EQ(probe.searched, (std::vector<std::string>{"\\Qx\\E|abc", "\\Qx\\E|abcd"}));
  EXPECT_EQ(probe.lastPattern, std::optional<std::string>(""));
  // A search alone re-highlights everything.
  EXPECT_EQ(probe.passes[0].first, -1);
  EXPECT_EQ(probe.passes[1].first, 1);
}

TEST_F(EditorWorkerTest, EachWorkerRepliesToItsOwnEditorOnly) {
  Probe other;
  worker = EditorWorker::start(probe.hooks());
  auto second = EditorWorker::start(other.hooks());
  for (int i = 0; i < 20; ++i) second->post(edit(i, "b"));
  worker->post(edit(0, "a"));
  EXPECT_EQ(worker->wait().value().ready, 1);
  int taken = 0;
  while (taken < 20) taken += second->wait().value().ready;
  EXPECT_EQ(taken, 20);
  // Checked after all 20 replies are taken, so one delivered to the wrong worker would show up
  // here.
  EXPECT_FALSE(worker->poll().has_value());
  second->stop();
}

TEST_F(EditorWorkerTest, AnEndedWorkerNeverLeavesAWaitHanging) {
  worker = EditorWorker::start(probe.hooks());
  worker->stop();
  EXPECT_TRUE(worker->ended());
  EXPECT_FALSE(worker->wait().has_value());
  // Leaves TearDown nothing to stop a second time.
  worker = nullptr;
}

}  // namespace
