#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "editor/EditorRequest.h"
#include "editor/EditorWorker.h"
#include "editor/ScanText.h"
#include "editor/TextBlock.h"
#include "editor/TextCommand.h"
#include "editor/TextRuns.h"
#include "nme/display/DisplayObjectContainer.h"
#include "nme/display/Sprite.h"
#include "nme/events/Event.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "nme/events/TextEvent.h"
#include "nme/geom/Rectangle.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"

namespace editor {

// The code editor: the editable text on the right, the numbers of the
// visible paragraphs (with their line markers) on the left. Formats of the
// whole text are computed as runs by highlightProcess on the editor's own
// worker thread and painted onto the field for the visible lines only.
//
// Threads: everything runs on the main thread except highlightProcess and
// searchProcess, which the worker calls. While the worker is busy it owns
// textRuns_ and savedSearchText; the main thread touches them only after
// the worker has answered every request (workerBusyCounter == 0).
//
// A pass that stops early (the main thread's once the screen is done, a
// worker pass cut short by a new edit) leaves the runs behind its stop
// describing an older text; the next pass restarts no later than that
// stop (runsValidCount_, runsValidTo_).
class Editor : public nme::display::Sprite {
  QN_OBJECT(Editor)
 public:
  static const std::string EDIT_FIELD_NAME;
  using StopQuery = std::function<bool()>;

  // The defaults of the editors' constructors.
  static constexpr const char* DEFAULT_FONT_NAME = "_sans";  // the font and the bold font
  static constexpr double DEFAULT_FONT_SIZE = 14;
  static constexpr double DEFAULT_MARGIN = 2;
  // The colours of the editors that colour what they scan.
  static constexpr int DEFAULT_COMMENT_COLOR = 0x7F7F7F;
  static constexpr int DEFAULT_STRING_COLOR = 0x008000;
  static constexpr int DEFAULT_KEYWORD_COLOR = 0x000080;  // the XML editor's tags

  explicit Editor(const std::string& fontName = DEFAULT_FONT_NAME, const std::string& boldFontName = DEFAULT_FONT_NAME,
                  double fontSize = DEFAULT_FONT_SIZE, int textColor = 0, double margin = DEFAULT_MARGIN);
  ~Editor() override;

  nme::text::TextFieldPtr textField;
  nme::text::TextFieldPtr textField2;
  std::optional<TextRuns> textRuns_;
  std::optional<std::vector<TextRun>> textScreenRuns_;
  nme::text::TextFormatPtr _default_format;
  nme::text::TextFormatPtr _search_format;
  int workerBusyCounter = 0;
  EditorWorkerPtr wCommands;
  std::optional<std::string> deletedText;
  std::optional<std::string> newText;
  int charBegin = -1;
  int charEnd = -1;
  std::vector<TextCommand> commands;
  std::vector<TextCommand> redoCommands;
  int _postponedScrollV = -1;
  std::function<void()> onDrawScroll;
  bool screenDirty = false;
  double _width = 0;
  double _height = 0;
  std::function<void(int, int, int)> searchCallback;
  SearchResultPtr searchResult;
  int searchResultIndex = 0;
  std::vector<int> lineCharMarkers;
  std::vector<int> markerResult;
  int oldScrollV = -1;
  bool scrollUpdated = false;
  bool blockScrollEvent = false;
  std::optional<std::string> savedSearchText;
  std::weak_ptr<nme::display::DisplayObjectContainer> _deact_parent;
  int _deact_parent_child_index = 0;
  std::optional<std::string> _deact_text;
  int _deact_scrollCharIndex = 0;

  // ---- the control
  std::string get_text() const;
  std::string set_text(const std::string& value);
  double get_width() override { return _width; }
  double set_width(double w) override;
  double get_height() override { return _height; }
  double set_height(double h) override;
  void postponedScrollV(int line) { _postponedScrollV = line; }
  void replaceText(int beginIndex, int endIndex, const std::string& text);
  void addCommand(const std::shared_ptr<EditorRequest>& request);
  void updateScreen(bool reapplyFormats = false);
  void onEnterFrame(nme::events::Event* event);
  void onTextKeyDown(nme::events::KeyboardEvent& event);
  void onTextScroll(nme::events::Event& event);

  // Forwarded to the text field; coordinates are the editor's own.
  int get_scrollV() { return textField->get_scrollV(); }
  int set_scrollV(int line);
  int get_maxScrollV() { return textField->get_maxScrollV(); }
  int get_bottomScrollV() { return textField->get_bottomScrollV(); }
  int get_selectionBeginIndex() const { return textField->get_selectionBeginIndex(); }
  int get_selectionEndIndex() const { return textField->get_selectionEndIndex(); }
  int get_caretIndex() const { return textField->get_caretIndex(); }
  int getLineIndexOfChar(int charIndex) { return textField->getLineIndexOfChar(charIndex); }
  void setSelection(int beginIndex, int endIndex) { textField->setSelection(beginIndex, endIndex); }
  nme::geom::RectanglePtr getCharBoundaries(int charIndex);
  int getCharIndexAtPoint(double x, double y);
  double get_lineHeight() const { return lineHeight_; }
  int get_numLines() { return textField->get_numLines(); }
  int get_length() { return textField->get_length(); }
  std::shared_ptr<nme::text::TextLineMetrics> getLineMetrics(int lineIndex);

