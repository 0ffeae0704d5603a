#include <unordered_set>

#include "db/SqliteConnection.h"
#include "nme/text/TextField.h"
#include "rt/Array.h"
#include "ui/throbber/ArcThrobber.h"
#include "view/ProjectHelper.h"
#include "view/ProjectView.h"
#include "view/ProjectViewSupport.h"
#include "view/ViewHelpers.h"

// The item list of the folder shown: drawing, the long press that selects
// a row, and opening a row.

namespace view {

using nme::text::TextField;
using nme::text::TextFieldAutoSize;
using projectview::optText;
using projectview::selectRows;

nme::text::TextFieldPtr ProjectView::makeRowLabel(const nme::text::TextFormatPtr& format, double width, double x,
                                                  const std::string& text) {
  auto label = std::make_shared<TextField>();
  label->set_defaultTextFormat(format);
  label->set_width(width);
  label->set_autoSize(TextFieldAutoSize::LEFT);
  label->set_selectable(false);
  label->set_wordWrap(true);
  label->set_x(x);
  label->mouseEnabled = false;
  label->set_text(text);
  return label;
}

void ProjectView::addRow(const ui::list::ListPtr& list, const nme::text::TextFormatPtr& format,
                         const std::string& text, const rt::Dynamic& data) {
  auto label = makeRowLabel(format, list->get_width() - mm(3), mm(1), text);
  auto row = std::make_shared<ui::list::ListItem>(label, nullptr);
  row->set_itemHeight(label->get_height() + mm(2));
  row->data = data;
  row->buttonMode = true;
  list->addItem(row);
}

void ProjectView::drawProjectItemList(int folderId) {
  auto c = connection();
  rt::Dynamic remembered = selectedListProjectItem ? selectedListProjectItem->data : rt::Dynamic();
  projectItemList->clearItems();
  const std::string id = std::to_string(folderId);
  if (folderId == -1) {
    pathTxt->set_text("/");
  } else {
    selectRows(c, 1, "SELECT parentId, name FROM ProjectStructure WHERE Id=" + id, rt::Dynamic(),
               [&](const rt::Dynamic& row) {
                 addRow(projectItemList, folderFormat, "..", row.get("parentId"));
                 std::string path = "/" + optText(row.get("name")).value_or("");
                 // The walk ends at the root; a missing row or a loop of
                 // parent links ends it too.
                 std::unordered_set<int> seen{folderId};
                 rt::Dynamic parent = row.get("parentId");
                 while (!parent.isNull() && parent.asInt() != -1 && seen.insert(parent.asInt()).second) {
                   bool found = false;
                   selectRows(c, 1, "SELECT parentId, name FROM ProjectStructure WHERE Id=?",
                              rt::makeArray({parent}), [&](const rt::Dynamic& up) {
                                found = true;
                                path = "/" + optText(up.get("name")).value_or("") + path;
                                parent = up.get("parentId");
                              });
                   if (!found) break;
                 }
                 pathTxt->set_text(path);
               });
  }
  selectRows(c, 100,
             "SELECT id, parentId, type, name, extension, locked FROM ProjectStructure WHERE parentId=" + id +
                 " AND deleted IS NULL ORDER BY type, name",
             rt::Dynamic(), [&](const rt::Dynamic& row) {
               const auto& format = row.get("type").asInt() == 0 ? folderFormat
                                    : row.get("locked").asInt() == 1 ? fileFormatLocked
                                                                      : fileFormat;
               addRow(projectItemList, format, projectview::displayName(row), row.get("id"));
               if (!remembered.isNull() && remembered == row.get("id")) {
                 selectedListProjectItem = projectItemList->getItemAtIndex(projectItemList->numItems() - 1);
                 drawSelectedListItem();
               }
             });
}

void ProjectView::drawSelectedListItem() {
  if (!selectedListProjectItem) return;
  if (auto label = selectedListProjectItem->getLabel()) {
    label->set_border(true);
    label->set_borderColor(0x0000FF);
  }
}

bool ProjectView::longPress(const ui::list::ListItemPtr& row, int time) {
  if (!row) return false;
  if (time >= LONG_PRESS_MS) {
    removeIndicator();
    resetSelection();
    selectedListProjectItem = row;
    selectRows(connection(), 1,
               "SELECT ps.id, ps.type, ps.name, ps.extension, ps.content_type, cs.cloudKey, cs.cloudSize, "
               "cs.cloudMofidied, cs.cloudDownloadProgress FROM ProjectStructure ps LEFT OUTER JOIN CloudStructure cs "
               "ON ps.id = cs.projectId AND cs.cloudId = " +
                   std::to_string(cloudSystemId()) + " WHERE ps.Id=" + std::to_string(row->data.asInt()),
               rt::Dynamic(), [&](const rt::Dynamic& record) { applySelectionToolbar(record); });
    drawSelectedListItem();
    return true;
  }
  if (time == 0) {
    removeIndicator();
    bool wasSelected = selectedListProjectItem == row;
    resetSelection();
    return wasSelected;
  }
  if (time == ui::list::List::TIMER_INCREMENT) {
    if (selectedListProjectItem == row) {
      resetSelection();
      return true;
    }
    auto label = row->getLabel();
    double s = label ? label->get_height() / 2 : 0;
    auto indicator = std::make_shared<ui::throbber::ArcThrobber>(s, 0, 0x0000FF);
    indicator->set_cacheAsBitmap(true);
    indicator->set_x(projectItemList->get_width() - s - mm(3));
    indicator->set_y((label ? label->get_y() : 0) + s / 2);
    row->addChild(indicator);
    screen_->pressIndicator = indicator;
    return false;
  }
  if (auto indicator = std::dynamic_pointer_cast<ui::throbber::ArcThrobber>(screen_->pressIndicator))
    indicator->update(0, (time * 360.0 - 36000) / 800);
  return false;
}

void ProjectView::applySelectionToolbar(const rt::Dynamic& record) {
  int type = record.get("type").asInt();
  btnEdit->set_visible(true);
  btnMove->set_visible(true);
  btnSettings->set_visible(type > 0);
  bool file = btnSettings->get_visible();
  btnClone->set_visible(file);
  btnDownloadFile->set_visible(file);
  btnUploadFile->set_visible(file);
  btnDelete->set_visible(true);
  btnNewScript->set_visible(false);
  btnNewFolder->set_visible(false);
  btnGarbage->set_visible(false);
  tabCloud->set_visible(type != 0);
  btnCloudDownload->set_visible(type != 0);
  btnCloudUpload->set_visible(type != 0);
  if (type == 0) {
    showProjectTab();
    return;
  }
  if (record.get("cloudKey").isNull()) return;
  double progress = record.get("cloudDownloadProgress").asFloat();
  double size = record.get("cloudSize").asFloat();
  if (progress > 0 && progress < size)
    btnCloudUpload->set_visible(false);
  else
    btnCloudRemoveLink->set_visible(true);
  btnCloudDiff->set_visible(ProjectHelper::getEditorType(optText(record.get("extension")),
                                                         optText(record.get("content_type"))) !=
                            EditorType::UNKNOWN);
}

void ProjectView::openRow(const ui::list::ListItemPtr& row) {
  if (selectedListProjectItem || !row) return;
  int d = row->data.isNull() ? 0 : row->data.asInt();
  auto enter = [this](int folder) {
    savedScroll = 0;
    projectItemList->set_scroll(0);
    currentFolderId = folder;
    drawProjectItemList(folder);
  };
  if (d == -1) {
    enter(-1);
    return;
  }
  rt::Dynamic found;
  selectRows(connection(), 1,
             "SELECT ps.id, ps.type, ps.name, ps.extension, ps.flag, ps.content_type, ps.locked\r\n"
             "                     FROM ProjectStructure ps WHERE ps.Id=" +
                 std::to_string(d),
             rt::Dynamic(), [&](const rt::Dynamic& r) { found = r; });
  if (found.isNull()) return;
  int type = found.get("type").asInt();
  if (type == 1 && found.get("locked").asInt() != 1) {
    if (_onLoadProjectItem.isFunction())
      _onLoadProjectItem(found.get("id"), found.get("extension"), found.get("flag"), found.get("content_type"));
  } else if (type == 0) {
    enter(found.get("id").asInt());
  }
}

}  // namespace view
