#include "nme/backend/text/TextPainter.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "nme/backend/CairoColor.h"
#include "nme/backend/text/FontRegistry.h"
#include "nme/backend/text/TextFieldCore.h"

namespace nme::backend::text {

namespace {

// Selection: a translucent blue that reads on light and dark backgrounds.
constexpr std::uint32_t SELECTION_COLOR = 0x3875D7;
constexpr double SELECTION_ALPHA = 0.45;
// Fields larger than this are painted straight, without a kept image.
constexpr double MAX_KEPT_PIXELS = 4096.0 * 4096.0;

using ColorFn = std::function<void(cairo_t*, std::uint32_t, double)>;

void setFontOptions(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// What every part of a paint reads of the field.
struct View {
  explicit View(TextFieldCore& f)
      : field(f),
        layout(f.layout()),
        doc(f.document()),
        formats(doc.formats()),
        w(f.width()),
        h(f.height()),
        scrollH(f.scrollH()),
        first(f.scrollV() - 1),
        top(layout.lineTop(first)),
        selB(f.selectionBeginIndex()),
        selE(f.selectionEndIndex()),
        focused(f.focused()) {}
  static constexpr double G = TextFieldCore::GUTTER;
  TextFieldCore& field;
  TextLayout& layout;
  TextDocument& doc;
  FormatTable& formats;
  double w, h;
  int scrollH, first;
  double top;
  int selB, selE;
  bool focused;

  // The line's top in the field, or h and beyond once past the bottom.
  double lineY(int line) const { return G + layout.lineTop(line) - top; }
  // Calls f(line, paragraph index, paragraph, line box, top) for each line
  // in sight, from the first.
  template <class F>
  void eachVisibleLine(F f) const {
    const int lines = layout.numLines();
    for (int line = first; line < lines; ++line) {
      const double y0 = lineY(line);
      if (y0 >= h) break;
      TextLayout::LineRef ref = layout.lineRef(line);
      Paragraph& para = doc.paragraph(ref.para);
      f(line, ref.para, para, para.lines[ref.line], y0);
    }
  }
  bool selects() const { return focused && selB < selE; }
  // The selection's span on the line, false when it has none.
  bool selectionOn(int line, double& xs, double& xe) const {
    if (!selects()) return false;
    TextLayout::LineRef ref = layout.lineRef(line);
    Paragraph& para = doc.paragraph(ref.para);
    const LineBox& box = para.lines[ref.line];
    int ls = doc.paragraphStart(ref.para) + box.start, le = ls + box.length;
    int s = std::max(selB, ls), t = std::min(selE, le);
    if (s >= t) return false;
    xs = G + layout.charX(line, s - ls) - scrollH;
    xe = G + layout.charX(line, t - ls) - scrollH;
    if (t == le && box.start + box.length > para.chars) xe += std::max(2.0, box.height() / 4.0);  // the line break
    return true;
  }
  void decode(std::size_t para, std::u32string& chars) const {
    TextDocument::decode(doc.paragraphText(para), chars);
    if (field.displayAsPassword()) std::fill(chars.begin(), chars.end(), U'*');
  }
};

// Draws the visible lines that `wanted(top, bottom)` takes, as a full paint
// draws them: the selection, then the glyphs gathered by format and each
// format drawn with one call (a highlighted line has a dozen runs, each call
// has a cost of its own, and every change of font between calls looks the
// font up again), then underlines and strike-throughs. The formats are drawn
// in the order the whole view first uses them, whichever lines are taken, so
// that part of the view drawn again equals the whole drawn afresh. The
// buffers are kept for the next field.
template <class Wanted>
void drawLines(cairo_t* cr, const View& v, const ColorFn& setColor, Wanted wanted) {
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
  v.eachVisibleLine([&](int line, std::size_t paraIndex, Paragraph& para, const LineBox& box, double y0) {
    const bool drawn = wanted(y0, y0 + box.height());
    if (drawn && paraIndex != decoded) {
      v.decode(paraIndex, chars);
      decoded = paraIndex;
    }
    const double x0 = View::G + v.layout.lineX(line) - v.scrollH;
    const double baseline = y0 + box.ascent;

    double xs, xe;
    if (drawn && v.selectionOn(line, xs, xe)) {
      setColor(cr, SELECTION_COLOR, SELECTION_ALPHA);
      cairo_rectangle(cr, xs, y0, xe - xs, box.height());
      cairo_fill(cr);
    }

    const int cs = box.start, ce = std::min(box.start + box.length, para.chars);
    double x = x0;
    for (std::size_t r = 0; r < para.runs.size(); ++r) {
      int s = std::max(para.runs[r].start, cs);
      int t = std::min(r + 1 < para.runs.size() ? para.runs[r + 1].start : ce, ce);
      if (s >= t) continue;
      std::uint32_t id = para.runs[r].format;
      std::size_t b = 0;
      while (b < used && batches[b].format != id) ++b;
      if (b == used) {
        if (used == batches.size()) batches.emplace_back();
        batches[used].format = id;
        batches[used].glyphs.clear();
        ++used;
      }
      if (!drawn) continue;
      const CharFormat& f = v.formats[id];
      SizedFont& font = v.formats.font(id);
      ids.resize(t - s);
      font.glyphIndices(chars.data() + s, t - s, ids.data());
      std::vector<cairo_glyph_t>& glyphs = batches[b].glyphs;
      double runX = x;
      for (int i = s; i < t; ++i) {
        char32_t c = chars[i];
        if (c > 0x20 && c != 0x7F && c != 0xA0) glyphs.push_back(cairo_glyph_t{ids[i - s], x, baseline});
        x += para.advances[i];
      }
      double thick = std::max(1.0, std::round(font.size() / 16));
      if (f.underline) strokes.push_back(Stroke{id, runX, std::round(baseline + thick), x - runX, thick});
      if (f.strike) strokes.push_back(Stroke{id, runX, std::round(baseline - font.ascent() * 0.3), x - runX, thick});
    }
  });
  for (std::size_t b = 0; b < used; ++b) {
    const std::vector<cairo_glyph_t>& glyphs = batches[b].glyphs;
    SizedFont& font = v.formats.font(batches[b].format);
    cairo_font_face_t* face = font.cairoFace();
    if (!face || glyphs.empty()) continue;
    setColor(cr, v.formats[batches[b].format].color, 1.0);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, font.size());
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  }
  for (const Stroke& k : strokes) {
    setColor(cr, v.formats[k.format].color, 1.0);
    cairo_rectangle(cr, k.x, k.y, k.width, k.height);
    cairo_fill(cr);
  }
}

void drawCaret(cairo_t* cr, const View& v, const ColorFn& setColor) {
  if (!v.focused || !v.field.editable || v.selB != v.selE) return;
  int caret = v.field.caretIndex();
  int line = v.layout.lineOfChar(caret);
  double y0 = v.lineY(line);
  if (line < v.first || y0 >= v.h) return;
  int ls = v.layout.lineStart(line);
  double cx = std::floor(View::G + v.layout.charX(line, caret - ls) - v.scrollH);
  setColor(cr, v.formats[v.doc.formatAt(caret > 0 ? caret - 1 : caret)].color, 1.0);
  cairo_rectangle(cr, cx, y0, 1, v.layout.box(line).height());
  cairo_fill(cr);
}

// ---- the kept image
//
// A field with a background, drawn on whole device pixels with its colours
// as they are, keeps the picture of its text area between paints: a
// keystroke or a caret blink then draws again only the lines whose pixels
// changed (and their neighbours, which glyphs may reach into) and copies
// the rest. Each visible line is known by a key over everything its pixels
// depend on (place, characters, advances, fonts and colours, selection), so
// a key that matches means the pixels do; the caret and the border are
// drawn over the copy every time.

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h = (h ^ v) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}
std::uint64_t mix(std::uint64_t h, double v) { return mix(h, std::bit_cast<std::uint64_t>(v)); }

struct KeptLine {
  std::uint64_t key;
  double top, bottom;
};

struct KeptImage {
  cairo_surface_t* surface = nullptr;
  int width = 0, height = 0;
  std::uint32_t background = 0;
  std::vector<KeptLine> lines;
  double end = 0;  // below the last line the background shows
  std::uint64_t lastUsed = 0;
  KeptImage() = default;
  KeptImage(const KeptImage&) = delete;
  KeptImage& operator=(const KeptImage&) = delete;
  ~KeptImage() {
    if (surface) cairo_surface_destroy(surface);
  }
};

// Images by field, per painting thread. A field that was not painted for a
// while (or is gone) loses its image; a new field at a gone one's address
// meets keys that describe pixels, so what it reuses is right.
struct KeptImages {
  std::unordered_map<const TextFieldCore*, std::unique_ptr<KeptImage>> byField;
  std::uint64_t paints = 0;
  KeptImage& of(const TextFieldCore& field) {
    ++paints;
    const std::uint64_t keep = std::max<std::uint64_t>(256, 4 * byField.size());
    if (paints % 256 == 0)
      std::erase_if(byField, [&](const auto& e) { return e.second->lastUsed + keep < paints; });
    auto& kept = byField[&field];
    if (!kept) kept = std::make_unique<KeptImage>();
    kept->lastUsed = paints;
    return *kept;
  }
};

// The keys of the visible lines, in order from the first.
void lineKeys(const View& v, std::vector<KeptLine>& out) {
  thread_local std::u32string chars;
  thread_local std::vector<std::uint64_t> formatKeys;
  formatKeys.assign(v.formats.size(), 0);
  auto formatKey = [&](std::uint32_t id) {
    std::uint64_t& k = formatKeys[id];
    if (k == 0) {
      const CharFormat& f = v.formats[id];
      SizedFont& font = v.formats.font(id);
      k = mix(mix(mix(mix(1, std::uint64_t(f.color)), std::uint64_t(reinterpret_cast<std::uintptr_t>(font.cairoFace()))),
                  font.size()),
              std::uint64_t((f.underline ? 1 : 0) | (f.strike ? 2 : 0)));
      k |= 1;  // never 0, which means not yet known
    }
    return k;
  };
  out.clear();
  std::size_t decoded = static_cast<std::size_t>(-1);
  v.eachVisibleLine([&](int line, std::size_t paraIndex, Paragraph& para, const LineBox& box, double y0) {
    if (paraIndex != decoded) {
      v.decode(paraIndex, chars);
      decoded = paraIndex;
    }
    const int cs = box.start, ce = std::min(box.start + box.length, para.chars);
    std::uint64_t k = mix(mix(mix(mix(0, y0), View::G + v.layout.lineX(line) - v.scrollH), double(box.ascent)),
                          double(box.height()));
    k = mix(k, std::uint64_t(std::uint32_t(cs)) << 32 | std::uint32_t(ce));
    for (int i = cs; i < ce; ++i) k = mix(k, std::uint64_t(chars[i]) << 32 | std::bit_cast<std::uint32_t>(para.advances[i]));
    for (std::size_t r = 0; r < para.runs.size(); ++r) {
      int s = std::max(para.runs[r].start, cs);
      int t = std::min(r + 1 < para.runs.size() ? para.runs[r + 1].start : ce, ce);
      if (s < t) k = mix(mix(k, std::uint64_t(s)), formatKey(para.runs[r].format));
    }
    double xs, xe;
    if (v.selectionOn(line, xs, xe)) k = mix(mix(k, xs), xe);
    out.push_back(KeptLine{k, y0, y0 + box.height()});
  });
}

// Brings the image up to date; false when it cannot be made.
bool refresh(KeptImage& img, const View& v, std::uint32_t background) {
  const int w = int(v.w), h = int(v.h);
  bool all = false;
  if (!img.surface || img.width != w || img.height != h) {
    if (img.surface) cairo_surface_destroy(img.surface);
    img.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    img.width = w;
    img.height = h;
    if (cairo_surface_status(img.surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(img.surface);
      img.surface = nullptr;
      return false;
    }
    all = true;
  }
  all = all || img.background != background;
  thread_local std::vector<KeptLine> now;
  lineKeys(v, now);
  const double end = now.empty() ? 0 : std::min(v.h, now.back().bottom);

  // The stretches of the image to draw again, from the lines that changed.
  thread_local std::vector<std::pair<double, double>> spans;
  spans.clear();
  double reach = 0;  // how far glyphs may stand out of their line
  for (const KeptLine& l : now) reach = std::max(reach, l.bottom - l.top);
  for (const KeptLine& l : img.lines) reach = std::max(reach, l.bottom - l.top);
  if (all) {
    spans.emplace_back(0, v.h);
  } else {
    const std::size_t n = std::max(now.size(), img.lines.size());
    for (std::size_t i = 0; i < n; ++i) {
      const KeptLine* a = i < img.lines.size() ? &img.lines[i] : nullptr;
      const KeptLine* b = i < now.size() ? &now[i] : nullptr;
      if (a && b && a->key == b->key) continue;
      double t = std::min(a ? a->top : v.h, b ? b->top : v.h), u = std::max(a ? a->bottom : 0, b ? b->bottom : 0);
      spans.emplace_back(t - reach, u + reach);
    }
    if (end != img.end) spans.emplace_back(std::min(end, img.end) - reach, v.h);
  }
  img.lines.swap(now);
  img.end = end;
  img.background = background;
  if (spans.empty()) return true;

  // Whole pixels, merged.
  std::sort(spans.begin(), spans.end());
  std::size_t m = 0;
  for (auto [t, u] : spans) {
    t = std::max(0.0, std::floor(t));
    u = std::min(v.h, std::ceil(u));
    if (t >= u) continue;
    if (m > 0 && t <= spans[m - 1].second)
      spans[m - 1].second = std::max(spans[m - 1].second, u);
    else
      spans[m++] = {t, u};
  }
  spans.resize(m);
  if (spans.empty()) return true;

  cairo_t* cr = cairo_create(img.surface);
  for (auto [t, u] : spans) cairo_rectangle(cr, 0, t, v.w, u - t);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  setSourceColor(cr, background);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  setFontOptions(cr);
  const ColorFn plain = [](cairo_t* c, std::uint32_t rgb, double alpha) { setSourceColor(c, rgb, alpha); };
  drawLines(cr, v, plain, [&](double top, double bottom) {
    for (auto [t, u] : spans)
      if (top - reach < u && bottom + reach > t) return true;
    return false;
  });
  cairo_destroy(cr);
  cairo_surface_flush(img.surface);
  return true;
}

// Whether the context draws the field on whole device pixels, unscaled.
bool onWholePixels(cairo_t* cr, const View& v) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == std::floor(m.x0) && m.y0 == std::floor(m.y0) &&
         v.w >= 1 && v.h >= 1 && v.w == std::floor(v.w) && v.h == std::floor(v.h) && v.w * v.h <= MAX_KEPT_PIXELS;
}

}  // namespace

