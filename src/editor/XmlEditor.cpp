/*
 * Cuts XML text into coloured runs, going from tag to tag and giving the text between tags the
 * default format. highlightProcess wraps its string and hands it to highlightText, which drives
 * the scan and passes opening tags that contain a space or line feed to dissectAttributes. All of
 * them write through one RunWriter, whose positions count characters while the scanner counts
 * bytes, so the two have to advance together. A requested stop returns false at once, without the
 * closing finish call; an error caught in highlightText also gives false, but finish still runs.
 */
#include "editor/XmlEditor.h"

#include "editor/Scan.h"
#include "env/Env.h"
#include "rt/Bind.h"

namespace editor {

namespace {

using scan::countChars;

// substr clamps to the text's length, so a tag shorter than the prefix compares unequal instead of
// failing.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The caller passes its own __LINE__, as one taken here would name this helper for both callers.
void logHighlightProcessError(const std::exception& e, int line) {
  env::Env::log(rt::Dynamic(std::string("Highlighting error: ") + e.what()),
                rt::PosInfos{"editor.XmlEditor", "highlightProcess", line, __FILE__});
}

}  // namespace

XmlEditor::XmlEditor(const std::string& fontName, const std::string& boldFontName, double fontSize, int textColor,
                     double margin, int commentColor, int stringColor, int tagColor, int attributeColor, int cdataColor)
    : Editor(fontName, boldFontName, fontSize, textColor, margin) {
  _comment_format = makeFormat(fontName, fontSize, commentColor, false);
  _cdata_format = makeFormat(fontName, fontSize, cdataColor, false);
  _attribute_format = makeFormat(fontName, fontSize, attributeColor, false);
  _string_format = makeFormat(fontName, fontSize, stringColor, false);
  _eq_format = makeFormat(fontName, fontSize, 0x0000FF, false);
  _tag_format = makeFormat(boldFontName, fontSize, tagColor, true);
}

// Called here because the formats are destroyed before the base destructor runs, too late for a
// worker that still uses them.
XmlEditor::~XmlEditor() { endWorker(); }

// p counts characters from the tag's "<", from is the byte offset of the same place in text. For
// <a b="c"> at tagStart 10, p starts at 2: the space is run 12-13, the name 13-14, "=" 14-15, the
// quoted value 15-18 and the tail ">" 18-19.
bool XmlEditor::dissectAttributes(RunWriter& w, std::string_view text, std::size_t from, std::size_t tagEnd,
                                  int tagStart, int p, int tagNumber, const StopQuery& shouldStop) {
  try {
    scan::Attribute a;
    while (scan::nextXmlAttribute(text, from, tagEnd, a)) {
      const int s = p + countChars(text, from, a.begin);
      const int matchLength = countChars(text, a.begin, a.end);
      const int nameLength = countChars(text, a.begin, a.nameEnd);
      const int valueLength = countChars(text, a.valueBegin, a.end);
      // Text the attribute pattern skipped (white space, a name without a
      // value) is coloured as an attribute.
      if (p < s) w.emit(tagStart + p, tagStart + s, _attribute_format, tagNumber);
      w.emit(tagStart + s, tagStart + s + nameLength, _attribute_format, tagNumber);
      const int e = tagStart + s + matchLength;
      // Whatever lies between name and value goes in here, so white space around the "=" shares
      // its run.
      w.emit(tagStart + s + nameLength, e - valueLength, _eq_format, tagNumber);
      w.emit(e - valueLength, e, _string_format, tagNumber);
      p = s + matchLength;
      from = a.end;
      if (shouldStop()) return false;
    }
    if (from < tagEnd) w.emit(tagStart + p, tagStart + p + countChars(text, from, tagEnd), _tag_format, tagNumber);
  } catch (const std::exception& e) {
    // An error gives up the rest of this tag's attributes but still returns true, so the caller
    // goes on with the next tag.
    logHighlightProcessError(e, __LINE__);
  }
  return true;
}

bool XmlEditor::highlightProcess(const std::string& text, int beginIndex, int screenBegin, int screenEnd,
                                 const StopQuery& shouldStop, std::function<void()> onScreenDone) {
  // The temporary ScanText lives until highlightText returns, which covers the whole scan.
  return highlightText(ScanText(text), beginIndex, screenBegin, screenEnd, shouldStop, std::move(onScreenDone));
}

bool XmlEditor::highlightText(const ScanText& source, int beginIndex, int screenBegin, int screenEnd,
                              const StopQuery& shouldStop, std::function<void()> onScreenDone) {
  RunWriter w(*this, screenBegin, screenEnd, std::move(onScreenDone));
  w.restart(beginIndex, false);
  // A reference, so assigning pos moves the writer too; w.byte has to be set by hand next to it.
  int& pos = w.pos;
  // The scan never reads before its start: the text from there on, its
  // offsets (byte among them) counted from there.
  const std::size_t base = w.byte;
  const std::string_view text = source.from(base);
  std::size_t byte = 0;
  bool result = true;
  try {
    std::size_t tb, te;
    while (scan::nextXmlTag(text, byte, tb, te)) {
      // Counts just the stretch since the last tag, not the whole text again. In "é<b>" the tag
      // starts at byte 2 but at character 1, and ends at character 4.
      const int tagStart = pos + countChars(text, byte, tb);
      const int tagEnd = tagStart + countChars(text, tb, te);
      if (pos < tagStart) w.emit(pos, tagStart, _default_format);
      // The tag's first run may be restarted at.
      pos = tagStart;
      byte = tb;
      w.byte = base + byte;
      const std::string_view tag(text.data() + tb, te - tb);
      // Whatever fits none of the three prefixes is treated as an opening tag, <?xml
      // version="1.0"?> included.
      if (startsWith(tag, "<!--")) {
        w.emit(tagStart, tagEnd, _comment_format);
      } else if (startsWith(tag, "<![CDATA[")) {
        w.emit(tagStart, tagEnd, _cdata_format);
      } else if (startsWith(tag, "</")) {
        w.emit(tagStart, tagEnd, _tag_format);
      } else {
        // A line feed counts as the space that ends the name.
        std::size_t space = tag.find_first_of(" \n");
        if (space == std::string_view::npos) {
          w.emit(tagStart, tagEnd, _tag_format);
        } else {
          const int n = countChars(text, tb, tb + space);
          // Read before the name run is emitted, so the attribute runs can carry that run's
          // number.
          const int tagNumber = w.sequence;
          w.emit(tagStart, tagStart + n, _tag_format, tagNumber);
          if (!dissectAttributes(w, text, tb + space, te, tagStart, n, tagNumber, shouldStop)) return false;
        }
      }
      pos = tagEnd;
      byte = te;
      w.byte = base + byte;
      // Tested after a complete tag, so the scan never breaks off between the runs of one tag.
      // finish still follows and the result stays true.
      if (w.synced()) break;
      if (shouldStop()) return false;
    }
  } catch (const std::exception& e) {
    logHighlightProcessError(e, __LINE__);
    result = false;
  }
  w.finish(source);
  return result;
}

// The \z alternatives let an unclosed comment or CDATA section reach the end of the text. The last
// alternative catches tags with an unpaired quote, such as <a b="x>, and ends at the first ">".
const std::string XmlEditor::TAG =
    "(<!--(?:.|\\n)*?(?:-->|\\z)|<!\\[CDATA\\[(?:.|\\n)*?(?:\\]\\]>|\\z)|"
    "<[^\\s](?:\"[^\"<]*\"|'[^'<]*'|[^>\"'])*>|<[^\\s][^>]*>)";
// \w+ takes no colon, so in xml:lang="en" the match begins at lang and "xml:" counts as skipped
// text.
const std::string XmlEditor::ATTR = "(\\w+)\\s*=\\s*(\"([^\"]*\")|'[^']*')";

QN_REGISTER_CLASS(XmlEditor, "editor.XmlEditor", Editor) {
  using T = XmlEditor;
  // The types and defaults follow the constructor's parameter order; rt::declared stands where the
  // header's default is a bare literal, at textColor and cdataColor.
  c.ctor<std::string, std::string, double, int, double, int, int, int, int, int>(
      T::DEFAULT_FONT_NAME, T::DEFAULT_FONT_NAME, T::DEFAULT_FONT_SIZE, rt::declared, T::DEFAULT_MARGIN,
      T::DEFAULT_COMMENT_COLOR, T::DEFAULT_STRING_COLOR, T::DEFAULT_KEYWORD_COLOR, T::DEFAULT_ATTRIBUTE_COLOR,
      rt::declared);
  c.staticField("TAG", &T::TAG);
  c.staticField("ATTR", &T::ATTR);
}

}  // namespace editor