  // ---- edit history
  void onTextInput(nme::events::TextEvent& event);
  void onTextChange(nme::events::Event& event);
  void updateText(const std::optional<std::string>& deleted, const std::optional<std::string>& inserted, int beginIndex,
                  int endIndex);
  void undo();
  void redo();
  bool hasUndo() const { return !commands.empty(); }
  bool hasRedo() const { return !redoCommands.empty(); }

  // ---- search and markers
  void search(const std::optional<std::string>& text);
  bool searchProcess(const std::string& pattern, const std::string& text, SearchResult& result,
                     const StopQuery& shouldStop);
  void switchMarker(int charIndex);
  void leftPanelClick(nme::events::MouseEvent& event);
  std::vector<int>& getCharIndexMarkers() { return lineCharMarkers; }

  // ---- highlighting and the worker
  // Rebuilds textRuns_ for the text; see the language editors. Runs on the
  // worker, or on the main thread for the visible lines after an edit.
  virtual bool highlightProcess(const std::string& processText, int beginIndex, int screenBegin, int screenEnd,
                                const StopQuery& shouldStop, std::function<void()> onScreenDone);
  // The same over a text read from the scan's start on; the main thread's
  // pass reads the field's own text so. Highlighters that read the whole
  // text get it from highlightProcess.
  virtual bool highlightText(const ScanText& text, int beginIndex, int screenBegin, int screenEnd,
                             const StopQuery& shouldStop, std::function<void()> onScreenDone) {
    return highlightProcess(text.whole(), beginIndex, screenBegin, screenEnd, shouldStop, std::move(onScreenDone));
  }
  // The format of a run of textRuns_ or textScreenRuns_.
  const nme::text::TextFormatPtr& runFormat(const TextRun& run) const { return runFormats_[run.format]; }
  // The number of the run at which a scan restarts to re-read the run i of
  // textRuns_ (TextBlock::beginBlock).
  int runBlock(int i) const { return i - (*textRuns_)[std::size_t(i)].blockBack; }
  // Calls back with the index of the run that holds the character.
  // Main thread, worker idle.
  void searchTextRun(int charIndex, const std::function<void(int)>& callback);
  // The next pass follows an edit of [beginIndex, endIndex) that put
  // insertedChars characters there and changed the text's size by
  // byteDelta: once its scan meets the old runs again behind the edit it
  // ends there, and the old runs after that point move by the edit's
  // length as they are reached (see shiftFrom_).
  void followEdit(int beginIndex, int endIndex, int insertedChars, std::ptrdiff_t byteDelta);
  // Applies the move still pending to every run, for readers of textRuns_
  // other than the editor itself. Main thread with the worker idle, or the
  // worker.
  void settleRuns();
  void processWorkerResponse(const std::optional<EditorReply>& message, bool ignoreScreen);
  void waitForWorker(bool exitWorker);
  void activate();
  void deactivate();
  virtual void dispose();

 protected:
  // A format of the highlighters: font, size, colour and weight, no underline.
  static nme::text::TextFormatPtr makeFormat(const std::string& font, double size, int color, bool bold);

  // Whether the calling thread may touch textRuns_: the worker while it is
  // busy, the main thread while it is idle.
  bool ownsRuns() const;

  // Ends the worker thread before the parts it calls are destroyed; the
  // destructor of every class that overrides highlightProcess calls it.
  void endWorker();

  struct FollowedEdit {
    int end = 0;  // where the edit ends in the new text
    int chars = 0;  // the change of the text's length
    std::ptrdiff_t bytes = 0;
  };

  // Emits the runs of one scan into textRuns_: reuses the old run objects
  // in place, collects the runs on screen and calls onScreenDone once the
  // scan has passed the visible range.
  class RunWriter {
   public:
    RunWriter(Editor& editor, int screenBegin, int screenEnd, std::function<void()> onScreenDone);
    // A scan stopped before finish leaves the runs up to its position as
    // the ones still valid.
    ~RunWriter();
    RunWriter(const RunWriter&) = delete;
    RunWriter& operator=(const RunWriter&) = delete;
    // Sets the scan position to the start of the construct that holds the
    // change (or the one before it, with stepBack), whose number it
    // continues; the change counts as no later than the end of the runs
    // still valid. The start of the text when there are none.
    void restart(int beginIndex, bool stepBack);
    // Writes a run; byte is where the scan stands, the run's first byte
    // when the run may be restarted at.
    TextRun& emit(int begin, int end, const nme::text::TextFormatPtr& format, int number);
    TextRun& emit(int begin, int end, const nme::text::TextFormatPtr& format) {
      return emit(begin, end, format, sequence);
    }
    // The rest of the text after the scan position as one default run;
    // removes the old runs the scan did not reuse; calls onScreenDone if
    // it is still due.
    void finish(const ScanText& text);
    // After the edit the pass follows: whether the run written last is one
    // the scan may restart at and matches the old run in its place moved by
    // the edit, past the edit's end. The scan's results from there on are
    // then the old ones: the highlighter stops and calls finish.
    bool synced();
    // The scan position, in characters and bytes.
    int pos = 0;
    std::size_t byte = 0;
    int runIndex = 0;
    int sequence = 0;
    int oldCount = 0;
    // The scan state of the run restarted at (0 from the start).
    std::uint8_t restartState = 0;

   private:
    bool finished_ = false;
    bool synced_ = false;
    // The runs valid before the pass, and the old values of the runs last
    // overwritten (where they stood), for synced: the scan may meet the old
    // runs again a few runs earlier or later than where it left them.
    static constexpr int SYNC_WINDOW = 8;
    struct OldRun {
      int index = -1;
      int begin = 0, end = 0;
      std::size_t byte = 0;
      TextRun run;
    };
    bool oldAt(int index, OldRun& out) const;
    int validBefore_ = 0;
    OldRun overwritten_[SYNC_WINDOW];
    // How many runs the pass added (removed when negative) before the old
    // run it met again.
    int syncDelta_ = 0;
    std::optional<FollowedEdit> edit_;
    TextRuns& runs_;
    Editor& editor_;
    int screenBegin_;
    int screenEnd_;
    std::function<void()> onScreenDone_;
  };

 private:
  // The per-frame step of onEnterFrame.
  void frameStep();
  // The view scrolled while the worker held the runs.
  bool scrolledWhileBusy_ = false;
  void startWorker();
  // The index of a format in runFormats_, added on first use. Called by
  // whoever owns the runs.
  std::uint8_t formatIndex(const nme::text::TextFormatPtr& format);
  // The first visible character and the end of the last visible line.
  int firstVisibleChar();
  int lastVisibleChar();
  void paintDirtyRuns(int fromRun);
  void drawSearchMatches();
  void drawPanel();
  void drawMarkers(nme::display::Graphics& g);
  void deliverSearchMatch();
  int searchLength() const;
  void moveMarkers(const EditorRequest& request);
  void captureEdit(const nme::events::KeyboardEvent& event);
  void postEdit(int beginIndex, int endIndex, const std::string& text);
  void dispatchChange();
  void addListeners();
  nme::display::DisplayObjectPtr selfObject();

  double lineHeight_ = 0;
  // The field's number of lines when the panel was last labelled: an edit
  // that changes it (or adds or removes a line break) labels it again.
  int labelledLines_ = -1;
  std::thread::id mainThread_;
  // textRuns_[0, runsValidCount_) describe the text up to runsValidTo_.
  int runsValidCount_ = 0;
  int runsValidTo_ = 0;
  // An edit moves every run behind it; rewriting them all would cost a
  // pass over the whole text for each key. The runs from shiftFrom_ on are
  // instead stored shiftChars_ characters and shiftBytes_ bytes before where
  // they stand (runs written there are stored the same way).
  static constexpr int NO_SHIFT = 0x7FFFFFFF;
  int shiftFrom_ = NO_SHIFT;
  int shiftChars_ = 0;
  std::ptrdiff_t shiftBytes_ = 0;
  std::optional<FollowedEdit> followed_;
  int runBegin(int i) const { return (*textRuns_)[i].beginIndex + (i >= shiftFrom_ ? shiftChars_ : 0); }
  int runEnd(int i) const { return (*textRuns_)[i].endIndex + (i >= shiftFrom_ ? shiftChars_ : 0); }
  // In 32-bit arithmetic, which the stored values wrap in.
  std::size_t runByte(int i) const {
    return std::uint32_t((*textRuns_)[i].beginByte + std::uint32_t(i >= shiftFrom_ ? shiftBytes_ : 0));
  }
  void clearShift() {
    shiftFrom_ = NO_SHIFT;
    shiftChars_ = 0;
    shiftBytes_ = 0;
  }
  // The formats the runs refer to, each once; kept for the editor's life.
  std::vector<nme::text::TextFormatPtr> runFormats_;
  // Whether a search is in force, so that an edit needs the worker's pass
  // even when the main thread's pass highlighted it all.
  bool searching_ = false;
  // The text's size in bytes at the last edit the editor was told of.
  std::size_t textBytes_ = 0;
};

using EditorPtr = std::shared_ptr<Editor>;

}  // namespace editor
