// The SVG renderer over real icon themes beside rsvg-convert: the share of
// icons within the tests' tolerance at each size, the causes of what still
// differs, the icons either side fails to load, and the time of loading and
// drawing a set of icons beside rsvg-convert's on the same set.
//
//   svg_corpus_bench [--sizes 16,32,48] [--limit N] [--timed N] THEME_DIR...
//
// Each theme contributes at most --limit icons (an even sample of its
// sorted SVG files, symbolic links to one file counted once).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "format/SVG.h"
#include "nme/backend/window/sdl/SdlWindow.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "nme/display/render/Painter.h"
#include "rt/Trace.h"

namespace fs = std::filesystem;
using nme::display::BitmapData;

namespace {

// The tolerance of the icon tests: a channel may differ by 16 levels, and
// one pixel in a hundred by more.
const int TOLERANCE = 16;
// Compared with the pixel count without rounding: a 16 px drawing has 256 pixels, so 2.56 allows 2
// bad ones, and a 48 px drawing has 2304, so 23 may be off.
const double BAD_FRACTION = 0.01;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Parses the text anew on every call, so timing this function covers loading as well as drawing.
// The bitmap starts as opaque white to match the "-b white" that convert passes; another
// background would make every uncovered pixel differ. A load failure comes out as an exception,
// which both callers in main catch.
std::shared_ptr<BitmapData> drawOurs(const std::string& text, int size) {
  format::SVG svg(text);
  auto shape = std::make_shared<nme::display::Shape>();
  svg.render(*shape->get_graphics(), 0, 0, size, size);
  auto bitmap = std::make_shared<BitmapData>(size, size, true, 0xFFFFFFFF);
  bitmap->draw(rt::Dynamic::fromObject(shape));
  return bitmap;
}

// rsvg-convert run as a program of its own, without a shell.
bool runConverter(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The pointers refer to the strings in args, which stay alive until execvp replaces the
    // process. execvp finds the end of the list by the null pointer pushed last.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    FILE* quiet = std::freopen("/dev/null", "w", stderr);
    quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    execvp(argv[0], argv.data());
    // Reached only when execvp fails, for instance because the program is not installed. _exit
    // leaves without flushing the stdio buffers copied from the parent, which would otherwise
    // print pending output twice. The parent sees a status other than 0 and returns false.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status, so WIFEXITED is tested first and such a run
  // counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Width and height are both forced to size, as in drawOurs, so the two bitmaps can be compared
// pixel by pixel. The file at out is written over by each call.
bool convert(const fs::path& icon, int size, const std::string& out) {
  return runConverter({"rsvg-convert", "-w", std::to_string(size), "-h", std::to_string(size), "-b", "white",
                       icon.string(), "-o", out});
}

bool withinTolerance(const BitmapData& a, const BitmapData& b) {
  if (a.get_width() != b.get_width() || a.get_height() != b.get_height()) return false;
  long over = 0;
  const long pixels = static_cast<long>(a.get_width()) * a.get_height();
  for (int y = 0; y < a.get_height(); ++y)
    for (int x = 0; x < a.get_width(); ++x) {
      const std::uint32_t p = a.getPixel32(x, y), q = b.getPixel32(x, y);
      // Walks the four 8-bit channels, alpha included. The channels are cast to int before
      // subtracting, since an unsigned difference would wrap around when q is the larger.
      for (int shift = 0; shift < 32; shift += 8) {
        const int d = std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
        if (d > TOLERANCE) {
          ++over;
          // One bad channel is enough: leaving the loop here counts the pixel once, however many
          // of its channels are off.
          break;
        }
      }
    }
  return over <= BAD_FRACTION * pixels;
}

// What an icon uses that the renderer leaves out or draws in part, by its
// text: the first that applies names the cause of a difference.
std::string causeOf(const std::string& text) {
  struct Feature {
    const char* name;
    std::vector<const char*> marks;
  };
  // The order matters beyond naming: the first four entries are the ones drawableOnly rejects, so
  // an icon with both "<style" and "<text" is put down as "style sheet" and stays out of the
  // drawable share. Marks are plain substrings of the text; the SVG is not parsed for this.
  static const std::vector<Feature> features = {
      {"style sheet", {"<style"}},
      {"clip path", {"clip-path", "<clipPath"}},
      {"mask", {"mask=", "mask:", "<mask"}},
      {"filter", {"filter=", "filter:", "<filter"}},
      {"text", {"<text"}},
      {"gradient stroke", {"stroke=\"url(", "stroke:url("}},
      {"dashes", {"stroke-dasharray"}},
      {"marker", {"marker-start", "marker-mid", "marker-end", "<marker"}},
      {"pattern", {"<pattern"}},
      {"image", {"<image"}},
      {"symbol or switch", {"<symbol", "<switch"}},
  };
  for (const Feature& f : features) {
    for (const char* m : f.marks) {
      // Looks at every occurrence, not just the first, because one shape may say "none" while a
      // later one has real dashes.
      for (std::size_t at = text.find(m); at != std::string::npos; at = text.find(m, at + 1)) {
        // Drawing programs write "stroke-dasharray:none" on every shape.
        if (std::string(f.name) == "dashes") {
          // Skips the separators after the property name to reach its value. In
          // stroke-dasharray="none" the search passes =" and lands on none, so the occurrence is
          // ignored; in stroke-dasharray:4,2 it lands on 4 and the cause is "dashes".
          std::size_t v = text.find_first_not_of(":=\" ", at + std::string(m).size());
          if (v == std::string::npos || text.compare(v, 4, "none") == 0) continue;
        }
        return f.name;
      }
    }
  }
  return "other";
}

// Takes a result of causeOf, so the names here must stay spelled as in its table. Text, markers,
// patterns and the other later causes still count as drawable.
bool drawableOnly(const std::string& cause) {
  return cause != "style sheet" && cause != "clip path" && cause != "mask" && cause != "filter";
}

std::vector<fs::path> iconsOf(const fs::path& theme, std::size_t limit) {
  std::vector<fs::path> all;
  std::set<fs::path> seen;
  std::error_code ec;
  // With the error_code overloads a theme directory that can't be opened gives an end iterator,
  // and so an empty list instead of an exception.
  for (auto it = fs::recursive_directory_iterator(theme, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() != ".svg") continue;
    // Resolves symbolic links, so that several names for one file give the same path and seen
    // accepts only the first. The resolved path is also what gets listed and reported.
    fs::path real = fs::weakly_canonical(it->path(), ec);
    if (ec || !fs::is_regular_file(real) || !seen.insert(real).second) continue;
    all.push_back(real);
  }
  // Directory order is unspecified; sorting makes the sample below the same from run to run on an
  // unchanged theme.
  std::sort(all.begin(), all.end());
  if (limit == 0 || all.size() <= limit) return all;
  std::vector<fs::path> sample;
  // Evenly spaced indexes: 10 files with a limit of 4 give 0, 2, 5 and 7. As the list is longer
  // than the limit here, no index comes twice. A limit of 0 has already returned the whole list.
  for (std::size_t i = 0; i < limit; ++i) sample.push_back(all[i * all.size() / limit]);
  return sample;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

// Works in two passes: the first compares every sampled icon at every size and prints the tallies,
// the second times a subset at 48 px. Without a theme directory it prints the usage and returns 2.
int main(int argc, char** argv) {
  // The icons draw through the program's painter.
  nme::backend::installSdlWindows();
  nme::display::render::installCairoPainter();
  std::vector<int> sizes = {16, 32, 48};
  std::size_t limit = 400, timed = 200;
  std::vector<fs::path> themes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--sizes" && i + 1 < argc) {
      sizes.clear();
      std::stringstream ss(argv[++i]);
      for (std::string n; std::getline(ss, n, ',');) sizes.push_back(std::stoi(n));
    } else if (a == "--limit" && i + 1 < argc) {
      limit = std::stoul(argv[++i]);
    } else if (a == "--timed" && i + 1 < argc) {
      timed = std::stoul(argv[++i]);
    } else {
      themes.emplace_back(a);
    }
  }
  if (themes.empty()) {
    std::fprintf(stderr, "usage: %s [--sizes 16,32,48] [--limit N] [--timed N] THEME_DIR...\n", argv[0]);
    return 2;
  }
  // The renderer's warnings are counted, not printed.
  long warnings = 0;
  rt::setTraceHandler([&](const rt::Dynamic&, const rt::PosInfos&) { ++warnings; });
  // The process id keeps runs going on at the same time from writing over each other's picture.
  const std::string out = (fs::temp_directory_path() / ("qn-corpus-" + std::to_string(::getpid()) + ".png")).string();

  std::vector<fs::path> everything;
  // These count drawings, one icon at one size, and only those that both sides produced; failures
  // go to the lists below instead.
  long total = 0, matchedAll = 0, drawable = 0, matchedDrawable = 0;
  std::map<int, std::pair<long, long>> bySize;  // size -> (matched, compared)
  std::map<std::string, long> causes;
  std::map<std::string, std::vector<std::string>> examples;
  std::vector<std::string> oursFail, theirsFail, oursOnlyFail;
  for (const fs::path& theme : themes) {
    std::vector<fs::path> icons = iconsOf(theme, limit);
    long themeTotal = 0, themeMatched = 0;
    for (const fs::path& icon : icons) {
      everything.push_back(icon);
      const std::string text = readFile(icon);
      const std::string cause = causeOf(text);
      bool oursLoads = true, theirsLoads = true;
      std::string why;
      for (int size : sizes) {
        std::shared_ptr<BitmapData> ours, theirs;
        try {
          ours = drawOurs(text, size);
        } catch (const std::exception& e) {
          oursLoads = false;
          why = e.what();
        }
        // The picture is loaded only after a successful conversion; otherwise the file left by the
        // previous icon or size could be taken for this one.
        if (convert(icon, size, out)) theirs = BitmapData::load(out);
        if (!theirs) theirsLoads = false;
        if (!ours || !theirs) continue;
        const bool ok = withinTolerance(*ours, *theirs);
        ++total;
        ++themeTotal;
        bySize[size].second++;
        if (ok) {
          ++matchedAll;
          ++themeMatched;
          bySize[size].first++;
        } else {
          causes[cause]++;
          if (examples[cause].size() < 5) examples[cause].push_back(icon.string() + " @" + std::to_string(size));
        }
        if (drawableOnly(cause)) {
          ++drawable;
          if (ok) ++matchedDrawable;
        }
      }
      // Noted after the loop over sizes, so an icon is listed once even if it failed at each size;
      // why then holds the last message.
      if (!oursLoads) oursFail.push_back(icon.string() + ": " + why);
      if (!theirsLoads) theirsFail.push_back(icon.string());
      if (!oursLoads && theirsLoads) oursOnlyFail.push_back(icon.string() + ": " + why);
    }
    std::printf("theme %s: %zu icons, %ld of %ld drawings within tolerance (%.1f%%)\n", theme.string().c_str(),
                icons.size(), themeMatched, themeTotal, themeTotal ? 100.0 * themeMatched / themeTotal : 0.0);
  }
  auto share = [](long a, long b) { return b ? 100.0 * a / b : 0.0; };
  std::printf("\nall: %ld of %ld drawings within tolerance (%.1f%%)\n", matchedAll, total, share(matchedAll, total));
  std::printf("using only what the renderer draws (no style sheet, clip path, mask, filter): %ld of %ld (%.1f%%)\n",
              matchedDrawable, drawable, share(matchedDrawable, drawable));
  for (const auto& [size, mc] : bySize)
    std::printf("  at %d px: %ld of %ld (%.1f%%)\n", size, mc.first, mc.second, share(mc.first, mc.second));
  std::printf("\ndifferences by cause (drawings):\n");
  std::vector<std::pair<long, std::string>> sorted;
  for (const auto& [c, n] : causes) sorted.emplace_back(n, c);
  // The count comes first in each pair, so the reverse sort puts the most frequent cause on top.
  std::sort(sorted.rbegin(), sorted.rend());
  for (const auto& [n, c] : sorted) {
    std::printf("  %-18s %ld\n", c.c_str(), n);
    for (const std::string& e : examples[c]) std::printf("      %s\n", e.c_str());
  }
  std::printf("\nfail to load here: %zu (of which rsvg-convert draws %zu)\n", oursFail.size(), oursOnlyFail.size());
  for (const std::string& f : oursFail) std::printf("  %s\n", f.c_str());
  std::printf("fail in rsvg-convert: %zu\n", theirsFail.size());
  for (const std::string& f : theirsFail) std::printf("  %s\n", f.c_str());
  std::printf("renderer warnings: %ld\n", warnings);

  // Load and draw of a set of icons at 48 px, here and in rsvg-convert,
  // in the same run; rsvg-convert's start-up is measured on its own too.
  std::vector<fs::path> set;
  // Spreads the timed set over all themes: 1000 icons with 200 timed takes every fifth. With fewer
  // icons than timed the divisor is their number, so each is taken once. The loop condition keeps
  // the divisor from being 0.
  for (std::size_t i = 0; i < everything.size() && set.size() < timed; ++i)
    set.push_back(everything[i * everything.size() / std::min(everything.size(), timed)]);
  std::vector<std::string> texts;
  // Read before the clock starts, so the time here leaves out file reading, while rsvg-convert's
  // includes its reading and the writing of its output.
  for (const fs::path& p : set) texts.push_back(readFile(p));
  auto t0 = std::chrono::steady_clock::now();
  for (const std::string& t : texts) {
    try {
      drawOurs(t, 48);
    } catch (const std::exception&) {
    }
  }
  auto t1 = std::chrono::steady_clock::now();
  for (const fs::path& p : set) convert(p, 48, out);
  auto t2 = std::chrono::steady_clock::now();
  // One start per timed icon, so that the sum can be subtracted from theirs as a whole.
  for (std::size_t i = 0; i < set.size(); ++i) runConverter({"rsvg-convert", "--version"});
  auto t3 = std::chrono::steady_clock::now();
  std::remove(out.c_str());
  const double ours = seconds(t1 - t0), theirs = seconds(t2 - t1), startup = seconds(t3 - t2);
  std::printf("\nload+draw of %zu icons at 48 px: here %.3f s; rsvg-convert %.3f s (%.3f s of it start-up)\n",
              set.size(), ours, theirs, startup);
  // With 1 s here, 4 s there and 3 s of start-up, the ratios are 0.25 and 1.00. A divisor that is
  // not positive prints 0.00.
  std::printf("ratio here / rsvg-convert: %.2f; without its start-up: %.2f\n", theirs > 0 ? ours / theirs : 0.0,
              theirs - startup > 0 ? ours / (theirs - startup) : 0.0);
  return 0;
}
