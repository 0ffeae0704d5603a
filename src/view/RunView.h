#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hlua/LuaManager.h"
#include "hlua/LuaStage.h"
#include "nme/display/Sprite.h"
#include "nme/events/MouseEvent.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "rt/Object.h"
#include "ui/button/Button.h"

namespace rt {
template <class T>
class ClassBuilder;
}
namespace nme::display {
class Stage;
}

namespace view {

// The screen on which one Lua script runs: the script's stage sprite over
// the whole window and, optionally, a console over its lower part with a
// back button (end the run) and a clear button (empty the log).
//
// Each run has a session manager of its own. The console's log callback
// may be called from any thread; it only queues a record. Everything else
// runs on the main thread: each frame the console takes what its time
// budget allows from the queue and lays out the lines that show. The queue
// is bounded: when the script logs faster than the console shows, the
// oldest records waiting are dropped and the log says how many.
class RunView : public rt::Object {
  QN_OBJECT(RunView)
 public:
  using ReadyCallback = std::function<void(int exitCode, bool restart, bool console)>;

  // Most records waiting in the queue.
  static constexpr int MAX_QUEUED = 10000;
  // Longest message shown, in characters.
  static constexpr int MAX_MESSAGE = 2000;
  // Time the console may spend per frame on new records, in milliseconds.
  static constexpr double DRAIN_BUDGET_MS = 4;

  explicit RunView(ReadyCallback onReady = nullptr);
  ~RunView() override;

  bool console = true;
  int consoleLogSize = 0;
  int consoleLogMaxSize = 1000000;
  int visibleMessaegIndex = -1;
  double consoleWidth = 0;
  double consoleHeight = 0;
  hlua::LuaManagerPtr luaManager;
  ReadyCallback onReady;

  void switchToRunMode(bool withConsole);
  void runLua(const std::string& text, const std::string& name);
  void luaExit(int exitCode, bool restart);
  void clearRunMode(int exitCode, bool restart, bool withConsole);
  void drawConsole();
  // Moves the log's lines by dy pixels; a message an edge then cuts shows
  // only its whole lines.
  void scrollConsoleLog(double dy);
  // A wheel turn over the log: delta whole lines.
  void wheelConsoleLog(int delta);
  void clearLog();
  // One frame's share of the queue; public for tests and benchmarks.
  void drainLog();
  bool isRunning() const { return luaSprite != nullptr; }
  // A script that held the main thread was stopped: the screen stays with
  // what it logged until the back button leaves.
  bool isStopped() const { return stopped_; }
  // Records dropped from the queue since the last line that said so.
  int droppedRecords() const { return dropped_->load(); }
  // Records waiting in the queue.
  int queuedRecords() const { return queued_->load(); }

  // The table by which scripts reach the fields and methods by name.
  static void describe(rt::ClassBuilder<RunView>& c);

 private:
  // The widgets of the screen: the script's stage sprite and the console
  // (null while no run is on screen), and one text field a log line.
  std::shared_ptr<hlua::LuaStage> luaSprite;
  nme::display::SpritePtr consoleSprite;
  ui::button::ButtonPtr btnSwitchToEdit;
  ui::button::ButtonPtr btnClearLog;
  nme::text::TextFieldPtr txtCounter;
  nme::display::SpritePtr consoleLogSprite;
  std::vector<nme::text::TextFieldPtr> messages;

  struct Cells {
    int lastStageWidth = 0;
    int lastStageHeight = 0;
    bool consoleMoving = false;
    bool logDragging = false;
    double lastPointerX = 0;
    double lastPointerY = 0;
    nme::text::TextFormatPtr textFormatNormal, textFormatError;
    // Messages that show only some of their lines, until the log is laid
    // out again: the newest one when it is taller than the log, and those
    // that a scroll left across an edge.
    std::vector<nme::text::TextFieldPtr> trimmed;
  };

  // The screen of one run: a fresh session over the stage, then the
  // console's widgets and their listeners.
  void startSession(const std::shared_ptr<nme::display::Stage>& st);
  void buildConsole(nme::display::Stage& st);
  void listenToConsolePointer(nme::display::Stage& st);
  void addConsoleButtons();
  void addConsoleLog();
  void layout(bool fromEvent);
  // Asked by the engine while the script holds the main thread: whether the
  // user pressed the back button or Escape meanwhile; if so the run ends
  // once the script's code is left.
  bool stopAsked();
  // Ends the session of a script stopped by stopAsked, keeping the screen.
  void endStoppedSession();
  void showStopped();
  void release(int exitCode, bool restart, bool withConsole);
  // Turns one record into a log line; false when nothing was shown.
  bool showRecord(const rt::Dynamic& record);
  void showNewest();
  void relayoutLog();
  bool inConsole(double x, double y) const;
  bool inLog(double x, double y) const;
  double logHeight() const;
  // A message taller than the log shows its last lines, as many whole ones
  // as the log holds, and nothing of the lines above them; untrim gives the
  // message its whole height again.
  void trimToEnd(const nme::text::TextFieldPtr& line);
  // After a scroll: the attached messages that an edge cuts show only their
  // whole lines (trimAtEdges); untrim gives every message its whole height.
  void trimAtEdges();
  void untrim();
  // The scroll's moves themselves, lines cut at the edges left as they are.
  void moveConsoleLog(double dy);
  void addButtonListeners(const ui::button::ButtonPtr& button);

  Cells cells_;
  rt::Dynamic backListener_;
  // This screen's listeners on the stage, which is shared with the others.
  std::vector<std::pair<std::string, rt::Dynamic>> stageListeners_;
  bool stopping_ = false;
  bool stopped_ = false;
  // Shared with the log callback of the run, which may outlive the view's
  // run on a Lua thread.
  std::shared_ptr<std::atomic<int>> queued_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> dropped_ = std::make_shared<std::atomic<int>>(0);
};

using RunViewPtr = std::shared_ptr<RunView>;

}  // namespace view
