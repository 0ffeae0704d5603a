#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "nme/Assets.h"
#include "nme/display/Graphics.h"
#include "nme/events/Event.h"
#include "nme/events/MouseEvent.h"
#include "rt/Array.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "theme/Theme.h"
#include "ui/Stage.h"
#include "ui/window/ConfirmPanel.h"
#include "view/ProjectHelper.h"
#include "view/ProjectView.h"
#include "view/ProjectViewSupport.h"
#include "view/ViewHelpers.h"

// Moving an item into another folder, chosen in a folder chooser over the
// screen.

namespace view {

using nme::events::Event;
using nme::events::EventDispatcher;
using nme::events::MouseEvent;
using nme::text::TextField;
using nme::text::TextFieldAutoSize;
using projectview::optText;
using projectview::selectRows;

namespace {
rt::Dynamic callback(std::function<void(rt::DynamicArgs)> f, int arity) {
  return rt::makeFunction(
      [f = std::move(f)](rt::DynamicArgs args) {
        f(args);
        return rt::Dynamic();
      },
      arity);
}
}  // namespace

void ProjectView::showMoveChooser() {
  if (projFolderList) {
    rt::Dynamic close = projFolderList->getOnClickOutOfList();
    if (close.isFunction()) close(rt::Dynamic());
    return;
  }
  if (!selectedListProjectItem || selectedListProjectItem->data.isNull()) return;
  auto stage = ui::currentStage();
  if (!stage) return;
  chooser_ = std::make_unique<MoveChooser>();
  MoveChooser& m = *chooser_;
  m.stage = stage;
  m.okButton = std::make_shared<ui::button::Button>(rt::makeRecord({{"color", theme::Theme::BUTTON_COLOR}}));
  m.okButton->set_x(mm(1));
  m.okButton->set_y(mm(1));
  m.okButton->set_borderThick(0);
  m.okButton->set_width(mm(7));
  m.okButton->set_height(mm(7));
  m.okButton->set_svg(nme::Assets::getText("assets/icons/circle_ok.svg"));
  m.okButton->addEventListener(MouseEvent::CLICK, [this](MouseEvent&) { moveOk(); });
  m.heading = std::make_shared<TextField>();
  m.heading->set_defaultTextFormat(screen_->binLabelFormat);
  m.heading->set_autoSize(TextFieldAutoSize::LEFT);
  m.heading->set_x(mm(8.5));
  m.heading->set_y(mm(1.6));
  m.heading->set_selectable(false);
  m.heading->set_text("Move to: " + m.moveTargetPath);
  projFolderList = std::make_shared<ui::list::List>(
      mm(9), callback([this](rt::DynamicArgs args) { closeMoveChooser(rt::arg(args, 0)); }, 1));
  projFolderList->set_x(mm(2));
  projFolderList->set_y(mm(10) + screen_->tabHeight - mm(1));
  projFolderList->set_scrollbarGap(mm(0.5));
  projFolderList->set_scrollbarWidth(mm(0.5));
  projFolderList->set_scroll(0);
  projFolderList->addChild(m.okButton);
  projFolderList->addChild(m.heading);
  m.onResize = EventDispatcher::makeListener([this](Event&) { layoutMoveChooser(); });
  stage->addEventListener(Event::RESIZE, m.onResize);
  projFolderList->addEventListener(Event::SELECT, [this](Event& e) { moveTargetSelected(e); });
  stage->addChild(projFolderList);
  // In the tree's place: the tree's rows would take presses through it and
  // its toolbar would act on a selection the chooser hides. The Move button
  // stays; it closes the chooser.
  m.treeShown = projectItemList->get_visible();
  projectItemList->set_visible(false);
  hideToolbar(btnMove);
  layoutMoveChooser();
}

void ProjectView::closeMoveChooser(const rt::Dynamic& clicked) {
  if (!chooser_) return;
  if (btnMove && clicked.same(rt::Dynamic(btnMove))) return;
  MoveChooser& m = *chooser_;
  if (auto stage = m.stage.lock()) stage->removeEventListener(Event::RESIZE, m.onResize);
  if (auto parent = projFolderList->get_parent()) parent->removeChild(projFolderList);
  projFolderList->removeChild(m.okButton);
  projFolderList->removeChild(m.heading);
  m.heading = nullptr;
  projFolderList->destroy();
  projFolderList = nullptr;
  m.okButton->destroy();
  m.okButton = nullptr;
  if (m.treeShown) projectItemList->set_visible(true);
  chooser_.reset();
  restoreToolbar();
}

void ProjectView::layoutMoveChooser() {
  if (!chooser_ || !screen_) return;
  projFolderList->set_width(screen_->lastStageWidth - mm(4));
  projFolderList->set_height(screen_->lastStageHeight - projFolderList->get_y() - mm(2));
  auto g = projFolderList->get_graphics();
  g->beginFill(static_cast<std::uint32_t>(theme::Theme::BACKGROUND_COLOR), 1);
  g->drawRect(0, 0, projFolderList->get_width(), mm(9));
  g->endFill();
  showChooserFolder(chooser_->moveTargetId);
}

void ProjectView::showChooserFolder(int folderId) {
  auto c = connection();
  projFolderList->clearItems();
  const std::string id = std::to_string(folderId);
  if (folderId != -1)
    selectRows(c, 1, "SELECT parentId FROM ProjectStructure WHERE Id=" + id, rt::Dynamic(),
               [&](const rt::Dynamic& row) { addRow(projFolderList, folderFormat, "..", row.get("parentId")); });
  rt::Dynamic moving = selectedListProjectItem ? selectedListProjectItem->data : rt::Dynamic();
  selectRows(c, 100,
             "SELECT id, type, name FROM ProjectStructure WHERE parentId=" + id +
                 " AND locked = 0 AND deleted IS NULL ORDER BY type, name",
             rt::Dynamic(), [&](const rt::Dynamic& row) {
               if (row.get("type").asInt() != 0) return;
               if (!moving.isNull() && row.get("id") == moving) return;
               addRow(projFolderList, folderFormat, optText(row.get("name")).value_or(""), row.get("id"));
             });
}

void ProjectView::moveTargetSelected(Event& event) {
  auto row = event.targetAs<ui::list::ListItem>();
  if (!row || !row->data.isInt() || !chooser_) return;
  MoveChooser& m = *chooser_;
  m.moveTargetId = row->data.asInt();
  m.moveTargetPath = ProjectHelper::getProjectPathFromID(connection(), m.moveTargetId).value_or("");
  m.heading->set_text("Move to: " + m.moveTargetPath);
  showChooserFolder(m.moveTargetId);
}

void ProjectView::moveOk() {
  if (!chooser_ || !selectedListProjectItem) return;
  auto c = connection();
  rt::Dynamic itemId = selectedListProjectItem->data;
  std::string label = selectedListProjectItem->getLabel() ? selectedListProjectItem->getLabel()->get_text() : "";
  // The check works from the item's own columns: the label text cannot tell
  // a name holding "." from a name and an extension.
  rt::Dynamic name, extension;
  selectRows(c, 1, "SELECT name, extension FROM ProjectStructure WHERE id=?", rt::makeArray({itemId}),
             [&](const rt::Dynamic& row) {
               name = row.get("name");
               extension = row.get("extension");
             });
  const MoveChooser& m = *chooser_;
  int n = selectRows(c, 1,
                     "SELECT id,type FROM ProjectStructure WHERE parentId = ? AND\r\n"
                     "                    name = ? AND (extension = ? OR (extension IS NULL AND ? IS NULL)) AND "
                     "deleted IS NULL",
                     rt::makeArray({m.moveTargetId, name, extension, extension}), nullptr);
  if (n != 0) {
    projectview::refuse("Can't move " + label, label + " already exists here (" + m.moveTargetPath + ")!");
    return;
  }
  auto panel = std::make_shared<nme::display::Sprite>();
  auto text = std::make_shared<TextField>();
  text->set_defaultTextFormat(projectview::makeFormat(env::Env::defaultSystemFontName, env::Env::defaultSystemFontSize, 0));
  text->set_x(mm(1));
  text->set_y(mm(1));
  text->set_multiline(true);
  text->set_wordWrap(true);
  text->set_selectable(false);
  text->mouseEnabled = false;
  text->set_text(m.moveTargetPath);
  panel->addChild(text);
  auto detachText = [panel, text] {
    if (text->get_parent()) panel->removeChild(text);
  };
  ui::window::ConfirmPanel::show(
      "Move " + label + " to: ", panel, callback([this, detachText](rt::DynamicArgs) {
        detachText();
        int target = chooser_ ? chooser_->moveTargetId : -1;
        closeMoveChooser(rt::Dynamic());
        if (!selectedListProjectItem) return;
        int id = selectedListProjectItem->data.asInt();
        resetSelection();
        moveItem(id, target);
        drawProjectItemList(currentFolderId);
      }, 0),
      callback([detachText](rt::DynamicArgs) { detachText(); }, 0),
      callback([text](rt::DynamicArgs args) {
        if (auto w = rt::arg(args, 0).as<nme::display::DisplayObject>()) text->set_width(w->get_width() - mm(2));
      }, 1),
      mm(100), mm(50));
}

void ProjectView::moveItem(int itemId, int newParentId) {
  auto c = connection();
  projectview::runWrite(c, "Move error", [&] {
    c->request("UPDATE ProjectStructure SET parentId = ? WHERE id = ?", {newParentId, itemId});
  });
}

}  // namespace view
