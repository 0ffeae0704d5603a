/*
 * Turns mark-up into spans of text with the attributes in force, and a document back into mark-up.
 * While reading, plain characters and decoded entities gather in a buffer; a recognised tag first
 * emits that buffer under the tags open so far, then changes the stack of open tags. Each stack
 * entry caches the sum of the patches up to it, so new text takes its format from the top entry
 * alone. A paragraph's end is only noted, and becomes a line break once more content follows.
 * Writing walks each paragraph's runs, turning their character positions into byte ranges.
 */
#include "nme/backend/text/Html.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "nme/backend/text/TextDocument.h"
#include "rt/StringTools.h"
#include "rt/Utf8.h"

namespace nme::backend::text {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Decodes an entity starting at s[i] == '&'; false when it is none.
bool decodeEntity(std::string_view s, std::size_t& i, std::string& out) {
  // A semicolon more than 12 bytes on ends no entity, so a lone "&" in running text stays text.
  // `i` and `out` are left as they were on a false return, which lets the caller copy the "&"
  // itself.
  std::size_t semi = s.find(';', i + 1);
  if (semi == std::string_view::npos || semi - i > 12) return false;
  std::string_view name = s.substr(i + 1, semi - i - 1);
  if (name.empty()) return false;
  if (name[0] == '#') {
    bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    std::string digits(name.substr(hex ? 2 : 1));
    if (digits.empty()) return false;
    char* endp = nullptr;
    long v = std::strtol(digits.c_str(), &endp, hex ? 16 : 10);
    // All digits must parse; zero, surrogates and values past 0x10FFFF are refused. "&#x41;" has
    // the digits "41" in base 16 and appends "A".
    if (*endp != '\0' || v <= 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    rt::Utf8::appendCodePoint(out, v);
  } else {
    static const struct {
      const char* name;
      const char* text;
    } named[] = {{"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
    // Names match in either case, so "&LT;" decodes like "&lt;".
    std::string n = rt::StringTools::toLowerCase(name);
    const char* text = nullptr;
    for (auto& e : named)
      if (n == e.name) text = e.text;
    if (!text) return false;
    out += text;
  }
  i = semi + 1;
  return true;
}

// The output is not decoded a second time: "&amp;lt;" becomes "&lt;" and stays so.
std::string decodeEntities(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '&' && decodeEntity(s, i, out)) continue;
    out += s[i++];
  }
  return out;
}

struct Tag {
  std::string name;  // lower case, without "/"
  bool closing = false;
  std::vector<std::pair<std::string, std::string>> attributes;  // lower-case names
  // The first of duplicate attributes wins. A missing one reads as empty; has() tells the two
  // apart.
  std::string attribute(const char* n) const {
    for (auto& [k, v] : attributes)
      if (k == n) return v;
    return {};
  }
  bool has(const char* n) const {
    for (auto& a : attributes)
      if (a.first == n) return true;
    return false;
  }
};

// Parses the tag at s[i] == '<'; false when the text there is no tag.
bool parseTag(std::string_view s, std::size_t& i, Tag& tag) {
  // `i` moves only on success, but `tag` may be partly filled on failure, so each attempt needs a
  // fresh one.
  std::size_t j = i + 1;
  if (j < s.size() && s[j] == '/') {
    tag.closing = true;
    ++j;
  }
  std::size_t nameStart = j;
  while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' || s[j] == '-')) ++j;
  // The name must follow the "<" directly, which keeps "a < b" as text.
  if (j == nameStart) return false;
  tag.name = rt::StringTools::toLowerCase(s.substr(nameStart, j - nameStart));
  while (true) {
    while (j < s.size() && isSpace(s[j])) ++j;
    if (j >= s.size()) return false;
    if (s[j] == '>') break;
    // A slash between attributes is skipped, so "<br/>" reads as an opening "<br>".
    if (s[j] == '/') {
      ++j;
      continue;
    }
    std::size_t ks = j;
    while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '-' || s[j] == '_' || s[j] == ':'))
      ++j;
    // Without this return a character that starts no attribute name would never be passed and the
    // loop would not end.
    if (j == ks) return false;
    std::string key = rt::StringTools::toLowerCase(s.substr(ks, j - ks));
    while (j < s.size() && isSpace(s[j])) ++j;
    std::string value;
    if (j < s.size() && s[j] == '=') {
      ++j;
      while (j < s.size() && isSpace(s[j])) ++j;
      if (j >= s.size()) return false;
      if (s[j] == '"' || s[j] == '\'') {
        char q = s[j];
        // The search goes to the matching quote, so a ">" inside a quoted value does not end the
        // tag.
        std::size_t close = s.find(q, j + 1);
        if (close == std::string_view::npos) return false;
        value = decodeEntities(s.substr(j + 1, close - j - 1));
        j = close + 1;
      } else {
        std::size_t vs = j;
        while (j < s.size() && !isSpace(s[j]) && s[j] != '>') ++j;
        value = decodeEntities(s.substr(vs, j - vs));
      }
    }
    tag.attributes.emplace_back(std::move(key), std::move(value));
  }
  i = j + 1;
  return true;
}

