// The edit view's tool bars, keys, search, clipboard commands, tabs and
// pointer handling.
#include <cmath>

#include "env/Env.h"
#include "nme/display/Graphics.h"
#include "nme/display/Stage.h"
#include "theme/Theme.h"
#include "view/EditView.h"
#include "view/ViewHelpers.h"

namespace view {

namespace {

// Turns clicks, keys, focus changes and pointer moves into edits of the current editor and into
// the visibility of the screen's widgets. What shows follows from shared state: the active tab,
// the collapse flag, an open search and the editor's selection, so handlers that change one of
// these refresh the buttons afterwards. Leaving through run or back saves first and clears the
// screen after that, because the save needs the editor still in place. Handlers may be called
// while no screen is built or no editor is loaded, and then return early.
constexpr auto TEXT = nme::desktop::ClipboardFormats::TEXT_FORMAT;

}  // namespace

// The field must be a child of the current editor and carry its edit name, so focus in the search
// field does not count. A true result also implies that currentEditor() is not null, which
// pointerUp relies on.
bool EditView::editorHasFocus() const {
  auto st = stage();
  auto* ed = currentEditor();
  if (!st || !ed) return false;
  auto field = std::dynamic_pointer_cast<nme::text::TextField>(st->get_focus());
  return field && field->get_parent().get() == ed && field->get_name() == editor::Editor::EDIT_FIELD_NAME;
}

// ---------------------------------------------------------------- leaving

void EditView::runHandler() {
  if (!build_.runnable) return;
  // Holds a reference to the view until this call ends, even if a step below releases its other
  // owners.
  auto keep = shared_from_this();
  // Both run buttons share one listener; taking it off first keeps a second click from starting
  // another run.
  if (btnRun) btnRun->removeEventListener("click", build_.runListener);
  if (btnRunSmall) btnRunSmall->removeEventListener("click", build_.runListener);
  saveClick();
  // With false the files stay open, so text that could not be saved survives the run.
  clearEditMode(false);
  // The console argument is false only when both low bits of flag are set: flag 3 or 7 gives
  // false, flag 0, 1 or 2 gives true.
  runScript((flag & 3) != 3);
}

void EditView::backHandler() {
  auto keep = shared_from_this();
  if (btnProjectView) btnProjectView->removeEventListener("click", build_.backListener);
  saveClick();
  if (isChanged) {
    // Not saved (the alert says why): closing would throw the text away.
    if (btnProjectView) btnProjectView->addEventListener("click", build_.backListener);
    return;
  }
  // The screen is torn down before the callback, so none of its listeners are left when the owner
  // takes over.
  clearEditMode(true);
  if (_onBack) _onBack();
}

// ---------------------------------------------------------------- tabs

void EditView::controlTabClick() {
  // Returning when the tab is already active lets closeSearch and focusChange call this without
  // checking.
  if (!isBuilt() || activeTab == tabControl) return;
  activeTab = tabControl;
  for (auto* b : {&btnUndo, &btnRedo, &btnCopy, &btnCut, &btnPaste}) (*b)->set_visible(false);
  if (btnRun) btnRun->set_visible(true);
  if (btnQuickAccess) btnQuickAccess->set_visible(true);
  btnSave->set_visible(true);
  btnSearch->set_visible(true);
  btnProjectView->set_visible(true);
  build_.editLabel->setTextFormat(build_.titleFormat);
  build_.controlLabel->setTextFormat(build_.activeFormat);
}

void EditView::editTabClick() {
  if (!isBuilt() || activeTab == tabEdit) return;
  activeTab = tabEdit;
  if (btnRun) btnRun->set_visible(false);
  if (btnQuickAccess) btnQuickAccess->set_visible(false);
  btnSave->set_visible(false);
  btnSearch->set_visible(false);
  btnProjectView->set_visible(false);
  // Must follow the change of activeTab, since it returns at once while another tab is active.
  updateEditTabButtons();
  build_.controlLabel->setTextFormat(build_.titleFormat);
  build_.editLabel->setTextFormat(build_.activeFormat);
}

// Copy and Cut share the bar with Undo and Redo: a selection shows the first pair, a bare caret
// the second.
void EditView::updateEditTabButtons() {
  auto* ed = currentEditor();
  if (!isBuilt() || !ed || activeTab != tabEdit) return;
  bool selected = ed->get_selectionBeginIndex() != ed->get_selectionEndIndex();
  btnCopy->set_visible(selected);
  // Undoes the dimming by which copyClick marks a selection as already copied.
  if (selected) btnCopy->set_alpha(1);
  btnCut->set_visible(selected);
  btnUndo->set_visible(!selected);
  btnRedo->set_visible(!selected);
  btnUndo->set_alpha(ed->hasUndo() ? 1 : 0.5);
  btnRedo->set_alpha(ed->hasRedo() ? 1 : 0.5);
  btnPaste->set_visible(clipboard && clipboard->hasFormat(TEXT));
  if (btnPaste->get_visible()) {
    // Paste sits right of the last button of the visible pair: Cut with a selection, Redo without.
    auto& anchor = selected ? btnCut : btnRedo;
    btnPaste->set_x(anchor->get_x() + anchor->get_width() + mm(1));
  }
}

void EditView::drawTabCollapse() {
  if (!tabCollapse) return;
  double r = mm(2.5), e = mm(1);
  auto g = tabCollapse->get_graphics();
  // The sprite's size is read further down, so the old drawing must go first or the area would
  // grow with each redraw.
  g->clear();
  g->beginFill(0, 0);
  g->lineStyle(2, themeColor(theme::Theme::BUTTON_COLOR).value_or(0), 1);
  g->drawCircle(r, r + e, r);
  // c is the height of the triangle's base and a that of its tip. Since y grows downwards,
  // collapsed (3.2 and 1.2) points up and expanded (1.9 and 3.9) points down.
  double c = isTabCollapse ? mm(3.2) : mm(1.9);
  double a = isTabCollapse ? mm(1.2) : mm(3.9);
  g->moveTo(mm(1), c + e);
  g->lineTo(mm(2.5), a + e);
  g->lineTo(mm(4), c + e);
  g->lineTo(mm(1), c + e);
  g->lineStyle(std::nullopt, 0, 0);
  // Drawn without line and with a transparent fill, it shows nothing but extends the sprite beyond
  // the circle.
  g->drawRect(0, 0, tabCollapse->get_width() + mm(0.86), tabCollapse->get_height() + mm(1.5));
  g->endFill();
}

void EditView::tabCollapseClick() {
  if (!isBuilt()) return;
  isTabCollapse = !isTabCollapse;
  // While a search is open the bar stays hidden and only the search widgets move; closeSearch
  // later restores the bar or the title according to the flag.
  if (searchField->get_visible()) {
    searchLayout();
  } else {
    navBar->set_visible(!isTabCollapse);
    titleTxt->set_visible(isTabCollapse);
    if (btnRun) {
      btnRunSmall->set_visible(isTabCollapse);
      titleTxt->set_x(isTabCollapse ? btnRunSmall->get_x() + btnRunSmall->get_width() + mm(0.5) : mm(3));
    }
  }
  if (isTabCollapse) showTitle();
  relayout(false);
  drawTabCollapse();
}

// ---------------------------------------------------------------- search

void EditView::searchLayout() {
  if (isTabCollapse) {
    searchField->set_y((mm(7.5) - searchField->get_height()) * 0.5);
    btnCancel->set_y(mm(0.5));
    titleTxt->set_visible(false);
  } else {
    searchField->set_y(btnSearch->get_y() + (btnSearch->get_height() - searchField->get_height()) * 0.5);
    btnCancel->set_y(build_.tabBarHeight);
    titleTxt->set_visible(true);
    titleTxt->set_text("Search");
    titleTxt->set_x(mm(3));
  }
  // Measured from the text, not from the field, so the button follows what is typed.
  btnCancel->set_x(searchField->get_x() + searchField->get_textWidth() + mm(7));
}

void EditView::openSearch() {
  auto st = stage();
  if (!isBuilt()) return;
  navBar->set_visible(false);
  // Recorded only when none is held: a second open during a search would otherwise replace the
  // caret to return to.
  if (auto* ed = currentEditor(); ed && build_.searchCaret < 0) build_.searchCaret = ed->get_caretIndex();
  searchLayout();
  searchField->set_visible(true);
  searchField->setSelection(0, searchField->get_length());
  btnCancel->set_visible(true);
  clearSelector();
  assistantBar->set_visible(true);
  st->set_focus(searchField);
  st->requestSoftKeyboard();
}

void EditView::searchTyping() {
  if (!isBuilt()) return;
  // Automatic sizing is turned on again for each change, so a field that was cut to a fixed width
  // can shrink after text is deleted.
  searchField->set_autoSize(nme::text::TextFieldAutoSize::LEFT);
  btnCancel->set_x(searchField->get_x() + searchField->get_textWidth() + mm(7));
  double right = build_.lastStageWidth - mm(0.1);
  if (btnCancel->get_x() + btnCancel->get_width() > right) {
    // The fixed width below holds only with automatic sizing off. With the right limit at 400 and
    // a button 30 wide, the button goes to 370 and the field ends before it.
    searchField->set_autoSize(nme::text::TextFieldAutoSize::NONE);
    btnCancel->set_x(right - btnCancel->get_width());
    searchField->set_width(btnCancel->get_x() - mm(3));
  }
  if (auto* ed = currentEditor()) ed->search(searchField->get_text());
}

void EditView::searchMark(int number, int charIndex, int line) {
  auto st = stage();
  auto* ed = currentEditor();
  if (!st || !ed) return;
  auto g = st->get_graphics();
  // Number 0 starts a new set of marks and wipes the old ones, even when a negative charIndex then
  // leaves nothing to draw.
  if (number == 0) g->clear();
  if (charIndex < 0) return;
  double x = ed->get_x() + ed->get_width() + mm(1);
  double y = ed->get_y() + ed->get_height() * line / std::max(1, ed->get_numLines());
  g->lineStyle(1, 0xFF0000, 1);
  g->moveTo(x, y);
  g->lineTo(x + mm(5), y);
  g->lineStyle(std::nullopt);
}

void EditView::closeSearch() {
  auto st = stage();
  if (!isBuilt()) return;
  searchField->set_visible(false);
  btnCancel->set_visible(false);
  searchField->set_text("");
  if (auto* ed = currentEditor()) ed->search(std::string());
  st->get_graphics()->clear();
  // The typing goes on in the editor, at the caret it had before the search.
  auto* ed = currentEditor();
  if (ed && build_.searchCaret >= 0) {
    // The text may be shorter than when the search opened: a caret of 120 in a text now 100 long
    // becomes 100.
    int caret = std::min(build_.searchCaret, ed->get_length());
    // Kept and put back after the selection is set, so the view stays where the search left it.
    int scrollV = ed->get_scrollV();
    st->set_focus(ed->textField);
    ed->setSelection(caret, caret);
    ed->set_scrollV(scrollV);
  }
  build_.searchCaret = -1;
  // Has to come after the focus was given back; the result decides whether the screen returns to
  // editing or to the Control tab.
  navEdit->set_visible(editorHasFocus());
  clearSelector();
  if (!navEdit->get_visible()) {
    st->set_focus(nullptr);
    assistantBar->set_visible(false);
    controlTabClick();
  }
  if (isTabCollapse) {
    titleTxt->set_visible(true);
    showTitle();
  } else {
    titleTxt->set_visible(false);
    navBar->set_visible(true);
    updateEditTabButtons();
  }
}

// ---------------------------------------------------------------- editing

void EditView::undoClick() {
  if (auto* ed = currentEditor()) ed->undo();
}

void EditView::redoClick() {
  if (auto* ed = currentEditor()) ed->redo();
}

void EditView::copyClick() {
  auto* ed = currentEditor();
  if (!ed) return;
  int begin = ed->get_selectionBeginIndex(), end = ed->get_selectionEndIndex();
  // An alpha of 0.5 means this selection was copied already, so another click does nothing.
  if (begin == end || (btnCopy && btnCopy->get_alpha() == 0.5)) return;
  if (!clipboard) return;
  clipboard->setData(TEXT, env::Env::uSubstr(ed->get_text(), begin, end - begin));
  updateEditTabButtons();
  // Dimmed last, because updateEditTabButtons sets the alpha back to 1 for a selection.
  if (btnCopy) btnCopy->set_alpha(0.5);
}

void EditView::cutClick() {
  auto* ed = currentEditor();
  if (!ed) return;
  int begin = ed->get_selectionBeginIndex(), end = ed->get_selectionEndIndex();
  // Without a clipboard nothing is cut, as the removed text would have nowhere to go.
  if (begin == end || !clipboard) return;
  clipboard->setData(TEXT, env::Env::uSubstr(ed->get_text(), begin, end - begin));
  ed->replaceText(begin, end, "");
  updateEditTabButtons();
}

void EditView::pasteClick() {
  auto* ed = currentEditor();
  if (!ed || !clipboard) return;
  // One read: the system clipboard hands its text over anew each time.
  rt::Dynamic text = clipboard->getData(TEXT);
  if (text.isNull()) return;
  // With no selection both indexes are equal and the text is inserted at the caret.
  ed->replaceText(ed->get_selectionBeginIndex(), ed->get_selectionEndIndex(), text.toString());
}

void EditView::libListSelect(const rt::Dynamic& data) {
  if (!data.isRecord() || data.get("use").isNull()) return;
  if (!clipboard) return;
  clipboard->setData(TEXT, data.get("path").toString());
  updateEditTabButtons();
}

void EditView::insertLabel(const std::string& text) {
  auto st = stage();
  if (!st || !st->get_focus()) return;
  if (searchField && searchField->get_visible() && st->get_focus() == searchField) {
    int begin = searchField->get_selectionBeginIndex();
    searchField->replaceText(begin, searchField->get_selectionEndIndex(), text);
    // Puts the caret behind the label: inserted at 4, a label of 3 characters leaves it at 7.
    int caret = begin + env::Env::uLength(text);
    searchField->setSelection(caret, caret);
    // Called directly so that the field's layout and the matches follow the inserted text.
    searchTyping();
    return;
  }
  if (auto* ed = currentEditor()) ed->replaceText(ed->get_selectionBeginIndex(), ed->get_selectionEndIndex(), text);
}

void EditView::keyDown(nme::events::KeyboardEvent& event) {
  if (!isBuilt()) return;
  bool searchOpen = btnCancel && btnCancel->get_visible();
  if (isCommand(event)) {
    int code = event.charCode;
    // When the event carries no character, the key code of a letter stands in; lowering the case
    // then makes both forms match the same command.
    if (code == 0 && event.keyCode >= 'A' && event.keyCode <= 'Z') code = event.keyCode;
    char ch = static_cast<char>(std::tolower(code));
    switch (ch) {
      case 'f':
        openSearch();
        event.stopPropagation();
        return;
      case 'r':
        if (searchOpen) return;
        // Stopped before the handler runs, since that tears down the screen.
        event.stopPropagation();
        if (build_.runnable) runHandler();
        return;
      case 's':
        saveClick();
        event.stopPropagation();
        return;
      case 'e':
        event.stopPropagation();
        backHandler();
        return;
      case 'w':
        event.stopPropagation();
        if (btnQuickAccess && !searchOpen) quickAccessToggle();
        return;
      default:
        return;
    }
  }
  if (event.keyCode != 27) return;
  // An open search goes before the quick access list, so one press closes just one of them.
  if (searchOpen) {
    closeSearch();
    event.stopPropagation();
  } else if (quickAccessList && quickAccessList->get_visible()) {
    quickAccessToggle();
    event.stopPropagation();
  }
}

// ---------------------------------------------------------------- selection
// and pointer

void EditView::clearSelector() {
  // Collapses the selection to the caret and restores the scroll position, which setting a
  // selection may move.
  if (auto* ed = currentEditor()) {
    int scrollV = ed->get_scrollV();
    ed->setSelection(ed->get_caretIndex(), ed->get_caretIndex());
    ed->set_scrollV(scrollV);
  }
}

// Selection handles are drawn only for touch input, which the desktop
// platform does not report: here a selection needs no handles.
void EditView::drawSelector() {}

void EditView::focusChange(nme::events::FocusEvent& event) {
  if (!isBuilt()) return;
  auto related = event.relatedObject;
  if (!related) {
    assistantBar->set_visible(false);
    controlTabClick();
    navEdit->set_visible(false);
    clearSelector();
    return;
  }
  auto field = std::dynamic_pointer_cast<nme::text::TextField>(related);
  // Focus going to something that takes no typing leaves the bars as they are.
  if (!field || field->get_type() != nme::text::TextFieldType::INPUT) {
    event.stopPropagation();
    return;
  }
  assistantBar->set_visible(true);
  // Any input field brings up the assistant bar, but the Edit tab appears only for the editor's
  // own field.
  navEdit->set_visible(field->get_name() == editor::Editor::EDIT_FIELD_NAME);
  if (!navEdit->get_visible()) clearSelector();
}

void EditView::pointerDown(nme::events::MouseEvent& event) {
  auto* ed = currentEditor();
  if (event.target && ed) {
    auto field = std::dynamic_pointer_cast<nme::text::TextField>(event.target);
    if (field && field->get_parent().get() == ed && field->get_name() == editor::Editor::EDIT_FIELD_NAME) {
      clearSelector();
      updateEditTabButtons();
    } else if (event.target == scriptScrollBar) {
      build_.scrollDrag = true;
    }
  }
  // Starting point for the first step of a drag; pointerMove works with differences from it.
  build_.lastX = event.stageX;
  build_.lastY = event.stageY;
}

void EditView::pointerUp(nme::events::MouseEvent&) {
  build_.scrollDrag = false;
  if (!editorHasFocus()) return;
  drawSelector();
  updateEditTabButtons();
  selectorScrollV = currentEditor()->get_scrollV();
}

void EditView::pointerMove(nme::events::MouseEvent& event) {
  if (!event.buttonDown) return;
  auto* ed = currentEditor();
  if (build_.scrollDrag && ed && scriptScrollBar) {
    double dy = event.stageY - build_.lastY;
    double top = scriptScrollBar->get_y(), h = scriptScrollBar->get_height();
    // Keeps the handle within the editor's height. With the editor from 50 to 450, a handle 40
    // high at 400 and a move of 30, dy becomes 10 and the handle stops at 410.
    if (top + dy + h > ed->get_y() + ed->get_height())
      dy = ed->get_y() + ed->get_height() - top - h;
    else if (ed->get_y() > top + dy)
      dy = ed->get_y() - top;
    scriptScrollBar->set_y(top + dy);
    double free = ed->get_height() - h;
    int line =
        free > 0
            ? static_cast<int>(std::floor((scriptScrollBar->get_y() - ed->get_y()) * ed->get_maxScrollV() / free + 0.5))
            : 1;
    // Scroll lines count from 1, while the handle at the very top can round to 0.
    ed->postponedScrollV(line == 0 ? 1 : line);
  }
  build_.lastX = event.stageX;
  build_.lastY = event.stageY;
}

}  // namespace view
