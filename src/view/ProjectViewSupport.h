#pragma once

// Helpers shared by the source files of the project screen.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "rt/Dynamic.h"

namespace db {
class SqliteConnection;
}
namespace nme::text {
class TextFormat;
}

namespace view::projectview {

// The text of a caught error: the thrown value as a string.
std::string errorText(const std::exception_ptr& error);

// Alerts of the screen: refusals 100 × 50 mm, errors 100 × 100 mm.
void refuse(const std::string& title, const std::string& message, double heightMm = 50);
void alertError(const std::string& title, const std::exception_ptr& error);
// OK/Cancel 100 × 50 mm; the message is shown as it stands (names and
// paths in it are never read as mark-up).
void confirm(const std::string& message, std::function<void()> onOk, std::function<void()> onCancel = nullptr,
             const std::string& title = "Confirm");

// Runs body in one transaction on the connection (db::inTransaction): a
// failing BEGIN, body or COMMIT is shown under title, changes nothing and
// leaves no transaction of this write open. True when everything was
// committed.
bool runWrite(const std::shared_ptr<db::SqliteConnection>& connection, const std::string& title,
              const std::function<void()>& body);

// Env.selectResultSet with its count and row callbacks; returns the count.
int selectRows(const std::shared_ptr<db::SqliteConnection>& connection, int pageSize, const std::string& sql,
               const rt::Dynamic& params, const std::function<void(const rt::Dynamic&)>& onRow);

// One or more Unicode letters, digits, "_", "-" or spaces.
bool isValidItemName(const std::string& value);
// A name from outside (a disk file name) that a project path can hold: not
// empty, no "/" or "\", no control characters, not "." or "..".
bool isPathSafeName(const std::string& value);

// A text column: null stays empty, anything else its text.
std::optional<std::string> optText(const rt::Dynamic& v);
rt::Dynamic toDynamic(const std::optional<std::string>& v);
// name, plus "." and the extension when there is one.
std::string displayName(const rt::Dynamic& row);

std::shared_ptr<nme::text::TextFormat> makeFormat(const std::string& font, double size, int color,
                                                  std::optional<bool> bold = std::nullopt);

}  // namespace view::projectview

#include "nme/display/Stage.h"
#include "view/ProjectView.h"

namespace view {

// The values one build of the screen shares between its handlers.
struct ProjectView::Screen {
  double tabHeight = 0;
  int listTop = 0;
  int lastStageWidth = 0;
  int lastStageHeight = 0;
  // The listeners hooked to btnOk and btnCancel while the name box is open.
  rt::Dynamic okHandler;
  rt::Dynamic cancelHandler;
  nme::display::DisplayObjectPtr pressIndicator;
  nme::text::TextFormatPtr tabFormat;
  nme::text::TextFormatPtr activeTabFormat;
  nme::text::TextFormatPtr editFieldFormat;
  nme::text::TextFormatPtr binLabelFormat;
  nme::text::TextFieldPtr projectLabel;
  nme::text::TextFieldPtr cloudLabel;
  // The screen's own stage listeners, which the teardown removes.
  rt::Dynamic onResize;
  rt::Dynamic onKeyDown;
  std::weak_ptr<nme::display::Stage> stage;
  // A redraw asked for while a job held the connection.
  bool redrawPending = false;
};

// The folder chooser of a move, alive while projFolderList is set.
struct ProjectView::MoveChooser {
  int moveTargetId = -1;
  std::string moveTargetPath = "/";
  ui::button::ButtonPtr okButton;
  nme::text::TextFieldPtr heading;
  rt::Dynamic onResize;
  std::weak_ptr<nme::display::Stage> stage;
  bool treeShown = false;  // the tree before the chooser took its place
};

}  // namespace view