std::optional<int> parseColor(const std::string& v) {
  std::string_view s(v);
  // Takes "#FF8000", "0xFF8000" and "FF8000" alike. Up to 8 digits are accepted but only the low
  // 24 bits kept: "#10FF0000" gives 0xFF0000.
  if (!s.empty() && s[0] == '#') s.remove_prefix(1);
  else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  if (s.empty() || s.size() > 8) return std::nullopt;
  std::string digits(s);
  char* end = nullptr;
  long c = std::strtol(digits.c_str(), &end, 16);
  if (*end != '\0') return std::nullopt;
  return static_cast<int>(c & 0xFFFFFF);
}

std::optional<double> parseNumber(const std::string& v) {
  if (v.empty()) return std::nullopt;
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  // Only a leading number is needed: "12px" gives 12. Missing attributes arrive as empty strings
  // and give no value, which leaves the patch field unset.
  if (end == v.c_str()) return std::nullopt;
  return d;
}

}  // namespace

std::vector<HtmlSpan> parseHtml(std::string_view html, const CharFormat& base) {
  struct Open {
    std::string tag;
    TextFormatData patch;
    TextFormatData folded;  // the patches of this tag and all below it
  };
  // Deeper mark-up only comes from hostile text; tags past this are dropped
  // (content kept) so that closing tags need not search without end.
  constexpr std::size_t MAX_OPEN_TAGS = 256;
  std::vector<Open> stack;
  std::vector<HtmlSpan> spans;
  TextFormatData current;
  bool stackChanged = true;
  bool pendingBreak = false;  // a closed paragraph ends its line before more text
  bool atLineStart = true;

  // Entries below `from` keep their sums. Each later one starts from its neighbour below and lays
  // its own patch over it, so the inner tag wins.
  auto refold = [&](std::size_t from) {
    for (std::size_t k = from; k < stack.size(); ++k) {
      stack[k].folded = k ? stack[k - 1].folded : TextFormatData();
      stack[k].folded.overlay(stack[k].patch);
    }
  };
  auto fold = [&]() { return stack.empty() ? TextFormatData() : stack.back().folded; };
  auto emit = [&](std::string_view text) {
    if (text.empty()) return;
    // Text under an unchanged stack joins the last span; a new span starts only after a tag was
    // opened or closed.
    if (stackChanged || spans.empty()) {
      current = fold();
      spans.push_back(HtmlSpan{std::string(), current});
      stackChanged = false;
    }
    spans.back().text.append(text);
    atLineStart = text.back() == '\n';
  };
  auto lineBreak = [&]() { emit("\n"); };
  // The break is emitted under the tags open at this moment, when the paragraph it ends has
  // already been taken off the stack.
  auto flushBreak = [&]() {
    if (pendingBreak) {
      pendingBreak = false;
      lineBreak();
    }
  };
  auto close = [&](const std::string& name) {
    // Searching from the top closes the innermost tag of that name, and tags above it stay open:
    // in "<b><i>x</b>y</i>" the "y" is still italic. A closing tag without a partner changes
    // nothing.
    for (std::size_t k = stack.size(); k-- > 0;)
      if (stack[k].tag == name) {
        stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(k));
        refold(k);
        stackChanged = true;
        return;
      }
  };

  std::string text;
  for (std::size_t i = 0; i < html.size();) {
    char c = html[i];
    if (c == '<') {
      Tag tag;
      std::size_t j = i;
      // A comment is skipped without emitting the text before it, so the text on both sides stays
      // joined. One that is never closed is refused by parseTag and stays as text.
      if (html.substr(i, 4) == "<!--") {
        std::size_t end = html.find("-->", i + 4);
        if (end != std::string_view::npos) {
          i = end + 3;
          continue;
        }
      }
      if (parseTag(html, j, tag)) {
        if (!text.empty()) {
          flushBreak();
          emit(text);
          text.clear();
        }
        i = j;
        const std::string& n = tag.name;
        if (tag.closing) {
          if (n == "p") {
            close(n);
            // Deferring the break keeps the last paragraph from leaving an empty line:
            // "<p>a</p><p>b</p>" gives "a\nb".
            pendingBreak = true;
          } else {
            close(n);
          }
          continue;
        }
        Open o{n, {}, {}};
        if (n == "b") {
          o.patch.bold = true;
        } else if (n == "i") {
          o.patch.italic = true;
        } else if (n == "u") {
          o.patch.underline = true;
        } else if (n == "s" || n == "strike") {
          o.patch.strike = true;
        } else if (n == "br") {
          // After a closed paragraph this yields two breaks, the paragraph's own and this one. The
          // tag is never pushed, as it encloses nothing.
          flushBreak();
          lineBreak();
          continue;
        } else if (n == "p") {
          flushBreak();
          // Ends a line left open by text outside a paragraph: "a<p>b" gives "a\nb".
          if (!atLineStart) lineBreak();
          if (tag.has("align")) o.patch.align = rt::StringTools::toLowerCase(tag.attribute("align"));
        } else if (n == "font") {
          if (tag.has("color"))
            if (auto col = parseColor(tag.attribute("color"))) o.patch.color = *col;
          if (tag.has("face") && !tag.attribute("face").empty()) o.patch.font = tag.attribute("face");
          std::string size = tag.attribute("size");
          if (auto v = parseNumber(size)) {
            // A signed size counts from the innermost open size, or from `base` when none is open:
            // "-3" within size 12 gives 9. Results of zero or less are ignored.
            double now = base.size;
            TextFormatData cur = fold();
            if (cur.size) now = *cur.size;
            double s = size[0] == '+' || size[0] == '-' ? now + *v : *v;
            if (s > 0) o.patch.size = s;
          }
          if (auto ls = parseNumber(tag.attribute("letterspacing"))) o.patch.letterSpacing = *ls;
          if (tag.has("kerning")) o.patch.kerning = tag.attribute("kerning") != "0";
        } else if (n == "a") {
          o.patch.url = tag.attribute("href");
          o.patch.target = tag.attribute("target");
        } else if (n == "textformat") {
          if (auto v = parseNumber(tag.attribute("leftmargin"))) o.patch.leftMargin = *v;
          if (auto v = parseNumber(tag.attribute("rightmargin"))) o.patch.rightMargin = *v;
          if (auto v = parseNumber(tag.attribute("indent"))) o.patch.indent = *v;
          if (auto v = parseNumber(tag.attribute("blockindent"))) o.patch.blockIndent = *v;
          if (auto v = parseNumber(tag.attribute("leading"))) o.patch.leading = *v;
        } else {
          continue;  // unknown tag: dropped, its content kept
        }
        if (stack.size() < MAX_OPEN_TAGS) {
          stack.push_back(std::move(o));
          // Only the new top entry needs its sum, as nothing below it changed.
          refold(stack.size() - 1);
          stackChanged = true;
        }
        continue;
      }
    } else if (c == '&') {
      if (decodeEntity(html, i, text)) continue;
    }
    // A "<" that opens no tag and an "&" that starts no entity also end up here.
    text += c;
    ++i;
  }
  // A break still pending with no text left is dropped.
  if (!text.empty()) {
    flushBreak();
    emit(text);
  }
  return spans;
}

