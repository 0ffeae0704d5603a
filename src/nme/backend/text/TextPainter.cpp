#include "nme/backend/text/TextPainter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "nme/backend/CairoColor.h"
#include "nme/backend/text/FontRegistry.h"
#include "nme/backend/text/TextFieldCore.h"

namespace nme::backend::text {

namespace {

// Selection: a translucent blue that reads on light and dark backgrounds.
constexpr std::uint32_t SELECTION_COLOR = 0x3875D7;
constexpr double SELECTION_ALPHA = 0.45;

}  // namespace

void paintTextField(cairo_t* cr, TextFieldCore& field, const SetColor& colorSetter) {
  constexpr double G = TextFieldCore::GUTTER;
  auto setColor = [&](cairo_t* c, std::uint32_t rgb, double alpha = 1.0) {
    if (colorSetter)
      colorSetter(rgb, alpha);
    else
      setSourceColor(c, rgb, alpha);
  };
  field.update();
  TextLayout& layout = field.layout();
  TextDocument& doc = field.document();
  FormatTable& formats = doc.formats();
  const double w = field.width(), h = field.height();
  const int scrollH = field.scrollH();
  const int first = field.scrollV() - 1;
  const double top = layout.lineTop(first);
  const int selB = field.selectionBeginIndex(), selE = field.selectionEndIndex();
  const bool focused = field.focused();

  cairo_save(cr);
  if (field.background) {
    setColor(cr, field.backgroundColor);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
  }
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_clip(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);

  // The glyphs are gathered by format and each format drawn with one call:
  // a highlighted line has a dozen runs, each call has a cost of its own,
  // and every change of font between calls looks the font up again.
  // Underlines and strike-throughs follow the glyphs. The buffers are kept
  // for the next field.
  struct Batch {
    std::uint32_t format;
    std::vector<cairo_glyph_t> glyphs;
  };
  struct Stroke {
    std::uint32_t format;
    double x, y, width, height;
  };
  thread_local std::vector<Batch> batches;
  thread_local std::vector<Stroke> strokes;
  thread_local std::u32string chars;
  thread_local std::vector<std::uint32_t> ids;
  std::size_t used = 0;
  strokes.clear();
  std::size_t decoded = static_cast<std::size_t>(-1);
  const int lines = layout.numLines();
  for (int line = first; line < lines; ++line) {
    const double y0 = G + layout.lineTop(line) - top;
    if (y0 >= h) break;
    TextLayout::LineRef ref = layout.lineRef(line);
    Paragraph& para = doc.paragraph(ref.para);
    const LineBox& box = para.lines[ref.line];
    if (ref.para != decoded) {
      TextDocument::decode(doc.paragraphText(ref.para), chars);
      if (field.displayAsPassword()) std::fill(chars.begin(), chars.end(), U'*');
      decoded = ref.para;
    }
    const int paraStart = doc.paragraphStart(ref.para);
    const double x0 = G + layout.lineX(line) - scrollH;
    const double baseline = y0 + box.ascent;

    if (focused && selB < selE) {
      int ls = paraStart + box.start, le = ls + box.length;
      int s = std::max(selB, ls), t = std::min(selE, le);
      if (s < t) {
        double xs = G + layout.charX(line, s - ls) - scrollH;
        double xe = G + layout.charX(line, t - ls) - scrollH;
        if (t == le && box.start + box.length > para.chars) xe += std::max(2.0, box.height() / 4.0);  // the line break
        setColor(cr, SELECTION_COLOR, SELECTION_ALPHA);
        cairo_rectangle(cr, xs, y0, xe - xs, box.height());
        cairo_fill(cr);
      }
    }

    const int cs = box.start, ce = std::min(box.start + box.length, para.chars);
    double x = x0;
    for (std::size_t r = 0; r < para.runs.size(); ++r) {
      int s = std::max(para.runs[r].start, cs);
      int t = std::min(r + 1 < para.runs.size() ? para.runs[r + 1].start : ce, ce);
      if (s >= t) continue;
      std::uint32_t id = para.runs[r].format;
      const CharFormat& f = formats[id];
      SizedFont& font = formats.font(id);
      ids.resize(t - s);
      font.glyphIndices(chars.data() + s, t - s, ids.data());
      std::size_t b = 0;
      while (b < used && batches[b].format != id) ++b;
      if (b == used) {
        if (used == batches.size()) batches.emplace_back();
        batches[used].format = id;
        batches[used].glyphs.clear();
        ++used;
      }
      std::vector<cairo_glyph_t>& glyphs = batches[b].glyphs;
      double runX = x;
      for (int i = s; i < t; ++i) {
        char32_t c = chars[i];
        if (c > 0x20 && c != 0x7F && c != 0xA0)
          glyphs.push_back(cairo_glyph_t{ids[i - s], x, baseline});
        x += para.advances[i];
      }
      double thick = std::max(1.0, std::round(font.size() / 16));
      if (f.underline) strokes.push_back(Stroke{id, runX, std::round(baseline + thick), x - runX, thick});
      if (f.strike) strokes.push_back(Stroke{id, runX, std::round(baseline - font.ascent() * 0.3), x - runX, thick});
    }
  }
  for (std::size_t b = 0; b < used; ++b) {
    const std::vector<cairo_glyph_t>& glyphs = batches[b].glyphs;
    SizedFont& font = formats.font(batches[b].format);
    cairo_font_face_t* face = font.cairoFace();
    if (!face || glyphs.empty()) continue;
    setColor(cr, formats[batches[b].format].color);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, font.size());
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  }
  for (const Stroke& k : strokes) {
    setColor(cr, formats[k.format].color);
    cairo_rectangle(cr, k.x, k.y, k.width, k.height);
    cairo_fill(cr);
  }

  if (focused && field.editable && selB == selE) {
    int caret = field.caretIndex();
    int line = layout.lineOfChar(caret);
    double y0 = G + layout.lineTop(line) - top;
    if (line >= first && y0 < h) {
      int ls = layout.lineStart(line);
      double cx = std::floor(G + layout.charX(line, caret - ls) - scrollH);
      setColor(cr, formats[doc.formatAt(caret > 0 ? caret - 1 : caret)].color);
      cairo_rectangle(cr, cx, y0, 1, layout.box(line).height());
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);

  if (field.border) {
    setColor(cr, field.borderColor);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, std::max(0.0, w - 1), std::max(0.0, h - 1));
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

}  // namespace nme::backend::text
