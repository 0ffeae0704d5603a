/*
 * Builds the inside of the home screen's two settings dialogs and reads the user's choices back
 * out of it. Each factory stacks labels, fields and toggles downwards in content_ with a running
 * y, and adds its toggles through addToggle, which makes them one radio group whose chosen member
 * is current_. A toggle carries its value as its name, so chosen and saveAppSettings get a number
 * by parsing that name. Call clear before the dialog goes, as the toggles' listeners point back at
 * it.
 */
#include "view/ProjectListDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>

#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "nme/Assets.h"
#include "nme/display/Sprite.h"
#include "nme/events/MouseEvent.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "rt/Error.h"
#include "rt/NumberText.h"
#include "rt/Std.h"
#include "rt/Trace.h"
#include "theme/Settings.h"
#include "theme/Theme.h"
#include "ui/button/Button.h"
#include "view/ViewHelpers.h"

namespace view {

using env::Env;
using nme::events::MouseEvent;
using nme::text::TextField;
using nme::text::TextFieldAutoSize;
using nme::text::TextFormat;
using ui::button::Button;

namespace {

// The name is the value the toggle stands for, as text: a theme index or the id of a cloud system.
// Whoever reads the choice parses it back, so it must stay a plain number.
std::shared_ptr<Button> toggleButton(const std::string& name, double x, double y, bool on) {
  auto toggle = std::make_shared<Button>();
  toggle->set_y(y);
  toggle->set_x(x);
  toggle->set_name(name);
  toggle->set_borderThick(1);
  toggle->set_width(mm(4));
  toggle->set_height(mm(4));
  toggle->toggleMode = true;
  toggle->set_svgToggle(nme::Assets::getText("assets/icons/checked.svg").value_or(""));
  toggle->set_toggle(on);
  return toggle;
}

// strtod from the start of the text; no number gives NaN.
double readNumber(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  double value = std::strtod(begin, &end);
  // strtod leaves end at begin when it finds no number. Text after a number is ignored: "12 pt"
  // gives 12, while "pt 12" and an empty field give NaN.
  return end == begin ? std::nan("") : value;
}

// Rounds to steps of 1/factor, halves upwards: 1.23456 with factor 10000 becomes floor(12346.1) /
// 10000 = 1.2346.
double roundTo(double value, double factor) { return std::floor(value * factor + 0.5) / factor; }

}  // namespace

std::shared_ptr<TextField> panelLabel(const std::shared_ptr<TextFormat>& format, const std::string& html) {
  auto field = std::make_shared<TextField>();
  field->set_defaultTextFormat(format);
  field->set_autoSize(TextFieldAutoSize::LEFT);
  field->set_selectable(false);
  field->set_wordWrap(false);
  field->mouseEnabled = false;
  field->set_htmlText(html);
  return field;
}

ProjectListDialog::ProjectListDialog() : content_(std::make_shared<nme::display::Sprite>()) {}

ProjectListDialog::~ProjectListDialog() = default;

std::unique_ptr<ProjectListDialog> ProjectListDialog::appSettings(const std::shared_ptr<TextFormat>& inputFormat) {
  std::unique_ptr<ProjectListDialog> dialog(new ProjectListDialog());
  auto& content = *dialog->content_;
  auto format = std::make_shared<TextFormat>(Env::defaultSystemFontName, Env::defaultSystemFontSize, 0);
  double y = mm(1);
  // addLabel and addInput share y by reference: each places its item at y and then moves y below
  // it, so the order of the calls is the order on the screen.
  auto addLabel = [&](const std::string& text) {
    auto l = panelLabel(format, text);
    l->set_x(mm(1) - TextField::GAP);
    l->set_y(y);
    content.addChild(l);
    y = l->get_y() + l->get_textHeight() + mm(1);
    return l;
  };
  // A value in force outside the range the label states (one read from the
  // settings file, or the first start's 3.5 mm under 10 pixels at 72 dpi)
  // is offered brought into the range, and a note beside the field says so:
  // OK then keeps a value the dialog accepts.
  auto addInput = [&](double inForce, double low, double high) {
    // NaN fits in no range, so it goes round the clamp and is shown as it stands. An editor font
    // size of 60 in force is offered as 50.
    const double value = std::isnan(inForce) ? inForce : std::clamp(inForce, low, high);
    auto f = std::make_shared<TextField>();
    f->set_autoSize(TextFieldAutoSize::LEFT);
    f->set_defaultTextFormat(inputFormat);
    f->set_type(nme::text::TextFieldType::INPUT);
    f->set_selectable(true);
    f->set_border(true);
    f->set_text(rt::NumberText::floatToString(value));
    f->set_x(mm(1));
    f->set_y(y);
    content.addChild(f);
    // NaN differs from itself, so without the second test it would get a note too.
    if (value != inForce && !std::isnan(inForce)) {
      auto note = panelLabel(format, "");
      note->set_text(rt::NumberText::floatToString(inForce) + " in use is out of range");
      note->set_x(f->get_x() + f->get_width() + mm(1));
      note->set_y(f->get_y());
      content.addChild(note);
    }
    y = f->get_y() + f->get_textHeight() + mm(1);
    return f;
  };
  addLabel("UI scale 1.3..0.75:");
  dialog->scaleField_ = addInput(Env::SCALE, theme::Settings::MIN_UI_SCALE, theme::Settings::MAX_UI_SCALE);
  addLabel("Editor font size 10..50:");
  dialog->fontSizeField_ =
      addInput(theme::Settings::EDITOR_FONT_SIZE, theme::Settings::MIN_EDITOR_FONT_SIZE, theme::Settings::MAX_EDITOR_FONT_SIZE);
  auto theme = addLabel("Theme:");
  // Takes back the 1 mm that addLabel left under the label, as each toggle row below brings a gap
  // of 2 mm of its own.
  y = theme->get_y() + theme->get_textHeight();
  const char* names[] = {"Moon", "Dark", "Light"};
  for (int i = 0; i < 3; ++i) {
    // The loop index is the theme id. With a THEME_ID outside 0..2 no toggle starts on, and saving
    // without a click then stores theme 0.
    auto toggle = toggleButton(std::to_string(i), mm(1), y + mm(2), i == theme::Theme::THEME_ID);
    dialog->addToggle(toggle);
    auto text = panelLabel(format, std::string(" - ") + names[i]);
    text->set_x(toggle->get_x() + toggle->get_width());
    text->set_y(toggle->get_y());
    content.addChild(text);
    y = y + mm(2) + toggle->get_height();
  }
  return dialog;
}

std::unique_ptr<ProjectListDialog> ProjectListDialog::cloudSystems(
    const std::shared_ptr<db::SqliteConnection>& connection, const rt::Dynamic& storedId) {
  std::unique_ptr<ProjectListDialog> dialog(new ProjectListDialog());
  auto& content = *dialog->content_;
  auto format = std::make_shared<TextFormat>(Env::defaultSystemFontName, Env::defaultSystemFontSize, 0);
  auto title = panelLabel(format, "Cloud:");
  title->set_x(mm(1) - TextField::GAP);
  title->set_y(mm(1));
  content.addChild(title);
  double y = title->get_y() + title->get_textHeight() + mm(1);
  try {
    Env::selectResultSet(
        connection, 1, "SELECT id, name FROM SupportedCloudSystem", nullptr,
        [&](const rt::Dynamic& row) {
          rt::Dynamic id = row.get("id");
          // When the stored id matches no row, no toggle starts on and chosen gives nullopt until
          // the user clicks one.
          auto toggle = toggleButton(id.toString(), mm(1), y + mm(2), id == storedId);
          dialog->addToggle(toggle);
          // The name comes from the file: plain text, never mark-up.
          auto text = panelLabel(format, "");
          text->set_text(" - " + row.get("name").toString());
          text->set_x(toggle->get_x() + toggle->get_width());
          text->set_y(toggle->get_y());
          content.addChild(text);
          y += mm(2) + toggle->get_height();
        },
        nullptr);
  } catch (const std::exception& e) {
    QN_TRACE(errorText(e));
  }
  return dialog;
}

std::optional<rt::Dynamic> ProjectListDialog::chosen() const {
  if (!current_) return std::nullopt;
  return rt::Std::parseInt(current_->get_name());
}

void ProjectListDialog::saveAppSettings() const {
  double scale = readNumber(scaleField_->get_text());
  if (std::isnan(scale) || scale < theme::Settings::MIN_UI_SCALE || scale > theme::Settings::MAX_UI_SCALE)
    throw rt::Error(std::string("UI scale incorrect!"));
  double fontSize = readNumber(fontSizeField_->get_text());
  if (std::isnan(fontSize) || fontSize < theme::Settings::MIN_EDITOR_FONT_SIZE ||
      fontSize > theme::Settings::MAX_EDITOR_FONT_SIZE)
    throw rt::Error(std::string("Editor font size incorrect!"));
  int themeId = 0;
  if (current_) {
    rt::Dynamic parsed = rt::Std::parseInt(current_->get_name());
    themeId = parsed.isInt() ? parsed.asInt() : 0;
  }
  // makeCongigXml takes no arguments and runs after the statics are set, so the new values go in
  // before the save and the old ones are kept here for the way back.
  double oldScale = Env::SCALE, oldFontSize = theme::Settings::EDITOR_FONT_SIZE;
  int oldTheme = theme::Theme::THEME_ID;
  Env::SCALE = roundTo(scale, 10000);
  theme::Settings::EDITOR_FONT_SIZE = roundTo(fontSize, 100);
  theme::Theme::THEME_ID = themeId;
  try {
    theme::Settings::saveCongigXml(theme::Settings::makeCongigXml());
  } catch (...) {
    Env::SCALE = oldScale;
    theme::Settings::EDITOR_FONT_SIZE = oldFontSize;
    theme::Theme::THEME_ID = oldTheme;
    theme::Settings::makeCongigXml();
    throw;
  }
}

// Runs after a click on a toggle. The one already on is set on again, as its click could otherwise
// leave the group with none on; another one takes the place of current_.
void ProjectListDialog::radio(const std::shared_ptr<Button>& clicked) {
  if (clicked == current_) {
    clicked->set_toggle(true);
    return;
  }
  if (current_) current_->set_toggle(false);
  current_ = clicked;
}

// The listener holds its button weakly, since a strong pointer would keep the button alive through
// its own listener, but holds the dialog as a bare this. A toggle built in the on state becomes
// the chosen one.
void ProjectListDialog::addToggle(const std::shared_ptr<Button>& toggle) {
  std::weak_ptr<Button> weak = toggle;
  toggle->addEventListener(MouseEvent::CLICK, [this, weak](MouseEvent&) {
    if (auto t = weak.lock()) radio(t);
  });
  if (toggle->toggle) current_ = toggle;
  content_->addChild(toggle);
}

// Takes the first child off until none is left, so a second call does nothing. Afterwards chosen
// gives nullopt.
void ProjectListDialog::clear() {
  while (content_ && content_->get_numChildren() > 0) {
    auto child = content_->removeChild(content_->getChildAt(0));
    if (auto button = std::dynamic_pointer_cast<Button>(child))
      button->destroy();
    else if (child)
      child->removeAllEvents();
  }
  current_ = nullptr;
}

}  // namespace view
