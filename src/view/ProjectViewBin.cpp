/*
 * Binning an item only stamps the `deleted` columns of its own row; restoring clears them and sets
 * a parent folder, and rows leave the table through the recursive deletes at the end. One list
 * widget serves two views: drawGarbageList(-1) lists the bin, another id shows that entry's
 * details. Rows carry an id in `data`, from which the click handlers choose the next step.
 * restoreClicked works from selectedGarbageItemId and the name and extension kept by the details
 * view, so an entry's details must be drawn before it can be restored. Permanent deletion runs as
 * a job and redraws the listing when it is done.
 */
#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "nme/Assets.h"
#include "nme/events/Event.h"
#include "nme/events/MouseEvent.h"
#include "rt/Array.h"
#include "rt/Record.h"
#include "rt/StringTools.h"
#include "theme/Theme.h"
#include "view/ProjectView.h"
#include "view/ProjectViewSupport.h"
#include "view/ViewHelpers.h"

// The recycle bin: deleting items into it, its listing and details, and
// restoring or deleting its entries for good.

namespace view {

using nme::events::Event;
using nme::events::MouseEvent;
using projectview::optText;
using projectview::selectRows;
using rt::StringTools;

void ProjectView::deleteClicked() {
  if (!selectedListProjectItem) return;
  projectview::confirm("Delete to Recycle Bin?", [this] {
    if (!screen_) return;
    // The id is read when the question is answered, not when it was asked, so this must come
    // before the selection is dropped below.
    markAsDeleted(selectedListProjectItem && !selectedListProjectItem->data.isNull()
                      ? selectedListProjectItem->data.asInt()
                      : 0);
    for (auto* b : {&btnDelete, &btnEdit, &btnClone, &btnMove, &btnSettings, &btnCloudUpload, &btnCloudRemoveLink,
                    &btnCloudDiff})
      (*b)->set_visible(false);
    for (auto* b : {&btnNewScript, &btnNewFolder, &btnDownloadFile}) (*b)->set_visible(true);
    btnUploadFile->set_visible(false);
    btnGarbage->set_visible(true);
    // A selected folder hid the cloud tab; with the selection gone it is back.
    tabCloud->set_visible(true);
    selectedListProjectItem = nullptr;
    drawProjectItemList(currentFolderId);
  });
}

// Only the item's own row is stamped. What lies inside a folder keeps `deleted` NULL and is
// reached through parentId. CURRENT_TIMESTAMP is UTC in SQLite, hence the second column for local
// time.
void ProjectView::markAsDeleted(int itemId) {
  auto c = connection();
  projectview::runWrite(c, "Delete error", [&] {
    c->request(
        "UPDATE ProjectStructure SET deleted=CURRENT_TIMESTAMP, deleted_localtime=datetime('now','localtime') WHERE "
        "id=?",
        {itemId});
  });
}

// An id of -1 stands for the whole bin; kept in selectedGarbageItemId, it also makes
// restoreClicked return at once.
void ProjectView::drawGarbageList(int id) {
  auto c = connection();
  selectedGarbageItemId = id;
  garbageList->clearItems();
  garbageList->set_scroll(0);
  if (id == -1) {
    btnGarbageEmptyAll->set_visible(true);
    btnRestore->set_visible(false);
    labelGarbage->set_text("- empty bin");
    // The contents of a binned folder are not listed unless they were binned themselves, since
    // their own `deleted` is still NULL.
    int n = selectRows(c, 1, "SELECT type, id, name, extension FROM ProjectStructure WHERE deleted IS NOT NULL",
                       rt::Dynamic(), [this](const rt::Dynamic& row) { addGarbageListingRow(row); });
    btnGarbageEmptyAll->set_alpha(n > 0 ? 1 : 0.5);
    return;
  }
  btnGarbageEmptyAll->set_visible(false);
  btnRestore->set_visible(true);
  labelGarbage->set_text("- restore");
  // The -1 in this row's data takes garbageRowSelected back to the listing.
  addRow(garbageList, folderFormat, "..", -1);
  selectRows(c, 1,
             "SELECT type, id, name, extension, created, modified, deleted,\r\n"
             "                    created_localtime, modified_localtime, deleted_localtime\r\n"
             "             FROM ProjectStructure WHERE id=" +
                 std::to_string(id),
             rt::Dynamic(), [this](const rt::Dynamic& row) { addGarbageDetailsRow(row); });
}

void ProjectView::addGarbageListingRow(const rt::Dynamic& row) {
  const auto& format = row.get("type").asInt() == 0 ? folderFormat : fileFormat;
  auto label = makeRowLabel(format, garbageList->get_width() - mm(3) - mm(7), mm(7) + mm(1),
                            projectview::displayName(row));
  // The minimum height keeps the button inside the row. In units of mm, a label of 5 gives a row
  // of 7 and a button offset of (2 + 5 - 7) / 2 = 0; a label of 9 gives an offset of 2.
  double h = std::max(label->get_height(), mm(5));
  auto button = std::make_shared<ui::button::Button>(rt::makeRecord({{"color", theme::Theme::POPUP_WINDOW_BUTTON_COLOR}}));
  button->set_y((mm(2) + h - mm(7)) * 0.5);
  button->set_x(mm(1));
  button->set_borderThick(0);
  button->set_width(mm(7));
  button->set_height(mm(7));
  button->set_svg(nme::Assets::getText("assets/icons/circle_minus.svg"));
  button->addEventListener(MouseEvent::CLICK, [this](MouseEvent& e) { garbageRowDelete(e); });
  auto item = std::make_shared<ui::list::ListItem>(label, button);
  item->set_itemHeight(mm(2) + h);
  // Both garbageRowSelected and garbageRowDelete take the id from here, and they ignore a row
  // whose data is not an int.
  item->data = row.get("id");
  item->buttonMode = true;
  garbageList->addItem(item);
}

void ProjectView::addGarbageDetailsRow(const rt::Dynamic& row) {
  auto label = makeRowLabel(fileFormat, garbageList->get_width() - mm(3), mm(1), "");
  auto text = [&](const char* column, const char* ifNull = "") {
    auto v = optText(row.get(column));
    // Values from the project file are text, never mark-up.
    return v ? StringTools::htmlEscape(*v) : std::string(ifNull);
  };
  std::string html = "<b>";
  html += row.get("type").isNull() || row.get("type").asInt() == 0 ? "Folder: " : "File: ";
  html += text("name");
  // An item without an extension gets no dot: "notes" stays "notes", while "notes" with "txt"
  // reads "notes.txt".
  if (auto ext = optText(row.get("extension"))) html += "." + StringTools::htmlEscape(*ext);
  html += "</b><br/><b>Created (GMT): </b>" + text("created");
  html += "<br/><b>Modified (GMT): </b>" + text("modified", " -");
  html += "<br/><b>Deleted (GMT): </b>" + text("deleted");
  html += "<br/><b>Created (local time):  </b>" + text("created_localtime");
  html += "<br/><b>Modified (local time): </b>" + text("modified_localtime", " -");
  html += "<br/><b>Deleted (local time): </b>" + text("deleted_localtime");
  label->set_htmlText(html);
  auto item = std::make_shared<ui::list::ListItem>(label, nullptr);
  // The label was created empty, so its height means something only once the text above is set.
  item->set_itemHeight(label->get_height() + mm(2));
  item->data = row.get("id");
  item->buttonMode = true;
  garbageList->addItem(item);
  // Kept unescaped, because restoreClicked compares these values with the columns in the database.
  selectedGarbageItemName = optText(row.get("name"));
  selectedGarbageItemExt = optText(row.get("extension"));
}

void ProjectView::garbageRowSelected(Event& event) {
  auto row = event.targetAs<ui::list::ListItem>();
  if (!row || !row->data.isInt()) return;
  drawGarbageList(row->data.asInt());
}

void ProjectView::garbageRowDelete(Event& event) {
  auto button = std::dynamic_pointer_cast<nme::display::DisplayObject>(event.target);
  if (!button) return;
  // The button knows nothing of its entry; the id belongs to the list row that holds it.
  auto row = std::dynamic_pointer_cast<ui::list::ListItem>(button->get_parent());
  if (!row || !row->data.isInt()) return;
  deleteGarbageBinItem(row->data.asInt());
}

void ProjectView::restoreClicked() {
  if (selectedGarbageItemId == -1) return;
  auto ext = projectview::toDynamic(selectedGarbageItemExt);
  // `extension = ?` is never true for NULL in SQL, so the extension is bound a second time to let
  // two items without one count as equal. Binned items don't block a restore.
  int n = selectRows(connection(), 1,
                     "SELECT id FROM ProjectStructure WHERE parentId=? AND name = ? AND (extension = ? OR (extension "
                     "IS NULL AND ? IS NULL)) AND deleted IS NULL",
                     rt::makeArray({currentFolderId, projectview::toDynamic(selectedGarbageItemName), ext, ext}),
                     nullptr);
  if (n > 0) {
    projectview::refuse("Restore error", "The same name already exists!", 60);
    return;
  }
  // The entry goes to the folder open now, which need not be the one it was deleted from.
  restoreGarbageBinItem(currentFolderId, selectedGarbageItemId);
  hideGarbageList();
  selectedGarbageItemId = -1;
  drawProjectItemList(currentFolderId);
}

// Unstamped contents of a restored folder come back with it, as their parentId still names it;
// those binned separately stay in the bin.
void ProjectView::restoreGarbageBinItem(int parentId, int itemId) {
  auto c = connection();
  projectview::runWrite(c, "Restore error", [&] {
    c->request("UPDATE ProjectStructure SET deleted=NULL, deleted_localtime=NULL, parentId=? WHERE id=?",
               {parentId, itemId});
  });
}

void ProjectView::runPermanentDeletion(const std::string& sql, const std::string& errorTitle) {
  auto c = connection();
  // The job holds its own copies of the connection and the statement, so it needs nothing from the
  // view while it runs.
  startJob([c, sql] { env::Env::runSQL(c, sql, false); },
           [this] {
             if (screen_) drawGarbageList(-1);
           },
           [errorTitle](const rt::Dynamic& error) { projectview::refuse(errorTitle, error.toString(), 100); });
}

void ProjectView::deleteGarbageBinItem(int itemId) {
  // The query starts at the item and adds children of ids already found. If 5 holds 8 and 8 holds
  // 9, rows 5, 8 and 9 go, though only 5 was stamped. UNION drops repeated ids, so even a loop of
  // parents ends.
  runPermanentDeletion("with recursive tc( i )\r\n"
                       "                    as ( select id from ProjectStructure where id = " +
                           std::to_string(itemId) +
                           "\r\n"
                           "                         union select id from ProjectStructure, tc\r\n"
                           "                         where ProjectStructure.parentId = tc.i )\r\n"
                           "                 delete from ProjectStructure where id in tc;",
                       "Delete Recycle Bin items error");
}

void ProjectView::emptyGarbageBinItem() {
  // Same walk, started from all stamped rows at once; an item found both by its own stamp and
  // through its folder is counted once.
  runPermanentDeletion("with recursive tc( i )\r\n"
                       "                    as ( select id from ProjectStructure where deleted is not null\r\n"
                       "                         union select id from ProjectStructure, tc\r\n"
                       "                         where ProjectStructure.parentId = tc.i )\r\n"
                       "                 delete from ProjectStructure where id in tc;",
                       "Empty Recycle Bin items error");
}

}  // namespace view
