#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "nme/Assets.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/events/MouseEvent.h"
#include "rt/Array.h"
#include "rt/StringTools.h"
#include "ui/Stage.h"
#include "ui/window/ConfirmPanel.h"
#include "view/ProjectHelper.h"
#include "view/ProjectView.h"
#include "view/ProjectViewSupport.h"
#include "view/ViewHelpers.h"

// New scripts and folders, renaming and cloning through the inline name
// box, and the file settings panel.

namespace view {

using nme::events::Event;
using nme::events::MouseEvent;
using nme::text::TextField;
using nme::text::TextFieldAutoSize;
using projectview::optText;
using projectview::refuse;
using projectview::selectRows;
using rt::StringTools;

namespace {

const char* const ILLEGAL_TITLE = "Error";
const char* const ILLEGAL_MESSAGE = "Illigal character";
const char* const EXISTS = "Already exists!";

// "a.b.c" is the name "a.b" with the extension "c"; a leading "." belongs
// to the name.
std::pair<std::string, std::optional<std::string>> splitAtLastDot(const std::string& text) {
  std::size_t first = text.find('.');
  if (first == std::string::npos || first == 0) return {text, std::nullopt};
  std::size_t last = text.rfind('.');
  return {text.substr(0, last), text.substr(last + 1)};
}

}  // namespace

void ProjectView::openNameBox(const rt::Dynamic& onOk, const rt::Dynamic& onCancel) {
  screen_->okHandler = onOk;
  screen_->cancelHandler = onCancel;
  btnOk->addEventListener(MouseEvent::CLICK, onOk);
  btnCancel->addEventListener(MouseEvent::CLICK, onCancel);
  // Typing replaces the offered name at once, as on the home screen.
  if (auto stage = screen_->stage.lock()) {
    stage->set_focus(editField);
    editField->setSelection(0, editField->get_length());
  }
}

void ProjectView::unhookNameBox() {
  btnOk->removeEventListener(MouseEvent::CLICK, screen_->okHandler);
  btnCancel->removeEventListener(MouseEvent::CLICK, screen_->cancelHandler);
  if (auto stage = screen_->stage.lock(); stage && stage->get_focus() == editField) stage->set_focus(nullptr);
}

// ---------------------------------------------------------------------------
// New scripts and folders

void ProjectView::newItemClicked(bool script) {
  for (auto* b : {&btnNewScript, &btnNewFolder, &btnDownloadFile, &btnGarbage}) (*b)->set_visible(false);
  tabCloud->set_visible(false);
  editField->set_visible(true);
  btnOk->set_visible(true);
  btnCancel->set_visible(true);
  editField->set_text(script ? "NewScript" : "NewFolder");
  editField->dispatchEvent(std::make_shared<Event>(Event::CHANGE));
  openNameBox(listener([this, script] {
                closeNewItemBox();
                newItemOk(script);
              }),
              listener([this] { closeNewItemBox(); }));
}

void ProjectView::closeNewItemBox() {
  unhookNameBox();
  btnOk->set_visible(false);
  btnCancel->set_visible(false);
  editField->set_visible(false);
  for (auto* b : {&btnNewScript, &btnNewFolder, &btnDownloadFile, &btnGarbage}) (*b)->set_visible(true);
  tabCloud->set_visible(true);
}

void ProjectView::newItemOk(bool script) {
  auto c = connection();
  std::string name = StringTools::trim(editField->get_text());
  if (!script) {
    int n = selectRows(c, 1, "SELECT id FROM ProjectStructure WHERE parentId = ? AND type=0 AND name=? AND deleted IS NULL",
                       rt::makeArray({currentFolderId, name}), nullptr);
    if (n != 0) {
      refuse("Folder", EXISTS);
      return;
    }
    createFolder(currentFolderId, name);
    drawProjectItemList(currentFolderId);
    return;
  }
  std::string extension = "lua";
  auto [base, ext] = splitAtLastDot(name);
  if (ext) {
    name = base;
    extension = *ext;
  }
  int n = selectRows(c, 1,
                     "SELECT id FROM ProjectStructure WHERE parentId = ? AND type!=0 AND name=? AND extension=? AND "
                     "deleted IS NULL",
                     rt::makeArray({currentFolderId, name, extension}), nullptr);
  if (n != 0) {
    refuse("New Script", EXISTS);
    return;
  }
  int id = createScript(currentFolderId, name, extension);
  drawProjectItemList(currentFolderId);
  if (id >= 0) showFileSettings(id);
}

int ProjectView::createScript(int parentId, const std::string& name, const std::string& extension) {
  if (!projectview::isValidItemName(name) || !projectview::isValidItemName(extension)) {
    refuse(ILLEGAL_TITLE, ILLEGAL_MESSAGE);
    return -1;
  }
  auto c = connection();
  int id = -1;
  bool ok = projectview::runWrite(c, "Create script error", [&] {
    c->request("INSERT INTO ProjectStructure (parentId, type, name, extension, content_type) VALUES (?, ?, ?, ?, ?)",
               {parentId, 1, name, extension, ProjectHelper::getScriptContentTypeByExtension(extension)});
    id = c->lastInsertId();
    // The comment's line is ended: what is typed after it starts a line of code.
    std::string content = extension == "lua" ? "-- " + name + "." + extension + "\n" : "";
    c->request("INSERT INTO ProjectStructureContent (content_id, content) VALUES (last_insert_rowid(), ?)",
               {content});
  });
  return ok ? id : -1;
}

void ProjectView::createFolder(int parentId, const std::string& name) {
  if (!projectview::isValidItemName(name)) {
    refuse(ILLEGAL_TITLE, ILLEGAL_MESSAGE);
    return;
  }
  auto c = connection();
  projectview::runWrite(c, "Create folder error", [&] {
    c->request("INSERT INTO ProjectStructure (parentId, type, name) VALUES (?, ?, ?)", {parentId, 0, name});
  });
}

// ---------------------------------------------------------------------------
// Renaming and cloning

void ProjectView::closeRenameBox() {
  unhookNameBox();
  editField->set_visible(false);
  btnOk->set_visible(false);
  btnCancel->set_visible(false);
  projectSprite->set_visible(true);
  tabCloud->set_visible(true);
  screen_->projectLabel->set_text("Project");
}

void ProjectView::renameOrCloneClicked(bool clone) {
  if (!selectedListProjectItem) return;
  screen_->projectLabel->set_text(clone ? "Clone" : "Rename");
  editField->set_visible(true);
  btnOk->set_visible(true);
  btnCancel->set_visible(true);
  projectSprite->set_visible(false);
  tabCloud->set_visible(false);
  struct Cells {
    rt::Dynamic parentId = -1;
    rt::Dynamic extension;
    rt::Dynamic type = -1;
  };
  auto cells = std::make_shared<Cells>();
  selectRows(connection(), 1,
             "SELECT id, parentId, type, name, extension FROM ProjectStructure WHERE id=" +
                 std::to_string(selectedListProjectItem->data.asInt()),
             rt::Dynamic(), [&](const rt::Dynamic& row) {
               cells->parentId = row.get("parentId");
               cells->extension = projectview::toDynamic(optText(row.get("extension")));
               cells->type = row.get("type");
               editField->set_text(optText(row.get("name")).value_or("") + (clone ? "_CLONE" : ""));
               editField->dispatchEvent(std::make_shared<Event>(Event::CHANGE));
             });
  auto ok = [this, clone, cells] {
    closeRenameBox();
    if (!selectedListProjectItem) return;
    rt::Dynamic id = selectedListProjectItem->data;
    std::string name = StringTools::trim(editField->get_text());
    std::string sql =
        "SELECT id FROM ProjectStructure WHERE parentId = ? AND name=? AND (extension=? OR extension IS NULL) AND "
        "deleted IS NULL";
    rt::Dynamic params = clone ? rt::makeArray({cells->parentId, name, cells->extension})
                               : rt::makeArray({cells->parentId, name, cells->extension, id});
    int n = selectRows(connection(), 1, clone ? sql : sql + " AND id != ?", params, nullptr);
    if (n > 0) {
      refuse(clone ? "Clone error" : "Rename error", EXISTS);
      return;
    }
    if (clone) {
      cloneProjectItem(id.asInt(), name);
    } else {
      renameProjectItem(id.asInt(), name);
      drawProjectItemList(currentFolderId);
    }
  };
  openNameBox(listener(ok), listener([this] { closeRenameBox(); }));
}

void ProjectView::renameProjectItem(int id, const std::string& name) {
  if (!projectview::isValidItemName(name)) {
    refuse(ILLEGAL_TITLE, ILLEGAL_MESSAGE);
    return;
  }
  auto c = connection();
  projectview::runWrite(c, "Rename error", [&] {
    c->request(
        "UPDATE ProjectStructure SET name=?,  modified=CURRENT_TIMESTAMP, modified_localtime=datetime('now','localtime') "
        "WHERE id=?",
        {name, id});
  });
}

void ProjectView::cloneProjectItem(int id, const std::string& name) {
  if (!projectview::isValidItemName(name)) {
    refuse(ILLEGAL_TITLE, ILLEGAL_MESSAGE);
    return;
  }
  auto c = connection();
  // The job touches no widget: its error waits for the completion step.
  auto kept = std::make_shared<std::optional<std::string>>();
  startJob(
      [c, id, name, kept] {
        db::inTransaction(
            *c,
            [&] {
              c->request(
                  "INSERT INTO ProjectStructure (parentId,type,name,extension,markers,flag,locked,content_type)\r\n"
                  "                     select parentId,type,?,extension,markers,flag,locked,content_type from "
                  "ProjectStructure where id = ?",
                  {name, id});
              c->request(
                  "INSERT INTO ProjectStructureContent (content_id,content)\r\n"
                  "                     select last_insert_rowid(), content from ProjectStructureContent where "
                  "content_id = ?",
                  {id});
            },
            [&](db::TransactionStep, const std::exception_ptr& error) { *kept = projectview::errorText(error); });
      },
      [this, kept] {
        if (*kept) refuse("Clone error", **kept, 100);
        if (screen_) drawProjectItemList(currentFolderId);
      },
      nullptr);
}

// ---------------------------------------------------------------------------
// File settings

void ProjectView::showFileSettings(int id) {
  rt::Dynamic found;
  selectRows(connection(), 1,
             "SELECT ps.id, ps.name, ps.extension, ps.flag, ps.content_type, cs.cloudKey, cs.cloudSize, "
             "cs.cloudMofidied, cs.cloudDownloadProgress FROM ProjectStructure ps LEFT OUTER JOIN CloudStructure cs "
             "ON ps.id = cs.projectId AND cs.cloudId = " +
                 std::to_string(cloudSystemId()) + " WHERE ps.Id=" + std::to_string(id),
             rt::Dynamic(), [&](const rt::Dynamic& row) { found = row; });
  if (found.isNull()) return;
  int flag = found.get("flag").asInt();
  auto content = std::make_shared<nme::display::Sprite>();
  auto ownFormat = projectview::makeFormat(env::Env::defaultSystemFontName, env::Env::defaultSystemFontSize, 0);
  auto caption = [&](const std::string& html) {
    auto t = std::make_shared<TextField>();
    t->set_autoSize(TextFieldAutoSize::LEFT);
    t->set_defaultTextFormat(ownFormat);
    t->set_selectable(false);
    t->set_wordWrap(false);
    t->mouseEnabled = false;
    t->set_htmlText(html);
    return t;
  };
  auto input = [&](const std::string& text) {
    auto t = std::make_shared<TextField>();
    t->set_autoSize(TextFieldAutoSize::LEFT);
    t->set_defaultTextFormat(screen_->editFieldFormat);
    t->set_type(nme::text::TextFieldType::INPUT);
    t->set_selectable(true);
    t->set_border(true);
    // Plain text for both values: a content type is no mark-up.
    t->set_text(text);
    return t;
  };
  auto checkBox = [&](bool on) {
    auto b = std::make_shared<ui::button::Button>();
    b->toggleMode = true;
    b->set_borderThick(1);
    b->set_width(mm(4));
    b->set_height(mm(4));
    b->set_svgToggle(nme::Assets::getText("assets/icons/checked.svg"));
    b->set_toggle(on);
    return b;
  };
  auto extCaption = caption("Extension:");
  extCaption->set_x(mm(1) - TextField::GAP);
  extCaption->set_y(mm(1));
  auto extInput = input(optText(found.get("extension")).value_or(""));
  extInput->set_x(mm(1));
  extInput->set_y(extCaption->get_y() + extCaption->get_textHeight() + mm(1));
  auto typeCaption = caption("Content Type:");
  typeCaption->set_x(mm(1) - TextField::GAP);
  typeCaption->set_y(extInput->get_y() + extInput->get_textHeight() + mm(2));
  auto typeInput = input(optText(found.get("content_type")).value_or(""));
  typeInput->set_x(mm(1));
  typeInput->set_y(typeCaption->get_y() + typeCaption->get_textHeight() + mm(1));
  auto executable = checkBox((flag & 1) != 0);
  executable->set_x(mm(1));
  executable->set_y(typeInput->get_y() + typeInput->get_height() + mm(2));
  auto executableLabel = caption(" - executable");
  executableLabel->set_x(executable->get_x() + executable->get_width());
  executableLabel->set_y(executable->get_y());
  auto noConsole = checkBox((flag & 3) == 3);
  noConsole->set_x(mm(1));
  noConsole->set_y(executable->get_y() + executable->get_height() + mm(2));
  noConsole->set_visible(executable->toggle);
  auto noConsoleLabel = caption(" - hide console");
  noConsoleLabel->set_x(noConsole->get_x() + noConsole->get_width());
  noConsoleLabel->set_y(noConsole->get_y());
  noConsoleLabel->set_visible(executable->toggle);
  for (const nme::display::DisplayObjectPtr& o :
       std::initializer_list<nme::display::DisplayObjectPtr>{extCaption, extInput, typeCaption, typeInput, executable,
                                                             executableLabel, noConsole, noConsoleLabel})
    content->addChild(o);

  // Raw pointers: the widgets live in content, which the clean-up empties.
  auto* ex = executable.get();
  auto* nc = noConsole.get();
  auto* ncLabel = noConsoleLabel.get();
  auto* exLabel = executableLabel.get();
  auto* extField = extInput.get();
  auto* typeField = typeInput.get();
  executable->addEventListener(MouseEvent::CLICK, [ex, nc, ncLabel](MouseEvent&) {
    nc->set_visible(ex->toggle);
    ncLabel->set_visible(ex->toggle);
  });
  auto onExtension = [ex, nc, ncLabel, exLabel, extField] {
    bool lua = StringTools::toLowerCase(StringTools::trim(extField->get_text())) == "lua";
    ex->set_visible(lua);
    exLabel->set_visible(lua);
    nc->set_visible(lua && ex->toggle);
    ncLabel->set_visible(lua && ex->toggle);
  };
  extInput->addEventListener(Event::CHANGE, [onExtension](Event&) { onExtension(); });
  onExtension();

  auto cell = std::make_shared<nme::display::SpritePtr>(content);
  auto cleanUp = [cell] {
    if (!*cell) return;
    while ((*cell)->get_numChildren() > 0) {
      auto child = (*cell)->removeChildAt(0);
      if (auto b = std::dynamic_pointer_cast<ui::button::Button>(child))
        b->destroy();
      else
        child->removeAllEvents();
    }
    *cell = nullptr;
  };
  auto onOk = [this, id, ex, nc, extField, typeField, cleanUp] {
    int newFlag = 0;
    if (ex->get_visible()) newFlag = ex->toggle ? 1 : 0;
    if (nc->get_visible() && nc->toggle) newFlag = 3;
    std::string extension = StringTools::toLowerCase(StringTools::trim(extField->get_text()));
    std::string contentType = StringTools::toLowerCase(StringTools::trim(typeField->get_text()));
    updateFileSettings(id, extension, contentType, newFlag);
    if (screen_) drawProjectItemList(currentFolderId);
    cleanUp();
  };
  ui::window::ConfirmPanel::show("Settings: " + StringTools::htmlEscape(optText(found.get("name")).value_or("")), content, listener(onOk),
                                 listener(cleanUp), listener([] {}), mm(80), mm(50));
}

void ProjectView::updateFileSettings(int id, const std::string& extension, const std::string& contentType,
                                     int flag) {
  auto c = connection();
  projectview::runWrite(c, "Update file settings error", [&] {
    c->request("UPDATE ProjectStructure SET extension=?, flag=?, content_type=? WHERE id=?",
               {extension, flag, contentType, id});
  });
}

}  // namespace view
