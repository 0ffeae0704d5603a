// A 5,000-element SVG document: loading it, and one attribute change on one
// element followed by the batch that brings the document up to date.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMDocument.h"
#include "rt/Function.h"
#include "rt/Xml.h"

namespace {

// 250 groups of 20 elements: shapes, text, gradient fills and a use.
std::string document() {
  // The gradients g0 to g9 come first, in a defs block, ahead of the rects whose fills refer to
  // them by id.
  std::string s = R"(<svg width="1000" height="1000"><defs>)";
  for (int i = 0; i < 10; ++i)
    s += "<linearGradient id='g" + std::to_string(i) + "' x1='0' x2='10'><stop offset='0' stop-color='red'/>"
         "<stop offset='1' stop-color='blue'/></linearGradient>";
  s += "</defs>";
  for (int g = 0; g < 250; ++g) {
    s += "<g id='grp" + std::to_string(g) + "' transform='translate(" + std::to_string(g % 10) + ",1)' fill='#0f0'>";
    for (int i = 0; i < 4; ++i) {
      // Ids step by 20 a group, so they stay unique with gaps between: group 0 has r0 to r3, group
      // 1 has r20 to r23, and group 100 starts at r2000, the rect that SvgDocument_OneChange looks
      // up.
      const std::string n = std::to_string(g * 20 + i);
      s += "<rect id='r" + n + "' x='1' y='2' width='10' height='5' rx='1' ry='1' fill='url(#g" + std::to_string(i) + ")'/>";
      s += "<circle cx='5' cy='5' r='3' stroke='black'/><ellipse rx='2' ry='1'/>";
      s += "<path d='M0 0 L10 10 Q5 5 1 1 C1 2 3 4 5 6 Z'/>";
    }
    s += "<polygon points='0,0 5,5 10,0'/><line x2='4' y2='4'/><text x='1' y='9'>label</text>";
    // Each use points at the first rect of its own group, so r2000 is also the target of a use.
    s += "<use xlink:href='#r" + std::to_string(g * 20) + "' x='3'/></g>";
  }
  return s + "</svg>";
}

std::shared_ptr<format::svg::SVGData> load(const std::string& text) {
  auto svg = std::make_shared<format::svg::SVGData>();
  svg->parse(rt::Xml::parse(text));
  return svg;
}

void SvgDocument_Load(benchmark::State& state) {
  const std::string text = document();
  std::size_t held = 0;
  for (auto _ : state) {
    // Bytes the allocator has handed out, read before the load and again while svg is still alive;
    // the difference is what the load left allocated. The source text was built earlier and does
    // not count. The counter keeps the last iteration's figure.
    const std::size_t before = mallinfo2().uordblks;
    auto svg = load(text);
    held = mallinfo2().uordblks - before;
    benchmark::DoNotOptimize(svg);
  }
  // 250 groups of 20: four rounds of rect, circle, ellipse and path make 16, then polygon, line,
  // text and use. The g wrappers and the gradients are not in the count.
  state.counters["elements"] = 5000;
  state.counters["held_MB"] = static_cast<double>(held) / (1 << 20);
}
BENCHMARK(SvgDocument_Load)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One attribute of one rect changes; the batch rebuilds that element only.
void SvgDocument_OneChange(benchmark::State& state) {
  auto svg = load(document());
  auto rect = svg->mDocument->getElementById("r2000");
  int revisited = 0, value = 0;
  rt::Dynamic redraw = rt::makeFunction([&](rt::DynamicArgs) {
    ++revisited;
    return rt::Dynamic();
  });
  for (auto _ : state) {
    // Reset for each batch, so the counter reports the callbacks of the last batch and not a sum
    // over the run.
    revisited = 0;
    // Widths run 2, 3, up to 50, then 1, and round again. Two neighbouring iterations never set
    // the same width, so every batch has a real change to work on.
    rect->setAttribute("width", rt::Dynamic(++value % 50 + 1));
    svg->reloadChangedDOMElements(redraw);
  }
  state.counters["elements_revisited"] = revisited;
}
BENCHMARK(SvgDocument_OneChange)->Unit(benchmark::kMicrosecond);

}  // namespace
