/*
 * Stacks rows in a clipped container, scrolls them by moving their y, and turns stage mouse events
 * into a selection, a long press or a drag. A press on a row starts selectTextTimer, whose ticks
 * highlight the row and report the time held. Moving past dragThreshold drops the selection, and a
 * release sends SELECT for a row still selected. doscroll limits a movement and stores the first
 * row's y in `scroll`. Rows can be added with their content pending; it is made when they come
 * into sight or are fetched by index.
 */
#include "ui/list/List.h"

#include <algorithm>
#include <cmath>

#include "env/Env.h"
#include "nme/events/TimerEvent.h"
#include "nme/geom/Rectangle.h"
#include "nme/text/TextField.h"
#include "rt/Bind.h"
#include "theme/Theme.h"
#include "ui/Stage.h"

namespace ui::list {

using nme::display::CapsStyle;
using nme::display::LineScaleMode;
using nme::events::MouseEvent;

int List::TIMER_INCREMENT = 150;

namespace {

// Only a boolean true counts; a callback that returns nothing or a number has not agreed.
bool isTrue(const rt::Dynamic& v) { return v.isBool() && v.asBool(); }

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int nearest(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The cast is unchecked, so itemContainer may hold nothing but ListItems.
ListItem* rowOf(const nme::display::DisplayObjectPtr& child) { return static_cast<ListItem*>(child.get()); }

}  // namespace

List::List(double shiftItemsDown, const rt::Dynamic& onClickOutOfList, const rt::Dynamic& onLongPressAttempt,
           const rt::Dynamic& onLongPressProgress)
    : _onclickoutoflist(onClickOutOfList),
      _onlongpressattempt(onLongPressAttempt),
      _onlongpressprogress(onLongPressProgress),
      _shiftItemsDown(std::isnan(shiftItemsDown) ? 0 : shiftItemsDown) {
  itemContainer = std::make_shared<nme::display::Sprite>();
  itemContainer->set_y(_shiftItemsDown);
  scrollBar = std::make_shared<nme::display::Sprite>();
  listCover = std::make_shared<nme::display::Sprite>();
  // The cover lies over the rows and would otherwise take their mouse events.
  listCover->mouseEnabled = false;
  // The order of adding is the order of drawing: rows, then scroll bar, then the border on top.
  addChild(itemContainer);
  addChild(scrollBar);
  addChild(listCover);

  using Dispatcher = nme::events::EventDispatcher;
  // The listeners are kept in members because stopListening has to remove these same ones.
  onStageDown_ = Dispatcher::makeListener([this](MouseEvent& e) { mouseDown(&e); });
  onStageMove_ = Dispatcher::makeListener([this](MouseEvent& e) { mouseMove(&e); });
  onStageUp_ = Dispatcher::makeListener([this](MouseEvent& e) { mouseUp(&e); });
  onWheel_ = Dispatcher::makeListener([this](MouseEvent& e) { mouseWheel(&e); });
  // Listening on the stage rather than on the list lets it notice presses outside itself and
  // follow a drag that leaves its area.
  if (auto stage = currentStage()) {
    stage->addEventListener(MouseEvent::MOUSE_DOWN, onStageDown_);
    stage->addEventListener(MouseEvent::MOUSE_MOVE, onStageMove_);
    stage->addEventListener(MouseEvent::MOUSE_UP, onStageUp_);
    listenedStage_ = stage;
  }
  addEventListener(MouseEvent::MOUSE_WHEEL, onWheel_);

  set_borderThick(1);
  set_borderColor(theme::Theme::LIST_BORDER_COLOR);
  set_backgroundAlpha(1);
  set_backgroundColor(theme::Theme::LIST_BACKGROUND_COLOR);
  set_scrollbarWidth(3);
  set_scrollbarColor(theme::Theme::LIST_SCROLLBAR_COLOR);
  set_scrollbarGap(2);
  set_scroll(0);

  // A repeat count of 0 keeps the timer ticking until it is stopped.
  selectTextTimer = std::make_shared<nme::utils::Timer>(TIMER_INCREMENT, 0);
  onTick_ = Dispatcher::makeListener([this](nme::events::Event&) { tick(); });
  selectTextTimer->addEventListener(nme::events::TimerEvent::TIMER, onTick_);
}

// The stage and timer listeners capture `this`, so they have to be gone before the list is.
List::~List() {
  stopListening();
  if (selectTextTimer) {
    selectTextTimer->removeAllEvents();
    selectTextTimer->stop();
  }
}

// Uses the stage that was listened on, if it still exists. The reset makes a second call do
// nothing, as when the destructor follows destroy.
void List::stopListening() {
  if (auto stage = listenedStage_.lock()) {
    stage->removeEventListener(MouseEvent::MOUSE_DOWN, onStageDown_);
    stage->removeEventListener(MouseEvent::MOUSE_MOVE, onStageMove_);
    stage->removeEventListener(MouseEvent::MOUSE_UP, onStageUp_);
  }
  listenedStage_.reset();
}

// 3/72 of an inch in pixels: 6 at 144 dpi.
double List::dragThreshold() { return env::Env::getScreenDpi() * 3 / 72; }

int List::set_borderColor(int value) {
  if (value != borderColor) {
    borderColor = value;
    draw();
  }
  return value;
}

double List::set_borderThick(double value) {
  if (value != borderThick) {
    borderThick = value;
    draw();
  }
  return value;
}

double List::set_backgroundAlpha(double value) {
  if (value != backgroundAlpha) {
    backgroundAlpha = value;
    draw();
  }
  return value;
}

int List::set_backgroundColor(int value) {
  if (value != backgroundColor) {
    backgroundColor = value;
    draw();
  }
  return value;
}

double List::set_scrollbarWidth(double value) {
  if (value != scrollbarWidth) {
    scrollbarWidth = value;
    drawScrollbar();
  }
  return value;
}

int List::set_scrollbarColor(int value) {
  if (value != scrollbarColor) {
    scrollbarColor = value;
    drawScrollbar();
  }
  return value;
}

double List::set_scrollbarGap(double value) {
  if (value != scrollbarGap) {
    scrollbarGap = value;
    drawScrollbar();
  }
  return value;
}

// `scroll` is the y of the first row: 0 at the top, negative further down. This and doscroll call
// each other until they agree. With the first row at 0, setting 50 stores 50, doscroll cuts the
// movement to 0 and calls back with 0, and the next round finds nothing to change. The return
// value is still the 50 asked for.
double List::set_scroll(double value) {
  // The first row of a refill is placed at scroll: it stays a number.
  if (!std::isfinite(value)) return scroll;
  if (value != scroll) {
    scroll = value;
    if (numItems() > 0) doscroll(value - itemContainer->getChildAt(0)->get_y());
  }
  return value;
}

double List::set_width(double value) {
  if (value != _width) {
    _width = value;
    draw();
  }
  return value;
}

double List::set_height(double value) {
  if (value != _height) {
    _height = value;
    draw();
  }
  return value;
}

void List::draw() {
  if (!itemContainer) return;  // the constructor's setters run before the parts exist
  // The container already sits _shiftItemsDown lower, so its clip is shorter by as much; at full
  // height rows would show below the list's bottom edge.
  itemContainer->set_scrollRect(std::make_shared<nme::geom::Rectangle>(0, 0, _width, _height - _shiftItemsDown));
  auto g = get_graphics();
  g->clear();
  g->beginFill(static_cast<std::uint32_t>(backgroundColor), backgroundAlpha);
  g->drawRect(0, 0, _width, _height);
  g->endFill();
  double y = 0;
  for (const auto& child : itemContainer->nmeChildren()) {
    ListItem* row = rowOf(child);
    row->set_y(y);
    // A row still waiting for its content is drawn when it gets it.
    if (!row->hasPendingContent()) row->draw();
    y += row->get_itemHeight();
  }
  // Comes after the loop because making pending content moves neighbouring rows, which must have
  // their places first.
  hideRowsOutOfSight();
  // The border goes on the cover, as rows would paint over one drawn in the list's own graphics.
  auto cover = listCover->get_graphics();
  cover->clear();
  if (borderThick > 0) {
    cover->lineStyle(borderThick, static_cast<std::uint32_t>(borderColor), 1, false, LineScaleMode::NORMAL,
                     CapsStyle::NONE);
    cover->drawRect(0, 0, _width, _height);
  }
}

// Maps the scroll range onto the visible height. With 200 visible and 800 of rows the bar is 200 ×
// 0.25 = 50 long; with the first row at -400 it starts at 150 × 400 / 800 = 75. Rows can scroll
// until the last one's bottom reaches 0, where the bar starts at 150 and ends at the lower edge.
// Rows that all fit give a bar as long as they are.
void List::drawScrollbar() {
  if (!scrollBar) return;
  auto g = scrollBar->get_graphics();
  g->clear();
  const auto& rows = itemContainer->nmeChildren();
  if (rows.empty()) return;
  // The x is the middle of the line: a width of 100, a bar of 3 and a gap of 2 give 96.5, so the
  // bar covers 95 to 98.
  scrollBar->set_x(_width + scrollbarWidth * -0.5 - scrollbarGap);
  double y0 = itemContainer->get_y();
  double visible = _height - y0;
  double top = rows.front()->get_y();
  double bottom = rows.back()->get_y() + rows.back()->get_height();
  double content = bottom - top;
  // Rows of no height leave nothing to show a position in.
  if (!(content > 0) || !(visible > 0)) return;
  double ratio = visible / content;
  double length = ratio >= 1 ? visible / ratio : ratio * visible;
  double position = y0 + (visible - length) * top / (top - bottom);
  g->lineStyle(scrollbarWidth, static_cast<std::uint32_t>(scrollbarColor), 1, false, LineScaleMode::NORMAL,
               CapsStyle::SQUARE);
  g->moveTo(0, nearest(scrollbarGap + position));
  g->lineTo(0, nearest(length + position - scrollbarGap));
}

// Rows the clip hides anyway are taken out of drawing and hit testing, so
// that a long list costs a frame what its visible rows cost. A row may draw
// beyond its itemHeight (a label taller than the row): rows above the area
// stay shown for one more area's height. A row that comes into sight with
// its content still pending gets it now.
bool List::inSight(const ListItem& row) const {
  // With an area of 200, a 30 high row at -220 still counts (-220 + 30 + 200 = 10), while one at
  // -240 does not.
  double area = _height - _shiftItemsDown;
  double y = row.get_y();
  return y < area && y + row.get_itemHeight() + area > 0;
}

void List::showIfInSight(int index) {
  ListItem& row = *rowOf(itemContainer->nmeChildren()[index]);
  if (row.hasPendingContent() && inSight(row)) makeRowContent(index);
  // Tested again, since new content may have changed the row's height and place.
  bool shown = inSight(row);
  if (row.get_visible() != shown) row.set_visible(shown);
}

// Each row's y is read at its turn, because content made for one row can move those still to come.
void List::hideRowsOutOfSight() {
  int n = itemContainer->get_numChildren();
  for (int i = 0; i < n; ++i) showIfInSight(i);
}

// For example, a row at -50 grows from 40 to 60. Its bottom was at -10, above the area, so it and
// the rows before it move up by 20; the bottom stays at -10 and the rows in view do not jump.
void List::makeRowContent(int index) {
  const auto& rows = itemContainer->nmeChildren();
  ListItem& row = *rowOf(rows[index]);
  double before = row.get_itemHeight();
  if (!row.makeContent()) return;
  row.draw();
  double delta = row.get_itemHeight() - before;
  if (delta == 0) return;
  // The rows on the far side of the area make room, so that what is in
  // view stays where it is: above the area the row and those before it
  // move up, else the rows after it move down.
  if (row.get_y() + before <= 0) {
    for (int i = 0; i <= index; ++i) rows[i]->set_y(rows[i]->get_y() - delta);
    // Assigned directly, as set_scroll would start another doscroll in the middle of this one.
    scroll = rows[0]->get_y();  // where the first row is, as a scroll leaves it
  } else {
    for (std::size_t i = index + 1; i < rows.size(); ++i) rows[i]->set_y(rows[i]->get_y() + delta);
  }
}

// Cuts the distance so that the first row stops at 0 on the way down and the last row's bottom
// stops at 0 on the way up. With the first row at -30, a dy of 50 becomes 30.
void List::doscroll(double dy) {
  const auto& rows = itemContainer->nmeChildren();
  // A distance that is no number would leave every row without a place.
  if (rows.empty() || !std::isfinite(dy)) return;
  ListItem* first = rowOf(rows.front());
  ListItem* last = rowOf(rows.back());
  if (first->get_y() + dy > 0)
    dy = -first->get_y();
  else if (last->get_y() + last->get_itemHeight() + dy < 0)
    dy = -(last->get_y() + last->get_itemHeight());
  for (const auto& row : rows) row->set_y(row->get_y() + dy);
  hideRowsOutOfSight();
  // Read only now, because content made in hideRowsOutOfSight may have moved the first row further
  // up.
  set_scroll(first->get_y());
  drawScrollbar();
}

void List::addItem(const ListItemPtr& item) {
  const auto& rows = itemContainer->nmeChildren();
  double y = 0;
  // The place below the last row is taken before addChild, after which the new item would itself
  // be the last.
  if (!rows.empty()) {
    ListItem* last = rowOf(rows.back());
    y = last->get_y() + last->get_itemHeight();
  }
  itemContainer->addChild(item);
  if (!item->hasPendingContent()) item->draw();
  // clearItems leaves `scroll` alone, so a refilled list starts where the old one stood: at -120,
  // the new first row goes to -120.
  if (itemContainer->get_numChildren() == 1) y = scroll;
  item->set_y(y);
  showIfInSight(itemContainer->get_numChildren() - 1);
  drawScrollbar();
}

int List::numItems() const { return itemContainer ? itemContainer->get_numChildren() : 0; }

// Makes pending content even for a row out of sight, so that the caller gets the row with its
// content. That can change the total height, hence the new scroll bar.
ListItemPtr List::getItemAtIndex(int index) {
  auto row = std::static_pointer_cast<ListItem>(itemContainer->getChildAt(index));
  if (row && row->hasPendingContent()) {
    makeRowContent(index);
    drawScrollbar();
  }
  return row;
}

void List::clearItems() {
  // From the end: taking the first row each time moves all the others.
  while (itemContainer->get_numChildren() > 0) {
    auto row = std::static_pointer_cast<ListItem>(itemContainer->removeChildAt(itemContainer->get_numChildren() - 1));
    row->destroy();
  }
}

// The rows are destroyed while itemContainer still exists. A second call ends at the null test,
// and numItems then gives 0.
void List::destroy() {
  if (selectTextTimer) {
    selectTextTimer->removeAllEvents();
    selectTextTimer->stop();
    selectTextTimer = nullptr;
  }
  stopListening();
  // Its own wheel listener and any the owner registered on it.
  removeAllEvents();
  if (!itemContainer) return;
  clearItems();
  removeChild(itemContainer);
  removeChild(scrollBar);
  removeChild(listCover);
  itemContainer = nullptr;
  scrollBar = nullptr;
  listCover = nullptr;
}

void List::mouseDown(MouseEvent* event) {
  if (!get_visible() || !event || !itemContainer) return;
  // Ends the timing of an earlier press before this one is judged.
  selectTextTimer->stop();
  acceptableTarget = false;
  auto target = event->target;
  if (!target) {
    if (_onclickoutoflist.isFunction()) _onclickoutoflist(rt::Dynamic());
    return;
  }
  // A press on the list's own background can start a drag but picks no row.
  if (target.get() == this || target == itemContainer) acceptableTarget = true;
  oldY = event->stageY;
  ListItemPtr row = std::dynamic_pointer_cast<ListItem>(target);
  if (!row) {
    // A press on a row's label has the text field as its target, so the row is looked for one
    // level up.
    if (auto field = std::dynamic_pointer_cast<nme::text::TextField>(target))
      row = std::dynamic_pointer_cast<ListItem>(field->get_parent());
  }
  // The parent test keeps out rows that belong to another list.
  if (row && row->get_parent() == itemContainer) {
    acceptableTarget = true;
    selected = row;
    waitForSelectListProjectItem = row;
    // Without agreement no long press is timed, but `selected` stays, so a release still sends
    // SELECT.
    if (_onlongpressattempt.isFunction() && !isTrue(_onlongpressattempt(row))) {
      waitForSelectListProjectItem = nullptr;
      return;
    }
    timeCnt = 0;
    scrollUp = 0;
    scrollDown = 0;
    selectTextTimer->start();
    return;
  }
  if (target.get() == this) return;
  auto object = std::dynamic_pointer_cast<nme::display::DisplayObject>(target);
  if (!object) return;
  // A press on another object inside the list, at whatever depth, is not a click outside it.
  for (auto p = object->get_parent(); p; p = p->get_parent())
    if (p.get() == this) return;
  if (_onclickoutoflist.isFunction()) _onclickoutoflist(target);
}

void List::tick() {
  // The highlight waits for the first tick, 150 ms by default, so a quick drag or tap does not
  // flash the row.
  if (timeCnt == 0 && selected) selected->set_selected(true);
  timeCnt += TIMER_INCREMENT;
  // Reports 150, 300 and so on with the default increment. An answer of true means the long press
  // was used: the selection is dropped and the release sends no SELECT.
  if (_onlongpressprogress.isFunction() && isTrue(_onlongpressprogress(waitForSelectListProjectItem, timeCnt))) {
    selectTextTimer->stop();
    waitForSelectListProjectItem = nullptr;
    if (selected) {
      selected->set_selected(false);
      selected = nullptr;
    }
  }
}

void List::mouseMove(MouseEvent* event) {
  if (!get_visible() || !event || !event->buttonDown || !acceptableTarget || !itemContainer) return;
  double dy = event->stageY - oldY;
  if (dy == 0) return;
  // The two directions are summed apart, scrollUp as a negative number. Moves of 4, -4 and 4 give
  // a travel of 8, though the pointer is only 4 away.
  if (dy > 0)
    scrollDown += dy;
  else
    scrollUp += dy;
  double travel = std::max(scrollDown, -scrollUp);
  bool dragged = travel > dragThreshold();
  if (dragged && selectTextTimer->get_running()) {
    selectTextTimer->stop();
    // A time of 0 tells the callback that the press is over, here because it became a drag.
    if (_onlongpressprogress.isFunction()) _onlongpressprogress(waitForSelectListProjectItem, 0);
    waitForSelectListProjectItem = nullptr;
  }
  // Rows follow the pointer from the first pixel; the threshold only decides when the long press
  // and the selection are given up.
  doscroll(dy);
  if (dragged && selected) {
    selected->set_selected(false);
    selected = nullptr;
  }
  oldY = event->stageY;
}

void List::mouseUp(MouseEvent* event) {
  // Cleared before the visibility test, so that a list hidden during a press does not go on
  // dragging when it is shown again.
  acceptableTarget = false;
  if (!get_visible() || !event || !itemContainer) return;
  selectTextTimer->stop();
  if (waitForSelectListProjectItem) {
    // The callback hears of the release as time 0, and by answering true it can still keep SELECT
    // from being sent.
    if (_onlongpressprogress.isFunction() && isTrue(_onlongpressprogress(waitForSelectListProjectItem, 0)) &&
        selected) {
      selected->set_selected(false);
      selected = nullptr;
    }
    waitForSelectListProjectItem = nullptr;
  }
  if (!selected) return;
  // The copy keeps the row alive while listeners run, as they may clear the list. The comparison
  // at the end leaves a selection alone that has changed meanwhile.
  auto row = selected;
  auto select = std::make_shared<nme::events::Event>(nme::events::Event::SELECT, false, false);
  // With the row as target, a listener can tell which one was chosen.
  select->target = row;
  nmeDispatchHere(select);
  row->set_selected(false);
  if (selected == row) selected = nullptr;
}

void List::mouseWheel(MouseEvent* event) {
  if (!get_visible() || !event || !itemContainer) return;
  // One wheel step is 7/72 of an inch: at 144 dpi a delta of 1 moves the rows down by 14 pixels.
  doscroll(static_cast<double>(event->delta * 7) * env::Env::getScreenDpi() / 72);
  // Keeps the objects around the list from scrolling with it.
  event->stopPropagation();
}

QN_REGISTER_CLASS(List, "ui.list.List", nme::display::Sprite) {
  using T = List;
  c.ctor<double, rt::Dynamic, rt::Dynamic, rt::Dynamic>(rt::declared, rt::declared, rt::declared, rt::declared);
  c.staticField("TIMER_INCREMENT", &List::TIMER_INCREMENT);
  c.field("oldY", &T::oldY);
  c.prop("selected", [](T* l) { return l->selected; });
  c.prop("itemContainer", [](T* l) { return l->itemContainer; });
  c.prop("listCover", [](T* l) { return l->listCover; });
  c.prop("scrollBar", [](T* l) { return l->scrollBar; });
  c.prop("selectTextTimer", [](T* l) { return l->selectTextTimer; });
  c.field("timeCnt", &T::timeCnt);
  c.prop("waitForSelectListProjectItem", [](T* l) { return l->waitForSelectListProjectItem; });
  c.prop("width", &T::get_width, &T::set_width);
  c.prop("height", &T::get_height, &T::set_height);
  c.prop("borderColor", [](T* l) { return l->borderColor; }, &T::set_borderColor);
  c.prop("borderThick", [](T* l) { return l->borderThick; }, &T::set_borderThick);
  c.prop("backgroundAlpha", [](T* l) { return l->backgroundAlpha; }, &T::set_backgroundAlpha);
  c.prop("backgroundColor", [](T* l) { return l->backgroundColor; }, &T::set_backgroundColor);
  c.prop("scrollbarWidth", [](T* l) { return l->scrollbarWidth; }, &T::set_scrollbarWidth);
  c.prop("scrollbarColor", [](T* l) { return l->scrollbarColor; }, &T::set_scrollbarColor);
  c.prop("scrollbarGap", [](T* l) { return l->scrollbarGap; }, &T::set_scrollbarGap);
  c.prop("scroll", [](T* l) { return l->scroll; }, &T::set_scroll);
  c.prop("_shiftItemsDown", [](T* l) { return l->_shiftItemsDown; });
  c.field("acceptableTarget", &T::acceptableTarget);
  c.field("scrollUp", &T::scrollUp);
  c.field("scrollDown", &T::scrollDown);
  c.method("draw", &T::draw);
  c.method("drawScrollbar", &T::drawScrollbar);
  c.method("doscroll", &T::doscroll);
  c.method("addItem", &T::addItem);
  c.method("numItems", &T::numItems);
  c.method("getItemAtIndex", &T::getItemAtIndex);
  c.method("getOnClickOutOfList", &T::getOnClickOutOfList);
  c.method("clearItems", &T::clearItems);
  c.method("destroy", &T::destroy);
  // Bound by hand because the handlers take a plain pointer; a call without arguments hands them
  // null, which they check for.
  for (auto [name, handler] : {std::pair{"mouseDown", &T::mouseDown}, std::pair{"mouseMove", &T::mouseMove},
                               std::pair{"mouseUp", &T::mouseUp}, std::pair{"mouseWheel", &T::mouseWheel}}) {
    c.methodFn(name, 1, [handler](rt::Object* o, rt::DynamicArgs args) {
      auto event = args.empty() ? nullptr : args[0].as<MouseEvent>();
      (static_cast<T*>(o)->*handler)(event.get());
      return rt::Dynamic();
    });
  }
}

}  // namespace ui::list