std::string toHtml(TextDocument& doc) {
  std::string out;
  FormatTable& formats = doc.formats();
  char buf[96];
  for (std::size_t p = 0; p < doc.paragraphCount(); ++p) {
    Paragraph& para = doc.paragraph(p);
    std::string_view text = doc.paragraphText(p);
    // Alignment is read from the first run alone, so a paragraph must have at least one run.
    const CharFormat& pf = formats[para.runs.front().format];
    out += "<p align=\"";
    out += alignName(pf.align);
    out += "\">";
    std::size_t byte = 0;
    std::int32_t ch = 0;
    for (std::size_t r = 0; r < para.runs.size(); ++r) {
      std::int32_t end = r + 1 < para.runs.size() ? para.runs[r + 1].start : para.chars;
      // A run can start at the line break, which `chars` does not count; the clamp keeps it out of
      // the text.
      end = std::min(end, para.chars);
      std::size_t from = byte;
      // Each step passes one lead byte and its continuation bytes. `ch` and `byte` carry over from
      // run to run, so the paragraph is scanned once.
      for (; ch < end && byte < text.size(); ++ch) {
        ++byte;
        while (byte < text.size() && (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80) ++byte;
      }
      // Runs that cover no text write nothing, so an empty paragraph comes out as a bare <p> pair.
      if (byte == from) continue;
      const CharFormat& f = formats[para.runs[r].format];
      // Only the numbers go through the fixed buffer; the face name, of any length, is appended as
      // a string.
      std::snprintf(buf, sizeof buf, "\" size=\"%g\" color=\"#%06X\">", f.size, f.color);
      out += "<font face=\"" + rt::StringTools::htmlEscape(f.font, true) + buf;
      // Each closing tag goes in front of the earlier ones, so bold italic text ends with
      // "</i></b></font>".
      std::string closers = "</font>";
      auto wrap = [&](bool on, const char* open, const char* closeTag) {
        if (!on) return;
        out += open;
        closers = closeTag + closers;
      };
      if (!f.url.empty()) {
        out += "<a href=\"" + rt::StringTools::htmlEscape(f.url, true) + "\" target=\"" + rt::StringTools::htmlEscape(f.target, true) + "\">";
        closers = "</a>" + closers;
      }
      wrap(f.bold, "<b>", "</b>");
      wrap(f.italic, "<i>", "</i>");
      wrap(f.underline, "<u>", "</u>");
      wrap(f.strike, "<s>", "</s>");
      out += rt::StringTools::htmlEscape(text.substr(from, byte - from), true);
      out += closers;
    }
    out += "</p>";
  }
  return out;
}

}  // namespace nme::backend::text
