#pragma once

#include <memory>

#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/events/MouseEvent.h"
#include "nme/utils/Timer.h"
#include "rt/Dynamic.h"
#include "ui/list/ListItem.h"

namespace ui::list {

// The vertical list of the screens, worked like a touch list: a press and
// move drags the rows, the wheel scrolls them, a press released without a
// drag selects its row ("select", the row as target), a held row is
// reported to the owner every TIMER_INCREMENT milliseconds, and a press
// anywhere outside the list is reported through a callback.
//
// The list listens for presses, moves and releases on the stage from
// construction until destroy.
class List : public nme::display::Sprite {
  QN_OBJECT(List)
 public:
  static int TIMER_INCREMENT;

  // onClickOutOfList(target); onLongPressAttempt(row) -> Bool;
  // onLongPressProgress(row, milliseconds or 0) -> Bool.
  explicit List(double shiftItemsDown = 0, const rt::Dynamic& onClickOutOfList = rt::Dynamic(),
                const rt::Dynamic& onLongPressAttempt = rt::Dynamic(),
                const rt::Dynamic& onLongPressProgress = rt::Dynamic());
  ~List() override;

  double oldY = 0;
  ListItemPtr selected;
  nme::display::SpritePtr itemContainer;
  nme::display::SpritePtr listCover;
  nme::display::SpritePtr scrollBar;
  std::shared_ptr<nme::utils::Timer> selectTextTimer;
  int timeCnt = 0;
  ListItemPtr waitForSelectListProjectItem;
  double _width = 100;
  double _height = 100;
  int borderColor = 0;
  double borderThick = 0;
  double backgroundAlpha = 0;
  int backgroundColor = 0;
  double scrollbarWidth = 0;
  int scrollbarColor = 0;
  double scrollbarGap = 0;
  double scroll = 0;
  rt::Dynamic _onclickoutoflist;
  rt::Dynamic _onlongpressattempt;
  rt::Dynamic _onlongpressprogress;
  double _shiftItemsDown = 0;
  bool acceptableTarget = false;
  double scrollUp = 0;
  double scrollDown = 0;

  int set_borderColor(int value);
  double set_borderThick(double value);
  double set_backgroundAlpha(double value);
  int set_backgroundColor(int value);
  double set_scrollbarWidth(double value);
  int set_scrollbarColor(int value);
  double set_scrollbarGap(double value);
  double set_scroll(double value);
  double get_width() override { return _width; }
  double set_width(double value) override;
  double get_height() override { return _height; }
  double set_height(double value) override;

  void draw();
  void drawScrollbar();
  void doscroll(double dy);
  void addItem(const ListItemPtr& item);
  int numItems() const;
  // The row at `index`, its content made if it was still pending.
  ListItemPtr getItemAtIndex(int index);
  const rt::Dynamic& getOnClickOutOfList() const { return _onclickoutoflist; }
  void clearItems();
  void destroy();

  void mouseDown(nme::events::MouseEvent* event);
  void mouseMove(nme::events::MouseEvent* event);
  void mouseUp(nme::events::MouseEvent* event);
  void mouseWheel(nme::events::MouseEvent* event);

 private:
  void tick();
  void stopListening();
  bool inSight(const ListItem& row) const;
  void showIfInSight(int index);
  void hideRowsOutOfSight();
  void makeRowContent(int index);
  // 3 points in pixels.
  static double dragThreshold();
  rt::Dynamic onStageDown_, onStageMove_, onStageUp_, onWheel_, onTick_;
  std::weak_ptr<nme::display::Stage> listenedStage_;
};

using ListPtr = std::shared_ptr<List>;

}  // namespace ui::list
