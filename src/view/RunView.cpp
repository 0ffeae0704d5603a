#include "view/RunView.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "env/Env.h"
#include "hlua/DefaultLuaVars.h"
#include "hlua/declare/LuaProject.h"
#include "httpd/WebServer.h"
#include "nme/Assets.h"
#include "nme/app/Application.h"
#include "nme/app/MainLoop.h"
#include "nme/backend/window/WindowBackend.h"
#include "nme/display/Graphics.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/events/FocusEvent.h"
#include "nme/geom/Rectangle.h"
#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/ClassInfo.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "theme/Theme.h"
#include "view/StageListeners.h"
#include "view/ViewHelpers.h"

namespace view {

using nme::events::MouseEvent;

namespace {

std::shared_ptr<nme::display::Stage> stage() { return nme::display::Stage::current(); }

// A square icon button of the console's top row.
ui::button::ButtonPtr consoleButton(const std::string& icon) {
  auto b = std::make_shared<ui::button::Button>();
  b->set_y(mm(1));
  b->set_borderThick(0);
  b->set_width(mm(7));
  b->set_height(mm(7));
  b->set_svg(nme::Assets::getText(icon));
  return b;
}

}  // namespace

RunView::RunView(ReadyCallback ready) : onReady(std::move(ready)) {}

RunView::~RunView() {
  for (auto& m : messages) m->removeAllEvents();
}

double RunView::logHeight() const { return consoleHeight - mm(9) - mm(3); }

bool RunView::inConsole(double x, double y) const {
  if (!consoleSprite) return false;
  double cx = consoleSprite->get_x(), cy = consoleSprite->get_y();
  return x >= cx && x <= cx + consoleWidth && y >= cy && y <= cy + consoleHeight;
}

bool RunView::inLog(double x, double y) const {
  if (!consoleSprite) return false;
  double cx = consoleSprite->get_x(), cy = consoleSprite->get_y();
  return x >= cx && x <= cx + consoleWidth && y >= cy + mm(9) && y <= cy + consoleHeight - mm(3);
}

void RunView::switchToRunMode(bool withConsole) {
  auto st = stage();
  console = withConsole;
  startSession(st);
  if (console) buildConsole(*st);
}

void RunView::startSession(const std::shared_ptr<nme::display::Stage>& st) {
  cells_ = Cells{};
  cells_.lastStageWidth = st->get_stageWidth();
  cells_.lastStageHeight = st->get_stageHeight();
  // Each run queues into a manager of its own; callbacks of an earlier run
  // that are still called from its stragglers count elsewhere.
  queued_ = std::make_shared<std::atomic<int>>(0);
  dropped_ = std::make_shared<std::atomic<int>>(0);
  // Web servers that earlier scripts started stop before the next one runs.
  try {
    httpd::WebServer::stopAll();
  } catch (const std::exception& e) {
    env::Env::log(std::string("WebServer error: ") + e.what(), rt::PosInfos{"view.RunView", "switchToRunMode", 0, "RunView"});
  }
  luaManager = std::make_shared<hlua::LuaManager>();
  stopping_ = false;
  stopped_ = false;
  // A script that never returns to the event loop still leaves by the back
  // button or Escape: the engine asks now and then while it runs.
  std::weak_ptr<RunView> self = std::static_pointer_cast<RunView>(shared_from_this());
  luaManager->watchdog = [self, mainThread = std::this_thread::get_id()] {
    auto v = self.lock();
    return v && std::this_thread::get_id() == mainThread && v->stopAsked();
  };
  luaSprite = hlua::LuaStage::create(st);
  st->addChild(luaSprite);
  st->color = 0xFFFFFF;
}

void RunView::buildConsole(nme::display::Stage& st) {
  consoleSprite = std::make_shared<nme::display::Sprite>();
  listenToConsolePointer(st);

  const std::string& font = env::Env::defaultSystemFontName;
  double size = env::Env::defaultSystemFontSize;
  cells_.textFormatNormal = std::make_shared<nme::text::TextFormat>(font, size, 0x000000);
  cells_.textFormatError = std::make_shared<nme::text::TextFormat>(font, size, 0xFF0000);

  consoleSprite->addEventListener("enterFrame", [this](nme::events::Event&) { drainLog(); });
  // Output wakes the loop (see runLua): a console with nothing new to show
  // needs no frames.
  nme::app::MainLoop::listenWhenActive(consoleSprite);
  st.addChild(consoleSprite);
  listenOnStage(st, stageListeners_, "resize", [this](nme::events::Event&) { layout(true); });

  addConsoleButtons();
  addConsoleLog();
  layout(false);
}

// The console takes the pointer over itself: a drag on its frame moves it,
// a drag or the wheel over the log scrolls the log, and none of it reaches
// the script's stage.
void RunView::listenToConsolePointer(nme::display::Stage& st) {
  consoleSprite->addEventListener("mouseWheel", [this](MouseEvent& e) {
    // By whole lines: a pixel step would leave lines cut at both edges.
    if (inLog(e.stageX, e.stageY)) wheelConsoleLog(e.delta);
    e.stopImmediatePropagation();
  });
  listenOnStage(st, stageListeners_, "click", [this](MouseEvent& e) {
    if (e.target && e.target == consoleSprite) e.stopImmediatePropagation();
  });
  listenOnStage(st, stageListeners_, "mouseDown", [this](MouseEvent& e) {
    cells_.consoleMoving = e.target && e.target == consoleSprite;
    if (cells_.consoleMoving && inLog(e.stageX, e.stageY)) {
      cells_.consoleMoving = false;
      cells_.logDragging = true;
    }
    if (cells_.consoleMoving || cells_.logDragging) e.stopImmediatePropagation();
    cells_.lastPointerX = e.stageX;
    cells_.lastPointerY = e.stageY;
  });
  listenOnStage(st, stageListeners_, "mouseUp", [this](MouseEvent& e) {
    if (cells_.consoleMoving) {
      cells_.consoleMoving = false;
      e.stopImmediatePropagation();
    } else if (cells_.logDragging) {
      cells_.logDragging = false;
      e.stopImmediatePropagation();
    }
  });
  listenOnStage(st, stageListeners_, "mouseMove", [this](MouseEvent& e) {
    if (inConsole(e.stageX, e.stageY)) e.stopImmediatePropagation();
    if (!e.buttonDown || !(cells_.consoleMoving || cells_.logDragging)) return;
    double dx = e.stageX - cells_.lastPointerX, dy = e.stageY - cells_.lastPointerY;
    if (cells_.consoleMoving) {
      consoleSprite->set_x(consoleSprite->get_x() + dx);
      consoleSprite->set_y(consoleSprite->get_y() + dy);
    } else {
      scrollConsoleLog(dy);
    }
    cells_.lastPointerX = e.stageX;
    cells_.lastPointerY = e.stageY;
  });
  listenOnStage(st, stageListeners_, "mouseFocusChange", [this](nme::events::FocusEvent& e) {
    auto r = e.relatedObject;
    if (r && (r == consoleSprite || r == btnSwitchToEdit || r == btnClearLog)) e.stopImmediatePropagation();
  });
}

// The back button, which ends the run once, and the clear button beside it.
void RunView::addConsoleButtons() {
  btnSwitchToEdit = consoleButton("assets/icons/exit.svg");
  btnSwitchToEdit->set_x(mm(1));
  addButtonListeners(btnSwitchToEdit);
  backListener_ = btnSwitchToEdit->addEventListener("click", [this](MouseEvent&) {
    btnSwitchToEdit->removeEventListener("click", backListener_);
    luaExit(0, false);
  });
  consoleSprite->addChild(btnSwitchToEdit);

  btnClearLog = consoleButton("assets/icons/clear.svg");
  btnClearLog->set_x(btnSwitchToEdit->get_x() + btnSwitchToEdit->get_width() + mm(1));
  btnClearLog->set_alpha(0.5);
  addButtonListeners(btnClearLog);
  btnClearLog->addEventListener("click", [this](MouseEvent&) { clearLog(); });
  consoleSprite->addChild(btnClearLog);
}

// The counter of lines (hidden until there are some) and the log's sprite.
void RunView::addConsoleLog() {
  txtCounter = std::make_shared<nme::text::TextField>();
  txtCounter->set_autoSize(nme::text::TextFieldAutoSize::LEFT);
  txtCounter->set_wordWrap(false);
  txtCounter->set_defaultTextFormat(cells_.textFormatNormal);
  txtCounter->set_y(mm(1));
  txtCounter->mouseEnabled = false;
  txtCounter->set_visible(false);
  txtCounter->set_text("0");
  consoleSprite->addChild(txtCounter);

  consoleLogSprite = std::make_shared<nme::display::Sprite>();
  consoleLogSprite->set_y(mm(9));
  consoleSprite->addChild(consoleLogSprite);
}

bool RunView::stopAsked() {
  if (stopping_ || !luaSprite) return false;
  auto window = nme::app::Application::get_window();
  if (!window) return false;
  std::vector<nme::backend::InputEvent> input;
  window->backend().peekInput(input);
  double bx = 0, by = 0, bw = 0, bh = 0;
  if (consoleSprite && btnSwitchToEdit) {
    bx = consoleSprite->get_x() + btnSwitchToEdit->get_x();
    by = consoleSprite->get_y() + btnSwitchToEdit->get_y();
    bw = btnSwitchToEdit->get_width();
    bh = btnSwitchToEdit->get_height();
  }
  bool asked = false;
  for (const auto& e : input) {
    using Type = nme::backend::InputEvent::Type;
    if (e.type == Type::KeyDown && e.keyCode == 27) asked = true;
    // Closing the window stops it too, and the close then takes its course.
    if (e.type == Type::Quit) asked = true;
    if (e.type == Type::MouseDown && e.button == 0 && bw > 0 && e.x >= bx && e.x <= bx + bw && e.y >= by &&
        e.y <= by + bh)
      asked = true;
  }
  if (!asked) return false;
  stopping_ = true;
  if (btnSwitchToEdit) btnSwitchToEdit->removeEventListener("click", backListener_);
  env::Env::log("Script stopped: it did not return to the event loop",
                rt::PosInfos{"view.RunView", "stopAsked", 0, "RunView"});
  std::weak_ptr<RunView> self = std::static_pointer_cast<RunView>(shared_from_this());
  nme::app::MainLoop::post([self] {
    if (auto v = self.lock(); v && v->stopping_) v->endStoppedSession();
  });
  return true;
}

void RunView::endStoppedSession() {
  // Without a console there is nothing to show: the run ends as by Back.
  if (!console || !consoleSprite || !luaManager) {
    luaExit(0, false);
    return;
  }
  if (luaSprite) luaSprite->dispatchEvent(std::make_shared<nme::events::Event>("deactivate", false, false));
  std::weak_ptr<RunView> self = std::static_pointer_cast<RunView>(shared_from_this());
  auto manager = luaManager;
  manager->dispose(rt::makeFunction(
      [self, manager](rt::DynamicArgs) {
        if (auto v = self.lock(); v && v->luaManager == manager) v->showStopped();
        return rt::Dynamic();
      },
      1));
}

void RunView::showStopped() {
  stopped_ = true;
  if (!consoleSprite || !btnSwitchToEdit) return;
  // What the script printed before it took the main thread was never shown:
  // all of it goes into the log now, then why the script ended.
  luaManager->logger->add(
      rt::makeRecord({{"message", "Script stopped: it did not return to the event loop"}, {"type", 1}}));
  ++*queued_;
  for (int i = 0; i < 100000 && queued_->load() > 0 && !cells_.logDragging; ++i) drainLog();
  backListener_ = btnSwitchToEdit->addEventListener("click", [this](MouseEvent&) {
    btnSwitchToEdit->removeEventListener("click", backListener_);
    luaExit(0, false);
  });
}

void RunView::addButtonListeners(const ui::button::ButtonPtr& button) {
  for (const char* type : {"mouseDown", "mouseUp", "mouseMove", "mouseWheel"}) {
    std::string t = type;
    button->addEventListener(t, [this, t](MouseEvent& e) {
      if (t == "mouseMove" && (cells_.consoleMoving || cells_.logDragging)) return;
      e.stopImmediatePropagation();
    });
  }
}

void RunView::layout(bool fromEvent) {
  auto st = stage();
  if (!consoleSprite || !st) return;
  int W = st->get_stageWidth(), H = st->get_stageHeight();
  if (fromEvent && W == cells_.lastStageWidth && H == cells_.lastStageHeight) return;
  cells_.lastStageWidth = W;
  cells_.lastStageHeight = H;
  consoleSprite->set_y(H - H / 3.0);
  consoleSprite->set_x(W / 10.0);
  consoleWidth = W - W / 5.0;
  consoleHeight = std::max(H / 5.0, mm(9) + mm(3) + mm(7));
  consoleLogSprite->set_scrollRect(std::make_shared<nme::geom::Rectangle>(0, 0, consoleWidth, logHeight()));
  drawConsole();
  txtCounter->set_x(consoleWidth - txtCounter->get_textWidth() - mm(2));
  relayoutLog();
}

// A new size lays the log out again from the line at its top, whole lines
// only: moving the old places would leave a line cut by the new bottom.
// Where the lines from there on leave room, the newest sits at the bottom
// as after new output.
void RunView::relayoutLog() {
  untrim();
  if (visibleMessaegIndex < 0 || messages.empty() || !consoleLogSprite) return;
  const int count = static_cast<int>(messages.size());
  const int top = std::clamp(visibleMessaegIndex, 0, count - 1);
  const double bottom = logHeight();
  int end = top;
  for (double y = 0; end < count; ++end) {
    messages[end]->set_width(consoleWidth);
    const double h = messages[end]->get_height();
    if (y + h > bottom) break;
    y += h;
  }
  if (end == count) {
    showNewest();
    return;
  }
  while (consoleLogSprite->get_numChildren() > 0) consoleLogSprite->removeChildAt(0);
  // A line taller than the log shows its start.
  end = std::max(end, top + 1);
  double y = 0;
  for (int k = top; k < end; ++k) {
    messages[k]->set_y(y);
    consoleLogSprite->addChild(messages[k]);
    y += messages[k]->get_height();
  }
  visibleMessaegIndex = top;
}

void RunView::drawConsole() {
  if (!consoleSprite) return;
  auto g = consoleSprite->get_graphics();
  double cw = consoleWidth, ch = consoleHeight;
  g->clear();
  g->lineStyle(0, 0x000000, 0);
  g->beginFill(0xDEDEDE, 0.8);
  g->drawRect(0, 0, cw, mm(9));
  g->beginFill(0xDEDEDE, 0.8);
  g->drawRect(0, ch - mm(3), cw, mm(3));
  g->beginFill(0xFFFFFF, 0.7);
  g->drawRect(0, mm(9), cw, ch - mm(9) - mm(3));
  g->endFill();
  g->lineStyle(2, 0x000000, 1);
  g->drawRect(0, 0, cw, ch);
  g->endFill();
}

void RunView::runLua(const std::string& text, const std::string& name) {
  if (!luaManager || !luaSprite) return;
  luaManager->currentStage = luaSprite;
  rt::Dynamic log;
  if (console) {
    auto logger = luaManager->logger;
    auto queued = queued_;
    auto dropped = dropped_;
    log = rt::makeFunction(
        [logger, queued, dropped](rt::DynamicArgs a) {
          std::string message = a.empty() || a[0].isNull() ? std::string("nil") : a[0].toString();
          int type = a.size() > 1 && !a[1].isNull() ? a[1].asInt() : 0;
          // Only the first characters of a long message are shown: keep
          // enough of them that the cut and its notice still show.
          constexpr std::size_t keep = 2 * (MAX_MESSAGE + 1);
          if (message.size() > keep) message = env::Env::uSubstr(message, 0, static_cast<int>(keep));
          logger->add(rt::makeRecord({{"message", message}, {"type", type}}));
          int waiting = ++*queued;
          // A script's thread prints while the loop may sleep.
          if (waiting == 1) nme::app::MainLoop::post([] {});
          if (waiting > MAX_QUEUED && logger->pop(false)) {
            --*queued;
            ++*dropped;
          }
          return rt::Dynamic();
        },
        2);
  } else {
    log = rt::makeFunction(
        [](rt::DynamicArgs a) {
          rt::Dynamic message = a.empty() || a[0].isNull() ? rt::Dynamic("nil") : a[0];
          env::Env::log(message, rt::PosInfos{"view.RunView", "runLua", 412, "RunView"});
          return rt::Dynamic();
        },
        2);
  }
  std::weak_ptr<RunView> self = std::static_pointer_cast<RunView>(shared_from_this());
  rt::Dynamic exit = rt::makeFunction(
      [self](rt::DynamicArgs a) {
        if (auto v = self.lock()) v->luaExit(a.empty() ? 0 : a[0].asInt(), a.size() > 1 && a[1].asBool());
        return rt::Dynamic();
      },
      2);
  auto session = luaManager->makeLuaInstance(hlua::LuaManager::luaSessions, name, luaSprite, rt::Dynamic(), log, exit,
                                             hlua::declare::LuaProject::getDeclaration());
  try {
    luaManager->runLuaInstance(text, session);
  } catch (const std::exception& e) {
    // The engine could not start: say so where the script's errors go.
    log(std::string(e.what()), 1);
  }
}

void RunView::luaExit(int exitCode, bool restart) {
  // The session of a stopped script has ended already.
  if (stopped_) {
    auto st = stage();
    st->color = static_cast<std::uint32_t>(theme::Theme::BACKGROUND_COLOR);
    st->set_frameRate(60);
    st->quality = nme::display::StageQuality::BEST;
    release(exitCode, restart, console);
    return;
  }
  if (luaSprite) luaSprite->dispatchEvent(std::make_shared<nme::events::Event>("deactivate", false, false));
  clearRunMode(exitCode, restart, console);
}

void RunView::clearRunMode(int exitCode, bool restart, bool withConsole) {
  if (!luaSprite) return;
  auto st = stage();
  st->color = static_cast<std::uint32_t>(theme::Theme::BACKGROUND_COLOR);
  st->set_frameRate(60);
  st->quality = nme::display::StageQuality::BEST;
  std::weak_ptr<RunView> self = std::static_pointer_cast<RunView>(shared_from_this());
  auto manager = luaManager;
  manager->dispose(rt::makeFunction(
      [self, manager, exitCode, restart, withConsole](rt::DynamicArgs) {
        // Only the run that is on screen ends the screen.
        if (auto v = self.lock(); v && v->luaManager == manager) v->release(exitCode, restart, withConsole);
        return rt::Dynamic();
      },
      1));
}

void RunView::release(int exitCode, bool restart, bool withConsole) {
  stopped_ = false;
  auto st = stage();
  for (const auto& [type, listener] : stageListeners_) st->removeEventListener(type, listener);
  stageListeners_.clear();
  if (consoleSprite) {
    btnSwitchToEdit->destroy();
    btnClearLog->destroy();
    consoleSprite->removeAllEvents();
    if (consoleSprite->get_parent()) consoleSprite->get_parent()->removeChild(consoleSprite);
    for (const auto& child :
         std::vector<nme::display::DisplayObjectPtr>{btnSwitchToEdit, btnClearLog, consoleLogSprite, txtCounter})
      if (child->get_parent() == consoleSprite) consoleSprite->removeChild(child);
  }
  // The script's stage tells no parent: it is taken off the stage itself.
  if (st->contains(luaSprite)) st->removeChild(luaSprite);
  while (!messages.empty()) {
    auto m = messages.back();
    messages.pop_back();
    if (m->get_parent()) m->get_parent()->removeChild(m);
    m->set_text("");
    m->removeAllEvents();
  }
  visibleMessaegIndex = -1;
  consoleLogSprite = nullptr;
  luaSprite = nullptr;
  consoleSprite = nullptr;
  btnSwitchToEdit = nullptr;
  btnClearLog = nullptr;
  txtCounter = nullptr;
  consoleLogSize = 0;
  st->set_focus(nullptr);
  if (onReady) onReady(exitCode, restart, withConsole);
}

// ---------------------------------------------------------------- the log

void RunView::drainLog() {
  if (!luaManager || !consoleSprite || cells_.logDragging) return;
  auto start = std::chrono::steady_clock::now();
  auto budget = std::chrono::duration<double, std::milli>(DRAIN_BUDGET_MS);
  bool shown = false;
  for (int taken = 0;; ++taken) {
    if (taken > 0 && std::chrono::steady_clock::now() - start > budget) break;
    auto record = luaManager->logger->pop(false);
    if (!record) break;
    --*queued_;
    if (int lost = dropped_->exchange(0); lost > 0) {
      shown |= showRecord(rt::makeRecord({{"message", "... " + std::to_string(lost) +
                                                          " MESSAGES DROPPED: THE SCRIPT LOGS "
                                                          "FASTER THAN THE CONSOLE SHOWS ..."},
                                          {"type", 1}}));
    }
    shown |= showRecord(*record);
  }
  if (!shown) return;
  txtCounter->set_text(std::to_string(messages.size()));
  txtCounter->set_x(consoleWidth - txtCounter->get_textWidth() - mm(2));
  btnClearLog->set_alpha(1);
  txtCounter->set_visible(true);
  if (messages.size() == 1 && messages[0]->get_height() <= logHeight()) {
    messages[0]->set_y(0);
    visibleMessaegIndex = 0;
    consoleLogSprite->addChild(messages[0]);
    return;
  }
  showNewest();
}

bool RunView::showRecord(const rt::Dynamic& record) {
  rt::Dynamic message = record.get("message");
  if (message.isNull()) return false;
  if (consoleLogSize > consoleLogMaxSize) return false;
  std::string text = withoutCrLf(message.toString());
  int count = env::Env::uLength(text);
  if (count > MAX_MESSAGE) {
    text = env::Env::uSubstr(text, 0, MAX_MESSAGE) + "\n... LOG MESSAGE TO LONG AND TRUNCATED TO 2000 CHARACTERS ...";
    count = env::Env::uLength(text);
  }
  consoleLogSize += count;
  if (consoleLogSize > consoleLogMaxSize) {
    int keep = count - consoleLogSize + consoleLogMaxSize;
    text = env::Env::uSubstr(text, 0, keep) + " ...\nMAXIMUM LOG SIZE EXCEEDED. (" + std::to_string(consoleLogMaxSize) +
           " CHARACTERS). CLEAR LOG TO CONTINUE ...";
  }
  rt::Dynamic type = record.get("type");
  auto line = std::make_shared<nme::text::TextField>();
  line->set_autoSize(nme::text::TextFieldAutoSize::LEFT);
  line->set_defaultTextFormat(type.isNumber() && type.asInt() == 1 ? cells_.textFormatError : cells_.textFormatNormal);
  line->set_selectable(false);
  line->set_border(false);
  line->set_wordWrap(true);
  line->set_multiline(true);
  line->set_width(consoleWidth);
  line->mouseEnabled = false;
  line->set_height(logHeight());
  line->set_text(text);
  messages.push_back(line);
  return true;
}

void RunView::showNewest() {
  untrim();
  while (consoleLogSprite->get_numChildren() > 0) consoleLogSprite->removeChildAt(0);
  double y = logHeight();
  const int count = static_cast<int>(messages.size());
  int i = count;
  while (i >= 1) {
    int k = i - 1;
    auto& line = messages[k];
    line->set_width(consoleWidth);
    double h = line->get_height();
    line->set_y(y - h);
    // Only whole lines show: one that would be cut by the bar above stays
    // out (the newest one shows its end when it is taller than the log).
    if (line->get_y() < 0 && k < count - 1) {
      visibleMessaegIndex = i;
      return;
    }
    // The newest one taller than the log: its last lines, its top line
    // whole under the bar rather than cut in half.
    if (line->get_y() < 0) {
      trimToEnd(line);
      line->set_y(logHeight() - line->get_height());
    }
    visibleMessaegIndex = k;
    consoleLogSprite->addChild(line);
    y = line->get_y();
    if (y > 0 && k == 0) {
      y = 0;
      for (auto& m : messages) {
        m->set_width(consoleWidth);
        m->set_y(y);
        y += m->get_height();
      }
      return;
    }
    i = k;
  }
}

void RunView::trimToEnd(const nme::text::TextFieldPtr& line) {
  const int n = line->get_numLines();
  if (n <= 1) return;
  const double gutters = line->get_height() - line->get_textHeight();
  double shown = 0;
  int first = n;
  for (; first > 0; --first) {
    const double h = line->getLineMetrics(first - 1)->height;
    if (gutters + shown + h > logHeight()) break;
    shown += h;
  }
  // Not even one line fits: the field stays as it is, its end shown.
  if (first == n) return;
  line->set_autoSize(nme::text::TextFieldAutoSize::NONE);
  line->set_height(gutters + shown);
  line->set_scrollV(first + 1);
  cells_.trimmed.push_back(line);
}

void RunView::untrim() {
  for (const auto& line : std::exchange(cells_.trimmed, {})) {
    // The lines shown stay where they are: the ones above come back above them.
    double above = 0;
    for (int j = 0; j + 1 < line->get_scrollV(); ++j) above += line->getLineMetrics(j)->height;
    line->set_autoSize(nme::text::TextFieldAutoSize::LEFT);
    line->set_scrollV(1);
    line->set_y(line->get_y() - above);
    line->set_visible(true);
  }
}

// A message that an edge of the log cuts shows only its lines that are
// whole inside, each where it was; one with none whole shows nothing.
void RunView::trimAtEdges() {
  const double bottom = logHeight();
  constexpr double G = nme::text::TextField::GAP;
  for (int i = 0; i < consoleLogSprite->get_numChildren(); ++i) {
    auto line = std::dynamic_pointer_cast<nme::text::TextField>(consoleLogSprite->getChildAt(i));
    if (!line) continue;
    const double y = line->get_y(), end = y + line->get_height();
    if (y >= 0 && end <= bottom) continue;
    const int n = line->get_numLines();
    int first = n, last = -1;
    double top = y + G, firstTop = 0, shown = 0;
    for (int j = 0; j < n; ++j) {
      const double h = line->getLineMetrics(j)->height;
      if (top - G >= 0 && top + h <= bottom) {
        if (first == n) {
          first = j;
          firstTop = top;
        }
        last = j;
        shown += h;
      }
      top += h;
    }
    if (last < 0) {
      line->set_visible(false);
    } else {
      // Its own bottom gutter stays when its last line shows and the gutter
      // fits; otherwise the field ends with the last whole line.
      const bool gutter = last == n - 1 && end <= bottom;
      line->set_autoSize(nme::text::TextFieldAutoSize::NONE);
      line->set_height(G + shown + (gutter ? G : 0));
      line->set_scrollV(first + 1);
      line->set_y(firstTop - G);
    }
    cells_.trimmed.push_back(line);
  }
}

void RunView::wheelConsoleLog(int delta) {
  if (visibleMessaegIndex < 0 || messages.empty()) return;
  untrim();
  const int index = std::clamp(visibleMessaegIndex, 0, static_cast<int>(messages.size()) - 1);
  auto& line = *messages[index];
  if (line.get_numLines() < 1) return;
  scrollConsoleLog(delta * line.getLineMetrics(0)->height);
}

void RunView::scrollConsoleLog(double dy) {
  untrim();
  moveConsoleLog(dy);
  if (consoleLogSprite) trimAtEdges();
}

// The messages stand one under the other; the move shifts them all, the
// first never below the log's top and the newest, moved up past it, parked
// just above it. Attached afterwards are exactly the messages from the top
// one shown down to the last that starts above the log's bottom.
void RunView::moveConsoleLog(double dy) {
  if (visibleMessaegIndex < 0 || messages.empty() || !consoleLogSprite) return;
  const int last = static_cast<int>(messages.size()) - 1;
  int k = std::min(visibleMessaegIndex, last);
  auto height = [&](int i) {
    messages[i]->set_width(consoleWidth);
    return messages[i]->get_height();
  };
  double y = messages[k]->get_y() + dy;
  // The first message's top, where this move would take it.
  double first = y;
  for (int i = 0; i < k; ++i) first -= height(i);
  if (first > 0) y -= first;
  while (k > 0 && y > 0) {
    --k;
    y -= height(k);
  }
  // Those that leave at the top keep where the move took them.
  while (k < last && y + height(k) <= 0) {
    messages[k]->set_y(y);
    y += height(k);
    ++k;
  }
  if (k == last && y + height(k) < 0) y = -height(k);
  while (consoleLogSprite->get_numChildren() > 0) consoleLogSprite->removeChildAt(0);
  visibleMessaegIndex = k;
  const double bottom = logHeight();
  for (int i = k; i <= last && (i == k || y < bottom); ++i) {
    messages[i]->set_y(y);
    consoleLogSprite->addChild(messages[i]);
    y += messages[i]->get_height();
  }
}

void RunView::clearLog() {
  untrim();
  while (!messages.empty()) {
    auto m = messages.back();
    messages.pop_back();
    if (m->get_parent()) m->get_parent()->removeChild(m);
    m->removeAllEvents();
    m->set_text("");
  }
  visibleMessaegIndex = -1;
  consoleLogSize = 0;
  if (btnClearLog) btnClearLog->set_alpha(0.5);
  if (txtCounter) {
    txtCounter->set_text("0");
    txtCounter->set_visible(false);
  }
}

QN_REGISTER_CLASS(RunView, "view.RunView", rt::Object) { RunView::describe(c); }

void RunView::describe(rt::ClassBuilder<RunView>& c) {
  using T = RunView;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        rt::Dynamic ready = a.empty() ? rt::Dynamic() : a[0];
        T::ReadyCallback onReady;
        if (ready.isFunction())
          onReady = [ready](int exitCode, bool restart, bool console) { ready(exitCode, restart, console); };
        return std::make_shared<T>(onReady);
      },
      1);
  c.field("luaSprite", &T::luaSprite);
  c.field("console", &T::console);
  c.field("consoleSprite", &T::consoleSprite);
  c.field("btnSwitchToEdit", &T::btnSwitchToEdit);
  c.field("btnClearLog", &T::btnClearLog);
  c.field("txtCounter", &T::txtCounter);
  c.field("consoleLogSprite", &T::consoleLogSprite);
  c.field("consoleLogSize", &T::consoleLogSize);
  c.field("consoleLogMaxSize", &T::consoleLogMaxSize);
  c.field("visibleMessaegIndex", &T::visibleMessaegIndex);
  c.field("consoleWidth", &T::consoleWidth);
  c.field("consoleHeight", &T::consoleHeight);
  c.field("luaManager", &T::luaManager);
  c.method("switchToRunMode", &T::switchToRunMode);
  c.method("runLua", &T::runLua);
  c.method("luaExit", &T::luaExit);
  c.method("clearRunMode", &T::clearRunMode);
  c.method("drawConsole", &T::drawConsole);
  c.method("scrollConsoleLog", &T::scrollConsoleLog);
  c.prop("messages", [](const RunView* o) -> const auto& { return o->messages; });
  c.prop("onReady", [](const RunView* o) -> const auto& { return o->onReady; });
}

}  // namespace view