void paintTextField(cairo_t* cr, TextFieldCore& field, const SetColor& colorSetter, bool plainColors) {
  field.update();
  const View v(field);
  const ColorFn setColor = [&](cairo_t* c, std::uint32_t rgb, double alpha) {
    if (colorSetter)
      colorSetter(rgb, alpha);
    else
      setSourceColor(c, rgb, alpha);
  };
  const double w = v.w, h = v.h;

  cairo_save(cr);
  bool kept = false;
  if (field.background && (plainColors || !colorSetter) && onWholePixels(cr, v)) {
    thread_local KeptImages images;
    KeptImage& img = images.of(field);
    if (refresh(img, v, field.backgroundColor)) {
      cairo_save(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);  // the image is opaque
      cairo_set_source_surface(cr, img.surface, 0, 0);
      cairo_rectangle(cr, 0, 0, w, h);
      cairo_fill(cr);
      cairo_restore(cr);
      kept = true;
    }
  }
  if (!kept && field.background) {
    setColor(cr, field.backgroundColor, 1.0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
  }
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_clip(cr);
  if (!kept) {
    setFontOptions(cr);
    drawLines(cr, v, setColor, [](double, double) { return true; });
  }
  drawCaret(cr, v, setColor);
  cairo_restore(cr);

  if (field.border) {
    setColor(cr, field.borderColor, 1.0);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, std::max(0.0, w - 1), std::max(0.0, h - 1));
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

}  // namespace nme::backend::text
