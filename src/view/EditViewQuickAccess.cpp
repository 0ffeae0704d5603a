// The quick-access panel of the edit view: the files a runnable script
// keeps at hand, and the picker that adds project files to them.
#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "nme/Assets.h"
#include "nme/display/Stage.h"
#include "rt/StringTools.h"
#include "rt/Record.h"
#include "theme/Theme.h"
#include "ui/list/ListItem.h"
#include "view/EditView.h"
#include "view/ProjectHelper.h"

namespace view {

namespace {

// Width is set before autosizing, so with word wrap on, long text runs onto further lines. Callers
// take the row height from the label once its text is set.
nme::text::TextFieldPtr rowLabel(const nme::text::TextFormatPtr& format, double width) {
  auto t = std::make_shared<nme::text::TextField>();
  t->set_defaultTextFormat(format);
  t->set_width(width);
  t->set_autoSize(nme::text::TextFieldAutoSize::LEFT);
  t->set_selectable(false);
  t->set_wordWrap(true);
  return t;
}

}  // namespace

// Fills quickScriptMap, keyed by item id, from the entries stored for execScriptId. It draws
// nothing, and entries already in the map but absent from the result stay there.
void EditView::loadQuickAccess() {
  auto connection = projectConnection();
  if (!connection) return;
  // For an entry whose project item no longer exists, the left join gives a null locked value. The
  // test locked = 0 then drops the row, just as it drops locked and deleted items.
  std::string sql =
      "SELECT pqa.projectAccessId, ps.name, ps.extension\r\n                 "
      "FROM ProjectQuickAccess pqa LEFT JOIN ProjectStructure ps ON "
      "pqa.projectAccessId = ps.id\r\n"
      "                 WHERE pqa.projectId=" +
      std::to_string(execScriptId) + " AND ps.deleted IS NULL AND ps.locked = 0";
  env::Env::selectResultSet(
      connection, 1, sql, nullptr,
      [this](const rt::Dynamic& row) {
        auto file = std::make_shared<OpenFile>();
        rt::Dynamic ext = row.get("extension");
        std::string e = ext.isNull() ? std::string() : ext.toString();
        // The dot is added only for a non-empty extension: "main" with "lua" gives "main.lua",
        // while "main" with null or "" stays "main".
        file->title = row.get("name").toString() + (e.empty() ? "" : "." + e);
        quickScriptMap[row.get("projectAccessId").asInt()] = file;
      },
      nullptr);
}

void EditView::drawQickAccessList() {
  if (!quickAccessList) return;
  quickAccessList->clearItems();
  for (const auto& [id, file] : quickScriptMap) {
    // The open file takes folderFormat, which sets it apart from the rest. The width leaves room
    // for the 7 wide remove button at the left, and the label starts at 8, just past it.
    auto label = rowLabel(id == scriptId ? folderFormat : fileFormat, quickAccessList->get_width() - 3 - 7);
    label->set_x(8);
    label->mouseEnabled = false;
    label->set_text(file->title.value_or(""));
    double h = std::max(label->get_height(), 5.0);
    ui::button::ButtonPtr remove;
    // The open file and the running script get no remove button, so removeQuickAccess can't be
    // reached from here for an editor still on show.
    if (id != scriptId && id != execScriptId) {
      remove =
          std::make_shared<ui::button::Button>(rt::makeRecord({{"color", theme::Theme::POPUP_WINDOW_BUTTON_COLOR}}));
      remove->set_borderThick(0);
      remove->set_x(1);
      // Centres the button in a row of height 2 + h. With h = 15 the row is 17 high and y is 5,
      // which leaves 5 above and 5 below the button.
      remove->set_y((2 + h - 7) * 0.5);
      remove->set_width(7);
      remove->set_height(7);
      remove->set_svg(nme::Assets::getText("assets/icons/circle_minus.svg"));
      // The click comes long after this pass of the loop, so the handler keeps its own copy of the
      // id.
      int target = id;
      remove->addEventListener("click", [this, target](nme::events::MouseEvent&) { removeQuickAccess(target); });
    }
    auto item = std::make_shared<ui::list::ListItem>(label, remove);
    item->set_itemHeight(2 + h);
    item->data = id;
    item->buttonMode = true;
    quickAccessList->addItem(item);
  }
}

// Draws one level of the project tree for the picker; -1 is the root. For a file it shows the way
// back and a preview, and marks the file as the one confirmPicked will add.
void EditView::drawProjectItemList(int id) {
  if (!quickAccessList) return;
  auto connection = projectConnection();
  // List and choice are cleared before the connection is tested, so without a connection no old
  // row or selection is left over.
  quickAccessList->clearItems();
  selectedQuickScript.reset();
  if (!connection) return;
  double width = quickAccessList->get_width() - 3;
  auto addRow = [&](const nme::text::TextFormatPtr& format, const std::string& text, const rt::Dynamic& data) {
    auto label = rowLabel(format, width);
    label->set_x(1);
    label->mouseEnabled = false;
    label->set_text(text);
    auto item = std::make_shared<ui::list::ListItem>(label, nullptr);
    item->set_itemHeight(label->get_textHeight() + 2);
    // The row carries the id to open on a click: the parent's for "..", the item's own for the
    // rest.
    item->data = data;
    item->buttonMode = true;
    quickAccessList->addItem(item);
  };
  if (id != -1) {
    // A folder may have no content row: the item is read on its own.
    std::string sql =
        "SELECT parentId, type, name, extension, content_type, "
        "c.content FROM ProjectStructure s "
        "LEFT JOIN ProjectStructureContent c ON c.content_id = "
        "s.id WHERE s.id=" +
        std::to_string(id);
    // The row callbacks here hold locals by reference, so they must finish before selectResultSet
    // returns.
    env::Env::selectResultSet(
        connection, 1, sql, nullptr,
        [&](const rt::Dynamic& row) {
          addRow(folderFormat, "..", row.get("parentId"));
          // Type 0 is a folder. It needs only the ".." row here, as its children come from the
          // second query.
          if (row.get("type").asInt() == 0) return;
          rt::Dynamic ext = row.get("extension");
          auto label = rowLabel(fileFormat, width);
          // A file's name is text, never mark-up.
          std::string name = row.get("name").toString() + (ext.isNull() ? "" : "." + ext.toString());
          label->set_htmlText("<b>" + rt::StringTools::htmlEscape(name) + "</b> <br/><br/>");
          rt::Dynamic content = row.get("content");
          if (!content.isNull()) label->appendText(env::Env::uSubstr(content.toString(), 0, 500) + "...");
          // The preview row is given no data, unlike the rows made by addRow.
          auto item = std::make_shared<ui::list::ListItem>(label, nullptr);
          item->set_itemHeight(2 + label->get_textHeight());
          quickAccessList->addItem(item);
          // Full alpha and a set selectedQuickScript go together: confirmPicked checks both.
          btnOk->set_alpha(1);
          selectedQuickScript = id;
        },
        nullptr);
  }
  std::string sql =
      "SELECT id, parentId, type, name, extension, content_type, "
      "flag FROM ProjectStructure WHERE parentId=" +
      std::to_string(id) + " AND locked = 0 AND deleted IS NULL ORDER BY type, name";
  env::Env::selectResultSet(
      connection, 100, sql, nullptr,
      [&](const rt::Dynamic& row) {
        bool folder = row.get("type").asInt() == 0;
        rt::Dynamic ext = row.get("extension");
        rt::Dynamic contentType = row.get("content_type");
        if (!folder) {
          auto kind =
              ProjectHelper::getEditorType(ext.isNull() ? std::nullopt : std::optional(ext.toString()),
                                           contentType.isNull() ? std::nullopt : std::optional(contentType.toString()));
          // Files without a known editor are left out, and so are files already in the
          // quick-access map, so they can't be picked twice.
          if (kind == EditorType::UNKNOWN || quickScriptMap.count(row.get("id").asInt())) return;
        }
        addRow(folder ? folderFormat : fileFormat,
               row.get("name").toString() + (ext.isNull() ? "" : "." + ext.toString()), row.get("id"));
      },
      nullptr);
}

// Closing only hides and empties the panel. Opening also takes the panel out of picker mode, in
// case it was closed halfway through a pick.
void EditView::quickAccessToggle() {
  if (!quickAccessList) return;
  if (quickAccessList->get_visible()) {
    quickAccessList->set_visible(false);
    quickAccessList->clearItems();
    return;
  }
  quickAccessList->set_scroll(0);
  quickAccessList->set_visible(true);
  clearSelector();
  auto st = stage();
  st->set_focus(st);
  assistantBar->set_visible(false);
  navEdit->set_visible(false);
  // A visible btnOk is what quickAccessSelect reads as picker mode. If it stayed visible, a click
  // on a listed file would browse instead of opening it.
  if (btnOk->get_visible()) {
    btnOk->set_visible(false);
    btnQuickAccessAdd->set_visible(true);
  }
  labelQuickAccess->set_text("- add file");
  relayout(false);
}

void EditView::openPicker() {
  if (!quickAccessList) return;
  quickAccessList->clearItems();
  quickAccessList->set_scroll(0);
  labelQuickAccess->set_text("- select file");
  btnQuickAccessAdd->set_visible(false);
  btnOk->set_visible(true);
  btnOk->set_alpha(0.5);
  currentFolderId = -1;
  drawProjectItemList(-1);
}

// Serves both modes of the panel. Data that isn't an integer, such as a null parentId on the ".."
// row, is ignored.
void EditView::quickAccessSelect(const rt::Dynamic& data) {
  if (!quickAccessList || !data.isInt()) return;
  quickAccessList->set_scroll(0);
  int id = data.asInt();
  if (btnOk->get_visible()) {
    // Dim first, then draw: drawProjectItemList raises alpha to 1 when id is a file, and the other
    // order would undo that.
    btnOk->set_alpha(0.5);
    currentFolderId = id;
    drawProjectItemList(id);
    return;
  }
  if (id == scriptId) return;
  quickAccessList->clearItems();
  quickAccessList->set_visible(false);
  saveClick();
  if (isChanged) return;  // the file shown could not be saved: it stays
  switchToFile(id);
}

// Detaches the old editor before scriptId and currentInstance move to the new file. An id absent
// from quickScriptMap leaves currentInstance null when loadFile runs.
void EditView::switchToFile(int id) {
  clearSelector();
  if (auto* ed = currentEditor()) {
    ed->deactivate();
    ed->removeAllEvents();
    ed->onDrawScroll = nullptr;
  }
  scriptId = id;
  auto it = quickScriptMap.find(id);
  currentInstance = it == quickScriptMap.end() ? nullptr : it->second;
  loadFile();
  relayout(false);
}

// Adds the picked file to quick access and opens it. Alpha 0.5 is the mark of a picker with no
// file chosen.
void EditView::confirmPicked() {
  if (!btnOk || btnOk->get_alpha() == 0.5 || !selectedQuickScript) return;
  // Copied out so that the steps below don't depend on selectedQuickScript, which each redraw of
  // the picker resets.
  int picked = *selectedQuickScript;
  quickAccessList->clearItems();
  quickAccessList->set_visible(false);
  saveClick();
  if (!transaction("Save quick access error", {{"INSERT INTO ProjectQuickAccess (projectId, "
                                                "projectAccessId) VALUES (?,?)",
                                                rt::makeArray({execScriptId, picked})}}))
    return;
  if (isChanged) return;
  clearSelector();
  if (auto* ed = currentEditor()) {
    ed->deactivate();
    ed->removeAllEvents();
    ed->onDrawScroll = nullptr;
  }
  // The picked file isn't put into quickScriptMap here, so the instance is cleared, and the
  // previous file's must not stay current while loadFile runs.
  currentInstance = nullptr;
  scriptId = picked;
  loadFile();
  relayout(false);
}

void EditView::removeQuickAccess(int id) {
  // The entry leaves the database first: a failure keeps it whole.
  if (!transaction("Remove quick access error", {{"DELETE FROM ProjectQuickAccess WHERE projectId = ? AND "
                                                  "projectAccessId = ?",
                                                  rt::makeArray({execScriptId, id})}}))
    return;
  auto it = quickScriptMap.find(id);
  if (it != quickScriptMap.end()) {
    // The map entry may hold a live editor, which is disposed of before the entry is erased. An
    // entry never opened has none.
    if (it->second->editor) it->second->editor->dispose();
    quickScriptMap.erase(it);
  }
  drawQickAccessList();
}

}  // namespace view
