#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hlua/LuaInstance.h"
#include "hlua/LuaManager.h"
#include "hlua/LuaStage.h"
#include "nme/app/Headless.h"
#include "nme/display/Stage.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Record.h"

namespace qntest {

// The text with each name replaced by its value.
inline std::string withValues(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values)
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
      text.replace(at, name.size(), value);
  return text;
}

// A console sink as the run view gives one: callable from any thread.
class Console {
 public:
  rt::Dynamic sink() {
    return rt::makeFunction(
        [this](rt::DynamicArgs a) {
          std::lock_guard lock(m_);
          lines_.push_back(std::to_string(a.size() > 1 ? a[1].asInt() : -1) + "|" +
                           (a.empty() ? std::string() : a[0].toString()));
          return rt::Dynamic();
        },
        2);
  }
  // Each line as "type|message".
  std::vector<std::string> lines() const {
    std::lock_guard lock(m_);
    return lines_;
  }
  std::string all() const {
    std::string out;
    for (const auto& l : lines()) out += l + "\n";
    return out;
  }
  bool has(const std::string& part) const { return all().find(part) != std::string::npos; }
  // Waits (for work of other threads) until a line holds the text.
  bool waitFor(const std::string& part, std::chrono::seconds patience = std::chrono::seconds(20)) const {
    auto until = std::chrono::steady_clock::now() + patience;
    while (!has(part)) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void clear() {
    std::lock_guard lock(m_);
    lines_.clear();
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> lines_;
};

// A run as the run view makes one: a headless main window, a manager, the
// session's stage on the window's stage, a console and a project of
// in-memory files.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<nme::app::Headless>(200, 150);
    manager = std::make_shared<hlua::LuaManager>();
    stage = hlua::LuaStage::create(app->stage());
    app->stage()->addChild(stage);
    manager->currentStage = stage;
    project = rt::makeRecord({{"getText", rt::makeFunction([this](rt::DynamicArgs a) -> rt::Dynamic {
                                 std::string path = a.empty() ? std::string() : a[0].toString();
                                 std::lock_guard lock(filesMutex);
                                 auto it = files.find(path);
                                 if (it == files.end()) throw rt::Error("Path not found: " + path);
                                 return rt::Dynamic(it->second);
                               })}});
  }

  void TearDown() override {
    if (manager && !manager->isLuaTerminating) disposeRun();
    manager.reset();
    stage.reset();
    app.reset();
  }

  hlua::LuaInstancePtr make(const std::string& name = "main", const rt::Dynamic& owner = hlua::LuaManager::luaSessions) {
    return manager->makeLuaInstance(owner, name, stage, rt::Dynamic(), console.sink(), rt::Dynamic(), project);
  }

  hlua::LuaInstancePtr run(const std::string& script, const std::string& name = "main") {
    auto record = make(name);
    manager->runLuaInstance(script, record);
    return record;
  }

  // Disposes of the run and steps frames until its callback ran; the
  // number of frames that took, or -1 when it did not come.
  int disposeRun(int maxFrames = 10000) {
    bool done = false;
    manager->dispose(rt::makeFunction([&done](rt::DynamicArgs) {
      done = true;
      return rt::Dynamic();
    }));
    for (int frame = 0; frame < maxFrames; ++frame) {
      if (done) return frame;
      app->stepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // frames in real time, for Lua threads
    }
    return done ? maxFrames : -1;
  }

  void addFile(const std::string& path, const std::string& text) {
    std::lock_guard lock(filesMutex);
    files[path] = text;
  }

  std::unique_ptr<nme::app::Headless> app;
  hlua::LuaManagerPtr manager;
  std::shared_ptr<hlua::LuaStage> stage;
  Console console;
  rt::Dynamic project;
  std::mutex filesMutex;
  std::map<std::string, std::string> files;
};

}  // namespace qntest
