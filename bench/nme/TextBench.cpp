// Text field costs on an editor-sized input: a 10,000-line Lua file.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <string>

#include "nme/backend/text/TextPainter.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"

namespace {

using nme::text::TextField;
using nme::text::TextFormat;

// Built on the first call and then shared, so callers can hold the reference. The lines cycle
// through five forms, which makes 2,000 short functions; only the first two forms carry the line
// number.
const std::string& luaSource() {
  static const std::string text = [] {
    std::string s;
    for (int i = 0; i < 10000; ++i) {
      std::string n = std::to_string(i);
      switch (i % 5) {
        case 0:
          s += "local function helper" + n + "(a, b, c)\n";
          break;
        case 1:
          s += "  local value = a * " + n + " + b - c -- sum\n";
          break;
        case 2:
          s += "  if value > 10 then return \"large \" .. tostring(value) end\n";
          break;
        case 3:
          s += "  print(string.format(\"%d items in %s\", value, \"list\"))\n";
          break;
        default:
          s += "  return value, a + b end\n";
      }
    }
    return s;
  }();
  return text;
}

std::shared_ptr<TextField> editorField() {
  auto f = std::make_shared<TextField>();
  auto fmt = std::make_shared<TextFormat>(std::string("_typewriter"), 13.0, 0);
  f->set_defaultTextFormat(fmt);
  f->set_type(nme::text::TextFieldType::INPUT);
  f->set_multiline(true);
  // With wrapping on, the number of lines depends on the width set below, not just on the
  // newlines.
  f->set_wordWrap(true);
  f->set_width(800);
  f->set_height(600);
  return f;
}

// An image the size of editorField's field, painted through the field's core without a stage. The
// context is made from the surface, so the surface is declared first.
struct Surface {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600);
  cairo_t* cr = cairo_create(s);
  ~Surface() {
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
  void paint(TextField& f) { nme::backend::text::paintTextField(cr, f.nmeCore()); }
};

void SetWholeTextAndLayout(benchmark::State& state) {
  auto f = editorField();
  const std::string& text = luaSource();
  for (auto _ : state) {
    f->set_text(text);
    // The count of wrapped lines needs the layout, so asking for it brings that work into the
    // timing.
    benchmark::DoNotOptimize(f->get_numLines());
    // Emptying the field makes the next round's text a real change; this is timed too.
    f->set_text("");
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(SetWholeTextAndLayout)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void InsertCharInMiddleAndRedraw(benchmark::State& state) {
  auto f = editorField();
  f->set_text(luaSource());
  int middle = f->get_length() / 2;
  // Line indexes start at 0 and scroll positions at 1. Scrolling brings the edited line into view,
  // so the redraw includes it.
  f->set_scrollV(f->getLineIndexOfChar(middle) + 1);
  Surface surface;
  // The first layout and paint happen before timing starts.
  surface.paint(*f);
  bool insert = true;
  for (auto _ : state) {
    // Rounds alternate between inserting one character and removing it, so the text never grows by
    // more than one and the edit stays at the same place.
    if (insert)
      f->replaceText(middle, middle, "x");
    else
      f->replaceText(middle, middle + 1, "");
    insert = !insert;
    surface.paint(*f);
  }
}
BENCHMARK(InsertCharInMiddleAndRedraw)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

void Apply50000FormatRanges(benchmark::State& state) {
  auto f = editorField();
  f->set_text(luaSource());
  auto keyword = std::make_shared<TextFormat>(std::string("_typewriter"), 13.0, 0x000080, true);
  // Only the colour is set; the empty font and size leave those of the text alone.
  auto comment = std::make_shared<TextFormat>(std::nullopt, std::nullopt, 0x7F7F7F);
  auto plain = std::make_shared<TextFormat>(std::string("_typewriter"), 13.0, 0, false);
  const int len = f->get_length();
  Surface surface;
  for (auto _ : state) {
    // Replacing the text and laying it out again is not timed, so each round formats fresh text.
    state.PauseTiming();
    f->set_text(luaSource());
    benchmark::DoNotOptimize(f->get_numLines());
    state.ResumeTiming();
    // Runs in text order, as a highlighter writes them.
    int step = len / 50000;
    // The text has about 433,000 characters, so the step is 8: ranges start at 0, 8, 16 and end at
    // 7, 15, 23. They never overlap, and the text past 400,000 keeps its default format.
    for (int i = 0; i < 50000; ++i) {
      int b = i * step;
      f->setTextFormat(i % 3 == 0 ? keyword : i % 3 == 1 ? comment : plain, b, b + step - 1);
    }
    // Layout and painting after the formatting are part of the measured time.
    benchmark::DoNotOptimize(f->get_numLines());
    surface.paint(*f);
  }
}
BENCHMARK(Apply50000FormatRanges)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace
