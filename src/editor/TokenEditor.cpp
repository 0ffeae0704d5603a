/*
 * Colours a text by turning the tokens of a language's scanner into runs, with the text between
 * them in the default format. A pass restarts at the run RunWriter settles on and emits runs until
 * the scanner finds nothing more, the writer reports it is synced, or a stop is asked for. Each
 * run stores whether a regular expression may start there, so that a later pass can resume from
 * it.
 */
#include "editor/TokenEditor.h"

#include "env/Env.h"

namespace editor {

TokenEditor::TokenEditor(TokenFinder next, const char* guardClass, const std::string& fontName,
                         const std::string& boldFontName, double fontSize, int textColor, double margin,
                         int commentColor, int stringColor, int keywordColor, int operatorColor)
    : Editor(fontName, boldFontName, fontSize, textColor, margin), next_(next), guardClass_(guardClass) {
  _comment_format = makeFormat(fontName, fontSize, commentColor, false);
  _string_format = makeFormat(fontName, fontSize, stringColor, false);
  _keyword_format = makeFormat(boldFontName, fontSize, keywordColor, true);
  _operator_format = makeFormat(fontName, fontSize, operatorColor, false);
}

// Ends the worker while this class's formats and overrides still exist; they are gone by the time
// the base destructor runs.
TokenEditor::~TokenEditor() { endWorker(); }

namespace {

// What a run keeps of the scan's state at its start: only the place of a
// regular expression, since a scan restarts outside template literals.
constexpr std::uint8_t REGEX_ALLOWED = 1;

}  // namespace

bool TokenEditor::highlightProcess(const std::string& text, int beginIndex, int screenBegin, int screenEnd,
                                   const StopQuery& shouldStop, std::function<void()> onScreenDone) {
  return highlightText(ScanText(text), beginIndex, screenBegin, screenEnd, shouldStop, std::move(onScreenDone));
}

bool TokenEditor::highlightText(const ScanText& source, int beginIndex, int screenBegin, int screenEnd,
                                const StopQuery& shouldStop, std::function<void()> onScreenDone) {
  RunWriter w(*this, screenBegin, screenEnd, std::move(onScreenDone));
  w.restart(beginIndex, true);
  // The scan never reads before its start: the text from there on, with
  // offsets from base.
  const std::size_t base = w.byte;
  const std::string_view text = source.from(base);
  scan::State state;
  // A pass from the first run keeps the fresh state, in which a regular expression is allowed.
  if (w.runIndex > 0) state.regexAllowed = (w.restartState & REGEX_ALLOWED) != 0;
  // Runs inside a template literal carry the number of its first run, so
  // that a later scan restarts there with no substitution open.
  int templateRun = -1;
  auto write = [&](int begin, int end, const nme::text::TextFormatPtr& format, bool regexAllowed, bool nested) {
    const int own = w.sequence;
    TextRun& run = w.emit(begin, end, format, nested ? templateRun : own);
    run.scanState = regexAllowed ? REGEX_ALLOWED : 0;
    return own;
  };
  bool result = true;
  try {
    scan::Token t;
    for (;;) {
      // next_ moves the state past the token, so what holds for the gap before it is read first.
      const bool gapRegex = state.regexAllowed, gapNested = state.nested();
      if (!next_(text, w.byte - base, t, state)) break;
      t.begin += base;
      t.end += base;
      // Runs count characters, the scanner bytes: from position 10, a gap of "é " is three bytes
      // long but start becomes 12.
      const int start = w.pos + scan::countChars(text, w.byte - base, t.begin - base);
      const int end = start + scan::countChars(text, t.begin - base, t.end - base);
      if (w.pos < start) write(w.pos, start, _default_format, gapRegex, gapNested);
      w.pos = start;
      w.byte = t.begin;
      const nme::text::TextFormatPtr* f = &_operator_format;
      switch (t.kind) {
        case scan::Kind::Keyword:
          f = &_keyword_format;
          break;
        case scan::Kind::Comment:
          f = &_comment_format;
          break;
        case scan::Kind::String:
          f = &_string_format;
          break;
        default:
          break;
      }
      const int own = write(start, end, *f, t.regexAllowedBefore, t.nestedBefore);
      // This token opened the outermost substitution; nested runs after it are written with its
      // number until the state is no longer nested.
      if (!t.nestedBefore && state.nested()) templateRun = own;
      w.pos = end;
      w.byte = t.end;
      if (w.synced()) break;
      if (shouldStop()) return false;
    }
  } catch (const std::exception& e) {
    // Without a guard class the error goes on to the caller; with one it is logged and the pass
    // still finishes, but returns false.
    if (!guardClass_) throw;
    env::Env::log(rt::Dynamic(std::string("Highlighting error: ") + e.what()),
                  rt::PosInfos{guardClass_, "highlightProcess", __LINE__, __FILE__});
    result = false;
  }
  w.finish(source);
  return result;
}

}  // namespace editor
