#pragma once

#include <memory>
#include <optional>
#include <string>

#include "rt/Dynamic.h"

namespace db {
class SqliteConnection;
}
namespace nme::display {
class Sprite;
}
namespace nme::text {
class TextField;
class TextFormat;
}  // namespace nme::text
namespace ui::button {
class Button;
}

namespace view {

// A one-line label of the home screen's panels, auto-sized from the left,
// that neither selects nor takes the pointer; html is its mark-up.
std::shared_ptr<nme::text::TextField> panelLabel(const std::shared_ptr<nme::text::TextFormat>& format,
                                                 const std::string& html);

// The content of one of the home screen's settings dialogs, which the
// confirm panel shows: the application settings (UI scale, editor font size,
// colour theme) or the default cloud system of a project. Its toggles are
// radio buttons: the one clicked goes on and the one that was on goes off; a
// click on the one that is on leaves it on.
class ProjectListDialog {
 public:
  // The settings in force; the typed values take inputFormat.
  static std::unique_ptr<ProjectListDialog> appSettings(const std::shared_ptr<nme::text::TextFormat>& inputFormat);
  // One toggle a cloud system of the project's database, the one of the
  // stored id on; a failed read is logged and leaves the list short.
  static std::unique_ptr<ProjectListDialog> cloudSystems(const std::shared_ptr<db::SqliteConnection>& connection,
                                                         const rt::Dynamic& storedId);
  ~ProjectListDialog();

  const std::shared_ptr<nme::display::Sprite>& content() const { return content_; }
  // The number the toggle that is on stands for; nullopt while none is on.
  std::optional<rt::Dynamic> chosen() const;
  // Takes and saves the typed UI scale and editor font size and the chosen
  // theme. Both numbers are checked before either is taken, so a refused
  // dialog changes nothing; throws with the reason, and a failed save puts
  // the old values back.
  void saveAppSettings() const;
  // Empties the content: buttons are destroyed, the rest lose their listeners.
  void clear();

 private:
  ProjectListDialog();
  void addToggle(const std::shared_ptr<ui::button::Button>& toggle);
  void radio(const std::shared_ptr<ui::button::Button>& clicked);

  std::shared_ptr<nme::display::Sprite> content_;
  std::shared_ptr<nme::text::TextField> scaleField_, fontSizeField_;
  std::shared_ptr<ui::button::Button> current_;
};

}  // namespace view
