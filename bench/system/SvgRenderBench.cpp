// Drawing SVG documents: a large real drawing loaded and rendered to a
// 512 x 512 bitmap beside the system's SVG converter on the same file, and
// a 500-element scripted document taking 1,000 mouse moves, one a frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "format/SVG.h"
#include "format/svg/SVGData.h"
#include "format/svg/SVGRenderer.h"
#include "hlua/LuaLib.h"
#include "nme/app/Headless.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "nme/display/Stage.h"
#include "rt/Xml.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fractional milliseconds, so times below one millisecond are not rounded to zero.
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ImageMagick's program icon: some 2,500 groups, paths, gradients, clips
// and text runs, as the Debian package installs it.
const char* const LARGE = "/usr/share/icons/hicolor/scalable/apps/display-im6.q16.svgz";

// Collects the command's standard output up to its end. Appending by byte count keeps zero bytes
// intact. The result is empty when the pipe cannot be opened, and the command's exit status is not
// passed on.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[1 << 16];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// The converter's best time over a few runs, process start included.
double converterMs(const std::string& file) {
  double best = 1e300;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    // A run that exits with anything but 0 ends the measurement with -1, a value no real time can
    // have. The picture goes next to the input as file.png, which the caller removes.
    if (std::system(("rsvg-convert -w 512 -h 512 '" + file + "' -o '" + file + ".png'").c_str()) != 0) return -1;
    best = std::min(best, msSince(start));
  }
  return best;
}

void SvgRender_LargeDocumentTo512(benchmark::State& state) {
  // The shell's own lookup tells whether the converter is installed. Without it or the icon the
  // benchmark is reported as skipped, and no temporary file has been written yet.
  if (!std::filesystem::exists(LARGE) || std::system("command -v rsvg-convert >/dev/null") != 0) {
    state.SkipWithError("needs imagemagick-6.q16's icon and rsvg-convert");
    return;
  }
  // The icon is gzip-compressed, so it is unpacked once up front; both renderers then start from
  // the same plain text.
  std::string unpack = "gzip -dc '";
  unpack.append(LARGE).append("'");
  const std::string text = run(unpack);
  // The process id keeps two benchmark processes running at once from writing to each other's
  // files.
  const std::string stem = (std::filesystem::temp_directory_path() / "qn-svg-").string() + std::to_string(::getpid());
  // The empty document has next to nothing to draw, so its conversion time stands for the
  // converter's process start and fixed costs.
  const std::string file = stem + "-large.svg", empty = stem + "-empty.svg";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the converter opens it.
  std::ofstream(file) << text;
  std::ofstream(empty) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>)";
  const double converter = converterMs(file), startup = converterMs(empty);
  for (const std::string& f : {file, empty, file + ".png", empty + ".png"}) std::filesystem::remove(f);

  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    // A second clock beside the benchmark's own, because the ratios below need the mean as a
    // number. It covers parsing, rendering, drawing and one pixel read, but not the destruction of
    // the objects.
    const auto start = Clock::now();
    format::SVG svg(text);
    auto shape = std::make_shared<nme::display::Shape>();
    svg.render(*shape->get_graphics(), 0, 0, 512, 512);
    auto bitmap = std::make_shared<nme::display::BitmapData>(512, 512, true, 0);
    bitmap->draw(rt::Dynamic::fromObject(shape));
    benchmark::DoNotOptimize(bitmap->getPixel32(256, 256));
    total += msSince(start);
    ++runs;
  }
  const double ours = total / runs;
  state.counters["rsvg_ms"] = converter;
  state.counters["rsvg_start_ms"] = startup;
  state.counters["ratio"] = ours / converter;
  // With a converter time of 120 ms, a start of 20 ms and 50 ms here, ratio is 0.42 and this one
  // 0.5. The floor of 0.001 ms keeps the divisor positive when the two converter times are about
  // equal.
  state.counters["ratio_no_start"] = ours / std::max(converter - startup, 1e-3);
}
BENCHMARK(SvgRender_LargeDocumentTo512)->Unit(benchmark::kMillisecond)->Iterations(10);

// 25 rows of 20 buttons, each a rect whose mousemove handler colours it.
std::string scripted() {
  // moves is a Lua global, so the benchmark can read it back at the end. The colour follows its
  // parity: the first move makes it 1 and gives #0080ff, the second gives #ff8000, so consecutive
  // handled moves set different colours.
  std::string s = R"(<svg xmlns="http://www.w3.org/2000/svg" width="500" height="250"><script><![CDATA[
    moves = 0
    function hover(target) moves = moves + 1; target:setAttribute("fill", moves % 2 == 0 and "#ff8000" or "#0080ff") end
  ]]></script>)";
  // Cells are 25 by 10 and fill the 500 by 250 area, with a gap of one unit after each 24 by 9
  // rect. Button 47 is in column 7 of row 2, at x 175 and y 20.
  for (int i = 0; i < 500; ++i)
    s += "<rect x='" + std::to_string(i % 20 * 25) + "' y='" + std::to_string(i / 20 * 10) +
         "' width='24' height='9' fill='#808080' onmousemove='hover(this)'/>";
  return s + "</svg>";
}

void SvgRender_ScriptedMouseMoves(benchmark::State& state) {
  nme::app::Headless app(500, 250, 60, 0xFFFFFF);
  hlua::LuaLib::loadPrimitives();
  auto lua = hlua::LuaLib::create(rt::Dynamic());
  lua->loadLibs({"base", "string"});
  auto data = std::make_shared<format::svg::SVGData>();
  // The interpreter is attached before the document is parsed and before renderScript is called.
  data->mLua = lua;
  data->parse(rt::Xml::parse(scripted()));
  auto renderer = std::make_shared<format::svg::SVGRenderer>(data);
  app.stage()->addChild(renderer->renderScript());
  // One frame passes before timing starts, so the first drawing of the document is not among the
  // measured frames.
  app.stepFrames(1);
  std::vector<double> frames;
  for (auto _ : state) {
    frames.clear();
    for (int i = 0; i < 1000; ++i) {
      const auto start = Clock::now();
      // x stays within 3 to 496 and y within 3 to 246, inside the window. Step 100 goes to 209,
      // 59. Some points fall on the edge of a gap, such as step 2 at 17, 9, so moves_handled need
      // not equal the number of moves.
      app.mouseMove(3 + (i * 7) % 494, 3 + (i * 3) % 244);
      app.stepFrames(1);
      frames.push_back(msSince(start));
    }
  }
  // The percentile and the maximum below are read by position and need ascending order. With 1,000
  // frames the p99 index is 990, the tenth slowest frame.
  std::sort(frames.begin(), frames.end());
  double sum = 0;
  for (double f : frames) sum += f;
  state.counters["frame_ms_mean"] = sum / frames.size();
  state.counters["frame_ms_p99"] = frames[frames.size() * 99 / 100];
  state.counters["frame_ms_max"] = frames.back();
  state.counters["moves_handled"] = lua->execute("return moves", rt::Dynamic()).asFloat();
}
BENCHMARK(SvgRender_ScriptedMouseMoves)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
