#include "editor/Editor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "editor/Scan.h"
#include "editor/Search.h"
#include "env/Env.h"
#include "nme/app/MainLoop.h"
#include "nme/events/Event.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "nme/events/TextEvent.h"
#include "nme/text/Enums.h"
#include "rt/Array.h"
#include "rt/Assert.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Record.h"
#include "rt/StringTools.h"
#include "theme/Theme.h"

namespace editor {

using nme::events::Event;
using nme::text::TextFormat;
using nme::text::TextFormatPtr;

const std::string Editor::EDIT_FIELD_NAME = "Editor_TextField";

namespace {

// Runs an edit's pass may go on past the screen to meet the old runs.
constexpr int SYNC_BUDGET = 2000;

int uLength(const std::string& s) { return env::Env::uLength(s); }

// The panel spans whole pixels, so that the text field beside it starts on
// one: its border stays sharp and its text can be painted from the picture
// it keeps.
double panelWidthFor(double textWidth) { return std::ceil(textWidth) + 6; }

void logAddCommandError(const std::exception& e, int line) {
  env::Env::log(rt::Dynamic(std::string("Highlighting error: ") + e.what()),
                rt::PosInfos{"editor.Editor", "addCommand", line, __FILE__});
}

std::shared_ptr<EditorRequest> request(int beginIndex, int endIndex, std::optional<std::string> text) {
  auto r = std::make_shared<EditorRequest>();
  r->beginIndex = beginIndex;
  r->endIndex = endIndex;
  r->commandText = std::move(text);
  return r;
}

}  // namespace

// ------------------------------------------------------------ construction

Editor::Editor(const std::string& fontName, const std::string& boldFontName, double fontSize, int textColor,
               double margin)
    : mainThread_(std::this_thread::get_id()) {
  _default_format = std::make_shared<TextFormat>(fontName, fontSize, textColor, false);
  _default_format->leftMargin = margin;
  _default_format->rightMargin = margin;
  _default_format->underline = false;
  _search_format = std::make_shared<TextFormat>();
  _search_format->color = 0xFF0000;
  _search_format->underline = true;

  startWorker();

  auto panelFormat = std::make_shared<TextFormat>(fontName, fontSize, theme::Theme::EDITOR_LEFT_TEXT_COLOR);
  panelFormat->align = std::string(nme::text::TextFormatAlign::RIGHT);
  panelFormat->leftMargin = 2;
  panelFormat->rightMargin = 2;

  textField = std::make_shared<nme::text::TextField>();
  textField->set_name(EDIT_FIELD_NAME);
  textField->set_width(400);
  textField->set_height(300);
  textField->set_border(true);
  textField->set_borderColor(theme::Theme::EDITOR_BORDER_COLOR);
  textField->set_defaultTextFormat(_default_format);
  textField->set_selectable(true);
  textField->set_multiline(true);
  textField->set_type(nme::text::TextFieldType::INPUT);
  textField->set_wordWrap(true);
  textField->scrollToLastLine = true;
  textField->set_background(true);
  textField->set_backgroundColor(theme::Theme::EDITOR_RIGHT_BACKGROUND_COLOR);

  textField2 = std::make_shared<nme::text::TextField>();
  textField2->set_y(textField->get_y());
  textField2->set_height(textField->get_height());
  textField2->set_border(true);
  textField2->set_borderColor(theme::Theme::EDITOR_BORDER_COLOR);
  textField2->set_defaultTextFormat(panelFormat);
  textField2->set_selectable(false);
  textField2->set_multiline(true);
  textField2->set_wordWrap(false);
  textField2->set_mouseWheelEnabled(false);
  textField2->set_text("9");
  textField2->set_width(panelWidthFor(textField2->get_textWidth()));
  addChild(textField2);

  lineHeight_ = textField2->getLineMetrics(0)->height;

  textField->set_x(textField2->get_width());
  textField2->set_text("");
  _width = textField->get_width() + textField2->get_width();
  _height = textField->get_height();

  addListeners();
  addChild(textField);
}

Editor::~Editor() {
  endWorker();
  // The listeners hold this editor by address.
  if (textField) textField->removeAllEvents();
  if (textField2) textField2->removeAllEvents();
}

void Editor::addListeners() {
  textField->addEventListener(nme::events::TextEvent::TEXT_INPUT,
                              [this](nme::events::TextEvent& e) { onTextInput(e); });
  textField->addEventListener(Event::CHANGE, [this](Event& e) { onTextChange(e); });
  textField->addEventListener(nme::events::KeyboardEvent::KEY_DOWN,
                              [this](nme::events::KeyboardEvent& e) { onTextKeyDown(e); });
  textField->addEventListener(Event::SCROLL, [this](Event& e) { onTextScroll(e); });
  textField->addEventListener(Event::ENTER_FRAME, [this](Event& e) { onEnterFrame(&e); });
  // It finishes what input and the worker's replies start: an idle editor
  // needs no frames.
  nme::app::MainLoop::listenWhenActive(textField);
  textField2->addEventListener(nme::events::MouseEvent::CLICK,
                               [this](nme::events::MouseEvent& e) { leftPanelClick(e); });
}

void Editor::startWorker() {
  // The hooks reach this editor by address: the worker never outlives it
  // (endWorker, deactivate).
  EditorWorker::Hooks hooks;
  hooks.highlight = [this](const std::string& text, int begin, const StopQuery& stop) {
    return highlightProcess(text, begin, -1, -1, stop, nullptr);
  };
  hooks.search = [this](const std::string& pattern, const std::string& text, SearchResult& result,
                        const StopQuery& stop) { return searchProcess(pattern, text, result, stop); };
  hooks.passDone = [this](const std::optional<std::string>& pattern) { savedSearchText = pattern; };
  wCommands = EditorWorker::start(std::move(hooks));
  workerBusyCounter = 0;
}

void Editor::endWorker() {
  if (!wCommands) return;
  // A pass in progress ends at its next stop question.
  wCommands->post(request(EditorRequest::CANCEL, EditorRequest::CANCEL, std::nullopt));
  wCommands->stop();
  wCommands = nullptr;
}

// ------------------------------------------------------------ the control

std::string Editor::get_text() const { return _deact_text ? *_deact_text : textField->get_text(); }

std::string Editor::set_text(const std::string& value) {
  if (_deact_text) {
    // Parked: the text waits for activate, which highlights it anew.
    _deact_text = value;
    textRuns_.reset();
    clearShift();
    return value;
  }
  onEnterFrame(nullptr);
  textField->set_text(value);
  addCommand(request(0, 0, value));
  updateScreen(false);
  return textField->get_text();
}

double Editor::set_width(double w) {
  if (w == _width) return w;
  _width = w;
  int first = firstVisibleChar();
  blockScrollEvent = true;
  textField->set_width(_width - textField2->get_width());
  textField->set_scrollV(textField->getLineIndexOfChar(first) + 1);
  blockScrollEvent = false;
  screenDirty = true;
  return w;
}

double Editor::set_height(double h) {
  if (h == _height) return h;
  _height = h;
  int first = firstVisibleChar();
  blockScrollEvent = true;
  textField->set_height(_height);
  textField2->set_height(_height);
  textField->set_scrollV(textField->getLineIndexOfChar(first) + 1);
  blockScrollEvent = false;
  screenDirty = true;
  return h;
}

int Editor::set_scrollV(int line) {
  textField->set_scrollV(line);
  return line;
}

nme::geom::RectanglePtr Editor::getCharBoundaries(int charIndex) {
  auto r = textField->getCharBoundaries(charIndex);
  if (r) r->x += textField2->get_width();
  return r;
}

int Editor::getCharIndexAtPoint(double x, double y) {
  return textField->getCharIndexAtPoint(x - textField2->get_width(), y);
}

std::shared_ptr<nme::text::TextLineMetrics> Editor::getLineMetrics(int lineIndex) {
  auto m = textField->getLineMetrics(lineIndex);
  m->x += textField2->get_width();
  return m;
}

int Editor::firstVisibleChar() { return textField->getLineOffset(textField->get_scrollV() - 1); }

int Editor::lastVisibleChar() {
  // The line cut by the field's bottom edge shows as well.
  int line = std::min(textField->get_bottomScrollV(), textField->get_numLines() - 1);
  return textField->getLineOffset(line) + textField->getLineLength(line);
}

void Editor::onEnterFrame(Event* event) {
  frameStep();
  // Matches still to deliver and formats still to paint take a step a
  // frame: the frames must keep coming until they are done. A frame the
  // editor calls itself (a new text) asks for none.
  if (event && workerBusyCounter == 0 &&
      (screenDirty || _postponedScrollV != -1 || (searchCallback && searchResult && searchResult->count(0))))
    nme::app::MainLoop::wantFrame();
}

void Editor::frameStep() {
  if (workerBusyCounter >= 1) {
    if (wCommands) processWorkerResponse(wCommands->poll(), false);
    return;
  }
  bool moved = false;
  if (_postponedScrollV != -1) {
    textField->set_scrollV(_postponedScrollV);
    _postponedScrollV = -1;
    moved = true;
  } else if (onDrawScroll && textField->get_scrollV() != oldScrollV) {
    onDrawScroll();
    moved = true;
  } else if (searchCallback) {
    deliverSearchMatch();
  }
  if (moved) {
    oldScrollV = textField->get_scrollV();
    scrollUpdated = true;
  }
  // A frame that moved the view only re-labels the panel; the next one
  // paints the formats of the lines now visible.
  if (screenDirty) {
    updateScreen(!scrollUpdated);
    screenDirty = scrollUpdated;
  }
  scrollUpdated = false;
}

void Editor::onTextScroll(Event& event) {
  if (blockScrollEvent) return;
  dispatchEvent(event.clone());
  // While the worker is busy the runs are its own: the lines scrolled into
  // view are painted once it has answered.
  if (workerBusyCounter == 0) screenDirty = true;
  else scrolledWhileBusy_ = true;
}

void Editor::updateScreen(bool reapplyFormats) {
  auto& tf = *textField;
  auto& panel = *textField2;
  const int first = firstVisibleChar();
  const int paragraph = tf.getParagraphIndexOfChar(first) + 1;
  const std::string firstLabel = tf.getFirstCharInParagraph(first) == first ? std::to_string(paragraph) : " ";

  // The runs belong to the worker while it is busy: they are painted once
  // it has answered.
  const bool repaint = reapplyFormats && workerBusyCounter == 0;
  if (repaint) {
    searchTextRun(first, [this](int run) { paintDirtyRuns(run); });
    drawSearchMatches();
  }

  const int scrollBefore = tf.get_scrollV();
  double panelWidth = panel.get_width();
  for (int pass = 1;;) {
    std::string label = firstLabel;
    int current = paragraph, written = paragraph;
    const int bottom = tf.get_bottomScrollV(), lines = tf.get_numLines();
    for (int v = tf.get_scrollV(); v <= bottom; ++v) {
      if (current != written) {
        label += std::to_string(current);
        written = current;
      }
      if (rt::StringTools::endsWith(tf.getLineText(v - 1), "\n")) ++current;
      if (v < lines) label += "\n";
    }
    // Setting the panel lays it out again: a frame whose labels are those
    // shown already (a keystroke, a scroll within a paragraph) leaves it.
    if (panel.get_text() != label) panel.set_text(label);
    double width = panelWidthFor(panel.get_textWidth());
    panel.set_width(width);
    bool changed = width != panelWidth && (pass == 1 || (pass == 2 && width > panelWidth));
    if (!changed) {
      // The panel never shrinks back within one update.
      panel.set_width(panelWidth);
      break;
    }
    panelWidth = width;
    tf.set_x(panelWidth);
    tf.set_width(_width - panelWidth);
    panel.set_text("");
    blockScrollEvent = true;
    tf.set_scrollV(tf.getLineIndexOfChar(first) + 1);
    blockScrollEvent = false;
    if (++pass == 101) break;
  }

  drawPanel();
  labelledLines_ = tf.get_numLines();
  screenDirty = reapplyFormats && !repaint;
  if (tf.get_scrollV() != scrollBefore) dispatchEvent(std::make_shared<Event>(Event::SCROLL, false, false));
}

void Editor::drawPanel() {
  auto& g = *get_graphics();
  g.clear();
  g.beginFill(static_cast<std::uint32_t>(theme::Theme::EDITOR_LEFT_BACKGROUND_COLOR), 1.0);
  g.drawRect(0, 0, textField2->get_width(), textField2->get_height());
  drawMarkers(g);
  g.endFill();
}

void Editor::drawMarkers(nme::display::Graphics& g) {
  if (markerResult.empty()) return;
  g.beginFill(0x00FF00, 1.0);
  auto& panel = *textField2;
  const int lines = panel.get_numLines();
  for (int o = 0; o < lines; ++o) {
    std::string t = rt::StringTools::trim(panel.getLineText(o));
    if (t.empty()) continue;
    int n = 0;
    try {
      std::size_t used = 0;
      n = std::stoi(t, &used);
      if (used != t.size()) continue;
    } catch (const std::exception&) {
      continue;
    }
    if (std::find(markerResult.begin(), markerResult.end(), n - 1) == markerResult.end()) continue;
    auto box = panel.getCharBoundaries(panel.getLineOffset(o));
    if (!box) continue;
    g.drawRect(0, box->y - 2, panel.get_width(), box->height + 4);
  }
}

void Editor::replaceText(int beginIndex, int endIndex, const std::string& text) {
  // A parked editor's field is empty: an edit there would be recorded
  // against text it does not show. The text setter still works.
  if (_deact_text) return;
  int start = std::min(beginIndex, endIndex);
  std::optional<std::string> removed;
  if (beginIndex != endIndex) removed = textField->textRange(start, endIndex);
  textField->replaceText(start, endIndex, text);
  int n = uLength(text);
  textField->setSelection(start + n, start + n);
  updateText(removed, text, start, endIndex);
}

void Editor::onTextKeyDown(nme::events::KeyboardEvent& event) {
  if (event.commandKey && event.keyCode == 90) {
    if (event.shiftKey)
      redo();
    else
      undo();
    return;
  }
  if (event.altKey && event.charCode == 13) {
    event.stopImmediatePropagation();
    return;
  }
  captureEdit(event);
  if (event.charCode == 9 && !event.commandKey) replaceText(charBegin, charEnd, "\t");
}

void Editor::addCommand(const std::shared_ptr<EditorRequest>& r) {
  // A parked editor has no worker to serve requests; activate highlights
  // the text it brings back.
  if (!wCommands) return;
  if (r->beginIndex < 0) {
    ++workerBusyCounter;
    wCommands->post(r);
    return;
  }
  if (workerBusyCounter > 0) {
    wCommands->post(request(EditorRequest::CANCEL, EditorRequest::CANCEL, std::nullopt));
    // The replies are stale: the edit is highlighted anew below. The wait
    // blocks, and ends as well when the worker is gone.
    while (workerBusyCounter > 0) {
      auto reply = wCommands->wait();
      if (!reply) {
        workerBusyCounter = 0;
        break;
      }
      workerBusyCounter -= reply->ready;
    }
  }
  moveMarkers(*r);

  // The field's text stays as it is during the pass and is read from the
  // scan's start on: no copy of the whole is needed unless the worker takes
  // over.
  const ScanText text(*textField);
  const std::size_t bytes = textField->textBytes();
  // New text in place of all of it (set_text) is no edit to follow.
  const bool whole = r->beginIndex == 0 && r->endIndex == 0 && r->commandText && r->commandText->size() == bytes;
  if (!whole)
    followEdit(r->beginIndex, r->endIndex, uLength(r->commandText.value_or("")),
               std::ptrdiff_t(bytes) - std::ptrdiff_t(textBytes_));
  textBytes_ = bytes;
  const bool following = followed_.has_value();

  const int screenBegin = firstVisibleChar();
  const int screenEnd = lastVisibleChar();
  textScreenRuns_.emplace();
  bool screenDone = false, failed = false;
  // Past the screen the scan goes on for a while to meet the old runs; an
  // edit that changes more (an opened comment) is left to the worker.
  int beyond = 0;
  try {
    highlightText(
        text, r->beginIndex, screenBegin, screenEnd,
        [&] { return screenDone && (!following || ++beyond > SYNC_BUDGET); },
        [this, &screenDone] {
          for (const TextRun& run : *textScreenRuns_)
            textField->setTextFormat(runFormat(run), run.beginIndex, run.endIndex);
          screenDone = true;
        });
  } catch (const std::exception& e) {
    // The worker's pass still comes.
    logAddCommandError(e, __LINE__);
    failed = true;
  }
  followed_.reset();
  const bool complete = !failed && !whole && textRuns_ && runsValidCount_ == int(textRuns_->size()) &&
                        runsValidTo_ == textField->get_length();
  if (complete && !searching_) return;
  // The runs up to runsValidTo_ are those of this text: the worker goes on
  // from there.
  if (!failed) r->beginIndex = std::max(0, runsValidTo_);
  // The worker reads an edit's text from processText only: the inserted
  // text (all of it after set_text) need not stay beside it.
  r->commandText.reset();
  r->processText = textField->get_text();
  ++workerBusyCounter;
  wCommands->post(r);
}

void Editor::followEdit(int beginIndex, int endIndex, int insertedChars, std::ptrdiff_t byteDelta) {
  if (beginIndex < 0 || endIndex < beginIndex) return;
  followed_ = FollowedEdit{beginIndex + insertedChars, insertedChars - (endIndex - beginIndex), byteDelta};
}

void Editor::settleRuns() {
  QN_ASSERT(ownsRuns());
  if (textRuns_)
    for (int i = shiftFrom_, n = int(textRuns_->size()); i < n; ++i) {
      TextRun& run = (*textRuns_)[i];
      run.beginIndex += shiftChars_;
      run.endIndex += shiftChars_;
      run.beginByte = std::uint32_t(std::ptrdiff_t(run.beginByte) + shiftBytes_);
    }
  clearShift();
}

// ------------------------------------------------------------ edit history

void Editor::captureEdit(const nme::events::KeyboardEvent& event) {
  charBegin = textField->get_selectionBeginIndex();
  charEnd = textField->get_selectionEndIndex();
  if (charBegin == charEnd) {
    charBegin = textField->get_caretIndex();
    charEnd = charBegin;
    if (event.charCode == 8 && charBegin > 0) --charBegin;
    if (event.charCode == 127) charEnd = charBegin < textField->get_length() ? charBegin + 1 : charBegin;
    if (charBegin != charEnd) deletedText = textField->textRange(charBegin, charEnd);
  } else if (event.charCode == 8 || event.charCode == 13 || event.charCode > 31) {
    deletedText = textField->textRange(charBegin, charEnd);
  }
}

void Editor::onTextInput(nme::events::TextEvent& event) {
  charBegin = textField->get_selectionBeginIndex();
  charEnd = textField->get_selectionEndIndex();
  if (charBegin == charEnd)
    deletedText.reset();
  else
    deletedText = textField->textRange(charBegin, charEnd);
  newText = event.text;
}

void Editor::onTextChange(Event&) {
  updateText(deletedText, newText, charBegin, charEnd);
  newText.reset();
  deletedText.reset();
}

void Editor::postEdit(int beginIndex, int endIndex, const std::string& text) {
  addCommand(request(beginIndex, endIndex, text));
}

void Editor::updateText(const std::optional<std::string>& deleted, const std::optional<std::string>& inserted,
                        int beginIndex, int endIndex) {
  bool recorded = false;
  const bool inserts = inserted && !inserted->empty();
  if (deleted) {
    commands.push_back({TextCommandType::DELETE_TEXT, beginIndex, endIndex, *deleted});
    if (!inserts) postEdit(beginIndex, endIndex, "");
    recorded = true;
  }
  if (inserts) {
    commands.push_back({TextCommandType::NEW_TEXT, beginIndex, beginIndex + uLength(*inserted), *inserted});
    postEdit(beginIndex, deleted ? endIndex : beginIndex, *inserted);
    recorded = true;
  }
  if (!recorded) return;
  // The undone records' indexes belong to the text before this edit:
  // redoing one now would change the wrong characters.
  redoCommands.clear();
  // A keystroke within a line leaves the numbers as they are; a new or
  // removed line, or a paragraph that wraps anew, renumbers the panel.
  auto breaks = [](const std::optional<std::string>& t) { return t && t->find('\n') != std::string::npos; };
  if (breaks(deleted) || breaks(inserted)) updateScreen(false);
  dispatchChange();
}

void Editor::undo() {
  if (commands.empty() || _deact_text) return;
  TextCommand c = commands.back();
  commands.pop_back();
  if (c.type == TextCommandType::DELETE_TEXT) {
    textField->setSelection(c.beginIndex, c.beginIndex);
    textField->replaceText(c.beginIndex, c.beginIndex, c.text);
    textField->setSelection(c.endIndex, c.endIndex);
  } else {
    textField->setSelection(c.beginIndex, c.beginIndex);
    textField->replaceText(c.beginIndex, c.endIndex, "");
  }
  redoCommands.push_back(c);
  if (c.type == TextCommandType::DELETE_TEXT)
    postEdit(c.beginIndex, c.beginIndex, c.text);
  else
    postEdit(c.beginIndex, c.endIndex, "");
  dispatchChange();
}

void Editor::redo() {
  if (redoCommands.empty() || _deact_text) return;
  TextCommand c = redoCommands.back();
  redoCommands.pop_back();
  if (c.type == TextCommandType::DELETE_TEXT) {
    textField->setSelection(c.beginIndex, c.beginIndex);
    textField->replaceText(c.beginIndex, c.endIndex, "");
  } else {
    textField->setSelection(c.beginIndex, c.beginIndex);
    textField->replaceText(c.beginIndex, c.beginIndex, c.text);
    int n = uLength(c.text);
    textField->setSelection(c.beginIndex + n, c.beginIndex + n);
  }
  commands.push_back(c);
  if (c.type == TextCommandType::DELETE_TEXT)
    postEdit(c.beginIndex, c.endIndex, "");
  else
    postEdit(c.beginIndex, c.beginIndex, c.text);
  dispatchChange();
}

void Editor::dispatchChange() {
  if (textField->get_numLines() != labelledLines_) updateScreen(false);
  dispatchEvent(std::make_shared<Event>(Event::CHANGE, false, false));
}

// ------------------------------------------------------------ search and markers

void Editor::search(const std::optional<std::string>& text) {
  auto r = request(EditorRequest::SEARCH, EditorRequest::SEARCH, search::quote(text.value_or("")));
  searching_ = !r->commandText->empty();
  r->processText = textField->get_text();
  addCommand(r);
}

bool Editor::searchProcess(const std::string& pattern, const std::string& text, SearchResult& result,
                           const StopQuery& shouldStop) {
  return search::findAll(pattern, text, result, shouldStop);
}

int Editor::searchLength() const { return savedSearchText ? uLength(search::unquote(*savedSearchText)) : 0; }

void Editor::deliverSearchMatch() {
  if (!searchResult || !searchResult->count(0)) return;
  const std::vector<int>& all = searchResult->at(0);
  if (searchResultIndex >= int(all.size())) {
    searchResult->erase(0);
    return;
  }
  const int pos = all[searchResultIndex];
  const int line = textField->getLineIndexOfChar(pos);
  const int k = line + 1;
  (*searchResult)[k].push_back(pos);
  searchCallback(searchResultIndex, pos, line);
  ++searchResultIndex;
  if (!screenDirty && k >= textField->get_scrollV() && line <= textField->get_bottomScrollV())
    textField->setTextFormat(_search_format, pos, pos + searchLength());
}

void Editor::drawSearchMatches() {
  if (!searchResult || searchResult->empty()) return;
  const int length = searchLength();
  // The matches on screen show at once; those still to deliver to the host
  // go one a frame, and are marked again as they go.
  if (auto all = searchResult->find(0); all != searchResult->end()) {
    const int from = firstVisibleChar(), to = lastVisibleChar();
    for (auto it = std::lower_bound(all->second.begin(), all->second.end(), from);
         it != all->second.end() && *it <= to; ++it)
      textField->setTextFormat(_search_format, *it, *it + length);
  }
  const int bottom = textField->get_bottomScrollV() + 1;  // with the line cut by the bottom edge
  for (int k = textField->get_scrollV(); k <= bottom; ++k) {
    auto it = searchResult->find(k);
    if (it == searchResult->end()) continue;
    for (int pos : it->second) textField->setTextFormat(_search_format, pos, pos + length);
  }
}

void Editor::moveMarkers(const EditorRequest& r) {
  if (lineCharMarkers.empty()) return;
  markerResult.clear();
  const int shift = uLength(r.commandText.value_or("")) + r.beginIndex - r.endIndex;
  std::vector<int> kept;
  for (int c : lineCharMarkers) {
    if (r.beginIndex <= c && c < r.endIndex) continue;
    if (c >= r.endIndex) c += shift;
    kept.push_back(c);
    markerResult.push_back(textField->getParagraphIndexOfChar(c));
  }
  lineCharMarkers = std::move(kept);
}

void Editor::switchMarker(int charIndex) {
  // Paragraphs are known only to the field, which is empty while parked.
  if (_deact_text) return;
  const int p = textField->getFirstCharInParagraph(charIndex);
  auto at = std::find(lineCharMarkers.begin(), lineCharMarkers.end(), p);
  const int paragraph = textField->getParagraphIndexOfChar(p);
  if (at != lineCharMarkers.end()) {
    lineCharMarkers.erase(at);
    auto m = std::find(markerResult.begin(), markerResult.end(), paragraph);
    if (m != markerResult.end()) markerResult.erase(m);
  } else {
    lineCharMarkers.push_back(p);
    markerResult.push_back(paragraph);
  }
}

void Editor::leftPanelClick(nme::events::MouseEvent& event) {
  const int panelLine = textField2->getLineIndexAtPoint(event.localX, event.localY);
  // Below the panel's last line there is no paragraph to mark.
  if (panelLine < 0) return;
  const int line = panelLine + textField->get_scrollV() - 1;
  if (line >= textField->get_numLines()) return;
  switchMarker(textField->getFirstCharInParagraph(textField->getLineOffset(line)));
  updateScreen(false);
  dispatchChange();
}

// ------------------------------------------------------------ highlighting and the worker

bool Editor::highlightProcess(const std::string& processText, int, int, int, const StopQuery&, std::function<void()>) {
  QN_ASSERT(ownsRuns());
  textRuns_.emplace();
  clearShift();
  TextRun& run = textRuns_->emplace_back();
  run.endIndex = uLength(processText);
  run.format = formatIndex(_default_format);
  run.dirty = true;
  runsValidCount_ = 1;
  runsValidTo_ = textRuns_->back().endIndex;
  return true;
}

std::uint8_t Editor::formatIndex(const TextFormatPtr& format) {
  QN_ASSERT(ownsRuns());
  for (std::size_t i = 0; i < runFormats_.size(); ++i)
    if (runFormats_[i] == format) return std::uint8_t(i);
  // A highlighter writes the few formats it made; more than an index holds
  // is a fault of the highlighter.
  if (runFormats_.size() > 0xFF) throw std::length_error("too many highlight formats");
  runFormats_.push_back(format);
  return std::uint8_t(runFormats_.size() - 1);
}

bool Editor::ownsRuns() const { return std::this_thread::get_id() != mainThread_ || workerBusyCounter == 0; }

void Editor::searchTextRun(int c, const std::function<void(int)>& callback) {
  QN_ASSERT(ownsRuns());
  if (!textRuns_ || textRuns_->empty()) return;
  const auto& runs = *textRuns_;
  const int n = int(runs.size());
  auto half = [](double x) { return int(std::floor(x * 0.5 + 0.5)); };
  int i = half(n) - 1, hi = n - 1;
  while (i < n) {
    if (1 <= i && i < hi && c < runBegin(i)) {
      hi = i;
      i = half(i + 1) - 1;
    } else if (c < runEnd(i)) {
      callback(i);
      return;
    } else {
      i += std::max(1, half(hi - i) - 1);
    }
    if (i < 0) return;
  }
}

void Editor::paintDirtyRuns(int fromRun) {
  QN_ASSERT(ownsRuns());
  const int last = lastVisibleChar();
  for (std::size_t i = fromRun; i < textRuns_->size(); ++i) {
    TextRun& run = (*textRuns_)[i];
    const int begin = runBegin(int(i));
    if (last < begin) break;
    if (!run.dirty) continue;
    textField->setTextFormat(runFormat(run), begin, runEnd(int(i)));
    run.dirty = false;
  }
}

void Editor::processWorkerResponse(const std::optional<EditorReply>& message, bool ignoreScreen) {
  if (!message) return;
  workerBusyCounter -= message->ready;
  searchResultIndex = 0;
  if (workerBusyCounter != 0) {
    searchResult = nullptr;
    return;
  }
  if (ignoreScreen) return;
  const bool clearFirst = searchResult && (!message->search || !message->search->count(0));
  searchResult = message->search;
  if (clearFirst) {
    if (searchCallback) searchCallback(searchResultIndex, -1, -1);
    if (textRuns_)
      for (TextRun& run : *textRuns_) run.dirty = true;
  }
  updateScreen(clearFirst || searchResult != nullptr);
  // The view moved while the worker had the runs (a paste scrolled to its
  // end): the next frame paints the lines it shows now.
  if (std::exchange(scrolledWhileBusy_, false)) screenDirty = true;
}

void Editor::waitForWorker(bool exitWorker) {
  if (!wCommands) return;
  while (workerBusyCounter > 0) {
    auto reply = wCommands->wait();
    if (!reply) {
      workerBusyCounter = 0;
      break;
    }
    processWorkerResponse(reply, exitWorker);
  }
  if (exitWorker) {
    // The worker is idle: it takes the exit at once.
    wCommands->stop();
    wCommands = nullptr;
  }
}

nme::display::DisplayObjectPtr Editor::selfObject() {
  return std::static_pointer_cast<nme::display::DisplayObject>(shared_from_this());
}

void Editor::deactivate() {
  if (_deact_text) return;
  auto parent = get_parent();
  _deact_parent = parent;
  _deact_scrollCharIndex = firstVisibleChar();
  if (parent) {
    _deact_parent_child_index = parent->getChildIndex(selfObject());
    parent->removeChild(selfObject());
  }
  waitForWorker(true);
  _deact_text = textField->get_text();
  textField->removeAllEvents();
  textField2->removeAllEvents();
  textField->set_text("");
  textField2->set_text("");
  textScreenRuns_.reset();
}

void Editor::activate() {
  if (!_deact_text) return;
  textField->set_text(*_deact_text);
  _deact_text.reset();
  addListeners();
  if (auto parent = _deact_parent.lock()) parent->addChildAt(selfObject(), _deact_parent_child_index);
  startWorker();
  textField->set_scrollV(textField->getLineIndexOfChar(_deact_scrollCharIndex) + 1);
  if (textRuns_ && runsValidCount_ == int(textRuns_->size())) {
    for (TextRun& run : *textRuns_) run.dirty = true;
    updateScreen(true);
  } else {
    // Text set while parked has no runs yet; a pass cut short when the
    // editor was parked goes on from where it stopped.
    const int from = textRuns_ ? std::min(runsValidTo_, firstVisibleChar()) : 0;
    if (textRuns_)
      for (TextRun& run : *textRuns_) run.dirty = true;
    addCommand(request(from, from, ""));
    updateScreen(false);
  }
}

void Editor::dispose() {
  deactivate();
  commands.clear();
  redoCommands.clear();
  if (contains(textField)) removeChild(textField);
  if (contains(textField2)) removeChild(textField2);
  textField->set_text("");
  textRuns_.reset();
  clearShift();
  _deact_parent.reset();
  _deact_text.reset();
  searchResult = nullptr;
  lineCharMarkers.clear();
  markerResult.clear();
  removeAllEvents();
}

// ------------------------------------------------------------ runs

Editor::RunWriter::RunWriter(Editor& editor, int screenBegin, int screenEnd, std::function<void()> onScreenDone)
    : runs_(editor.textRuns_ ? *editor.textRuns_ : editor.textRuns_.emplace()),
      editor_(editor),
      screenBegin_(screenBegin),
      screenEnd_(screenEnd),
      onScreenDone_(std::move(onScreenDone)) {
  QN_ASSERT(editor.ownsRuns());
  oldCount = int(runs_.size());
  if (editor.shiftFrom_ >= oldCount) editor.clearShift();
  editor.runsValidCount_ = std::min(editor.runsValidCount_, oldCount);
  validBefore_ = editor.runsValidCount_;
  edit_ = editor.followed_;
  editor.followed_.reset();
}

Editor::RunWriter::~RunWriter() {
  if (finished_) return;
  editor_.runsValidCount_ = runIndex;
  editor_.runsValidTo_ = runIndex > 0 ? editor_.runEnd(runIndex - 1) : 0;
}

TextRun& Editor::RunWriter::emit(int begin, int end, const TextFormatPtr& format, int number) {
  // Runs keep their first byte in 32 bits.
  if (byte > 0xFFFFFFFFu) throw std::length_error("text too long to highlight");
  const std::uint8_t formatIndex = editor_.formatIndex(format);
  TextRun* run;
  if (runIndex < oldCount) {
    run = &runs_[runIndex];
    if (edit_ && runIndex < validBefore_) {
      OldRun& old = overwritten_[runIndex % SYNC_WINDOW];
      old.index = runIndex;
      old.begin = editor_.runBegin(runIndex);
      old.end = editor_.runEnd(runIndex);
      old.byte = editor_.runByte(runIndex);
      old.run = *run;
    }
  } else {
    run = &runs_.emplace_back();
    oldCount = int(runs_.size());
  }
  run->format = formatIndex;
  // Stored less the move pending where it stands.
  const bool moved = runIndex >= editor_.shiftFrom_;
  run->beginIndex = begin - (moved ? editor_.shiftChars_ : 0);
  run->endIndex = end - (moved ? editor_.shiftChars_ : 0);
  run->beginByte = std::uint32_t(std::ptrdiff_t(byte) - (moved ? editor_.shiftBytes_ : 0));
  run->blockBack = runIndex - number;
  ++runIndex;
  run->scanState = 0;
  ++sequence;
  run->dirty = true;
  if (onScreenDone_) {
    if (screenBegin_ < end && begin < screenEnd_) {
      if (editor_.textScreenRuns_) {
        TextRun& shown = editor_.textScreenRuns_->emplace_back(*run);
        shown.beginIndex = begin;
        shown.endIndex = end;
        shown.beginByte = std::uint32_t(byte);
      }
    } else if (begin >= screenEnd_) {
      auto done = std::move(onScreenDone_);
      onScreenDone_ = nullptr;
      done();
    }
  }
  return *run;
}

void Editor::RunWriter::restart(int beginIndex, bool stepBack) {
  const int valid = std::min(editor_.runsValidCount_, oldCount);
  if (beginIndex < 0 || valid == 0) return;
  // The run that holds the change, or the last one still valid.
  const int at = std::min(beginIndex, editor_.runsValidTo_ - 1);
  // The first run that ends after it.
  int lo = 0, hi = valid;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (at < editor_.runEnd(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  if (lo == valid) --lo;
  int j = lo - runs_[lo].blockBack;
  if (stepBack && j > 0) j = j - 1 - runs_[j - 1].blockBack;
  if (j < 0 || j >= valid) return;
  QN_ASSERT(runs_[j].blockBack == 0);
  runIndex = sequence = j;
  pos = editor_.runBegin(j);
  byte = editor_.runByte(j);
  restartState = runs_[j].scanState;
}

bool Editor::RunWriter::oldAt(int index, OldRun& out) const {
  if (index < 0 || index >= validBefore_) return false;
  if (index < runIndex) {
    // Overwritten by this pass, if it was one of the last.
    const OldRun& old = overwritten_[index % SYNC_WINDOW];
    if (old.index != index) return false;
    out = old;
    return true;
  }
  if (index >= oldCount) return false;
  out.index = index;
  out.begin = editor_.runBegin(index);
  out.end = editor_.runEnd(index);
  out.byte = editor_.runByte(index);
  out.run = runs_[std::size_t(index)];
  return true;
}

bool Editor::RunWriter::synced() {
  if (!edit_ || runIndex == 0) return false;
  const int k = runIndex - 1;
  const TextRun& run = runs_[k];
  const int begin = editor_.runBegin(k);
  if (run.blockBack != 0 || begin < edit_->end) return false;
  const int end = editor_.runEnd(k);
  const auto runByte = std::ptrdiff_t(editor_.runByte(k));
  // The old run in this place, then those a few places before and after:
  // an edit that joins or splits tokens changes the number of runs.
  for (int t = 0; t < 2 * SYNC_WINDOW - 1; ++t) {
    const int d = (t + 1) / 2 * (t % 2 == 1 ? 1 : -1);
    OldRun old;
    if (!oldAt(k - d, old)) continue;
    // The old runs between that one and this place come back behind it.
    bool kept = true;
    for (int i = k - d + 1; i <= k; ++i) kept = kept && overwritten_[i % SYNC_WINDOW].index == i;
    if (!kept) continue;
    if (old.run.blockBack == 0 && begin == old.begin + edit_->chars && end == old.end + edit_->chars &&
        runByte == std::ptrdiff_t(old.byte) + edit_->bytes && run.scanState == old.run.scanState &&
        run.format == old.run.format) {
      synced_ = true;
      syncDelta_ = d;
      return true;
    }
  }
  return false;
}

void Editor::RunWriter::finish(const ScanText& text) {
  if (synced_) {
    // The old runs behind the one met again are right once moved by the
    // edit: the move joins the one pending (the runs up to where that one
    // begins take the difference now), and they take their places behind
    // the last run written.
    // The move pending from elsewhere is applied to the runs between there
    // and here: typing in one place costs nothing, a jump its distance.
    Editor& e = editor_;
    const int d = syncDelta_;
    const int tail = runIndex;  // where the old runs behind continue
    const int from = d > 0 ? tail : tail - d;  // where they stand now
    if (e.shiftFrom_ >= oldCount) {
      e.clearShift();
      e.shiftFrom_ = from;
    }
    const int sign = from >= e.shiftFrom_ ? 1 : -1;
    for (int i = std::min(from, e.shiftFrom_), to = std::max(from, e.shiftFrom_); i < to; ++i) {
      runs_[i].beginIndex += sign * e.shiftChars_;
      runs_[i].endIndex += sign * e.shiftChars_;
      runs_[i].beginByte = std::uint32_t(std::ptrdiff_t(runs_[i].beginByte) + sign * e.shiftBytes_);
    }
    if (d < 0) {
      // Old runs the edit joined.
      runs_.erase(std::size_t(tail), std::size_t(from));
    } else if (d > 0) {
      // The old runs after the one met again, which this pass overwrote,
      // stored as the runs behind the move are.
      std::vector<TextRun> back;
      for (int i = tail - d; i < tail; ++i) {
        const OldRun& old = overwritten_[i % SYNC_WINDOW];
        QN_ASSERT(old.index == i);
        TextRun r = old.run;
        r.beginIndex = old.begin - e.shiftChars_;
        r.endIndex = old.end - e.shiftChars_;
        r.beginByte = std::uint32_t(std::ptrdiff_t(old.byte) - e.shiftBytes_);
        back.push_back(r);
      }
      runs_.insert(std::size_t(tail), back);
    }
    oldCount = int(runs_.size());
    e.shiftFrom_ = tail;
    e.shiftChars_ += edit_->chars;
    e.shiftBytes_ += edit_->bytes;
    if (e.shiftFrom_ >= oldCount) e.clearShift();
    finished_ = true;
    validBefore_ += d;
    editor_.runsValidCount_ = validBefore_;
    editor_.runsValidTo_ = validBefore_ > 0 ? editor_.runEnd(validBefore_ - 1) : 0;
    if (onScreenDone_ && editor_.textScreenRuns_ && !editor_.textScreenRuns_->empty()) {
      auto done = std::move(onScreenDone_);
      onScreenDone_ = nullptr;
      done();
    }
    return;
  }
  if (byte < text.size()) {
    const std::string_view rest = text.from(byte);
    emit(pos, pos + scan::countChars(rest, 0, rest.size()), editor_._default_format);
  }
  if (runIndex < oldCount) runs_.truncate(std::size_t(runIndex));
  if (editor_.shiftFrom_ >= int(runs_.size())) editor_.clearShift();
  finished_ = true;
  editor_.runsValidCount_ = int(runs_.size());
  editor_.runsValidTo_ = runs_.empty() ? 0 : editor_.runEnd(int(runs_.size()) - 1);
  if (onScreenDone_ && editor_.textScreenRuns_ && !editor_.textScreenRuns_->empty()) {
    auto done = std::move(onScreenDone_);
    onScreenDone_ = nullptr;
    done();
  }
}

TextFormatPtr Editor::makeFormat(const std::string& font, double size, int color, bool bold) {
  auto f = std::make_shared<TextFormat>(font, size, color, bold);
  f->underline = false;
  return f;
}

QN_REGISTER_CLASS(Editor, "editor.Editor", nme::display::Sprite) {
  using T = Editor;
  c.ctor<std::string, std::string, double, int, double>(T::DEFAULT_FONT_NAME, T::DEFAULT_FONT_NAME,
                                                        T::DEFAULT_FONT_SIZE, rt::declared, rt::declared);
  c.prop("text", &T::get_text, &T::set_text);
  c.prop("scrollV", &T::get_scrollV, &T::set_scrollV);
  c.prop("maxScrollV", &T::get_maxScrollV);
  c.prop("bottomScrollV", &T::get_bottomScrollV);
  c.prop("selectionBeginIndex", &T::get_selectionBeginIndex);
  c.prop("selectionEndIndex", &T::get_selectionEndIndex);
  c.prop("caretIndex", &T::get_caretIndex);
  c.prop("lineHeight", &T::get_lineHeight);
  c.prop("numLines", &T::get_numLines);
  c.prop("length", &T::get_length);
  c.field("textField", &T::textField);
  c.field("textField2", &T::textField2);
  c.field("workerBusyCounter", &T::workerBusyCounter);
  c.method("postponedScrollV", &T::postponedScrollV);
  c.method("replaceText", &T::replaceText);
  c.method("undo", &T::undo);
  c.method("redo", &T::redo);
  c.method("hasUndo", &T::hasUndo);
  c.method("hasRedo", &T::hasRedo);
  c.method("search", &T::search);
  c.method("switchMarker", &T::switchMarker);
  c.method("getLineIndexOfChar", &T::getLineIndexOfChar);
  c.method("setSelection", &T::setSelection);
  c.method("getCharBoundaries", &T::getCharBoundaries);
  c.method("getCharIndexAtPoint", &T::getCharIndexAtPoint);
  c.method("getLineMetrics", &T::getLineMetrics);
  c.method("updateScreen", &T::updateScreen);
  c.method("activate", &T::activate);
  c.method("deactivate", &T::deactivate);
  c.method("dispose", &T::dispose);
  c.methodFn("getCharIndexMarkers", 0, [](rt::Object* o, rt::DynamicArgs) {
    return rt::Conv<std::vector<int>>::to(static_cast<T*>(o)->getCharIndexMarkers());
  });
  c.method("highlightProcess", &Editor::highlightProcess);
  c.method("searchTextRun", &Editor::searchTextRun);
  c.method("updateText", &Editor::updateText);
  c.method("waitForWorker", &Editor::waitForWorker);
  c.prop("blockScrollEvent", [](const Editor* o) -> const auto& { return o->blockScrollEvent; });
  c.prop("charBegin", [](const Editor* o) -> const auto& { return o->charBegin; });
  c.prop("charEnd", [](const Editor* o) -> const auto& { return o->charEnd; });
  c.prop("deletedText", [](const Editor* o) -> const auto& { return o->deletedText; });
  c.prop("lineCharMarkers", [](const Editor* o) -> const auto& { return o->lineCharMarkers; });
  c.prop("markerResult", [](const Editor* o) -> const auto& { return o->markerResult; });
  c.prop("newText", [](const Editor* o) -> const auto& { return o->newText; });
  c.prop("oldScrollV", [](const Editor* o) -> const auto& { return o->oldScrollV; });
  c.prop("savedSearchText", [](const Editor* o) -> const auto& { return o->savedSearchText; });
  c.prop("screenDirty", [](const Editor* o) -> const auto& { return o->screenDirty; });
  c.prop("scrollUpdated", [](const Editor* o) -> const auto& { return o->scrollUpdated; });
  c.prop("searchResultIndex", [](const Editor* o) -> const auto& { return o->searchResultIndex; });
  // The text field's handlers, reached by name as the field calls them.
  rt::bindMethod(c, "onTextChange", &Editor::onTextChange);
  rt::bindMethod(c, "onTextInput", &Editor::onTextInput);
  rt::bindMethod(c, "onTextKeyDown", &Editor::onTextKeyDown);
  rt::bindMethod(c, "onTextScroll", &Editor::onTextScroll);
  rt::bindMethod(c, "leftPanelClick", &Editor::leftPanelClick);
  // The undo and redo lists, read-only, as records {type, beginIndex, endIndex, text}.
  auto commandList = [](const std::vector<TextCommand>& list) {
    auto out = std::make_shared<rt::Array>();
    for (const TextCommand& command : list) {
      auto r = std::make_shared<rt::Record>();
      r->set("type", rt::Dynamic(static_cast<int>(command.type)));
      r->set("beginIndex", rt::Dynamic(command.beginIndex));
      r->set("endIndex", rt::Dynamic(command.endIndex));
      r->set("text", rt::Dynamic(command.text));
      out->items.push_back(rt::Dynamic::fromObject(r));
    }
    return rt::Dynamic::fromObject(out);
  };
  c.propFn("commands", [commandList](rt::Object* o) { return commandList(static_cast<Editor*>(o)->commands); });
  c.propFn("redoCommands", [commandList](rt::Object* o) { return commandList(static_cast<Editor*>(o)->redoCommands); });
  // The last search's matches: key 0 all of them, key line + 1 those delivered on that line.
  c.propFn("searchResult", [](rt::Object* o) -> rt::Dynamic {
    const SearchResultPtr& result = static_cast<Editor*>(o)->searchResult;
    if (!result) return rt::Dynamic();
    auto out = std::make_shared<rt::Record>();
    for (const auto& [key, indexes] : *result) out->set(std::to_string(key), rt::Conv<std::vector<int>>::to(indexes));
    return rt::Dynamic::fromObject(out);
  });
  // A search of a text, run here: the indexes of the matches, in text order.
  rt::bindMethod(c, "searchProcess", [](Editor* e, const std::string& pattern, const std::string& text) {
    SearchResult result;
    e->searchProcess(pattern, text, result, [] { return false; });
    auto all = result.find(0);
    return all == result.end() ? std::vector<int>() : all->second;
  });
  c.method("onEnterFrame", &Editor::onEnterFrame);
}

}  // namespace editor
