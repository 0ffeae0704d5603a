/*
 * Checks font lookup, registration and measuring through FontRegistry::instance(), the registry
 * that the tests share. Lookups take a name, bold and italic flags and a size, and the tests then
 * inspect the family, style or advances of the font they get. The test that registers fonts also
 * unregisters them, so that later tests do not find them. Warnings are observed by installing a
 * trace handler, and the expected names need the DejaVu fonts on the machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "nme/backend/text/FontRegistry.h"
#include "rt/Error.h"
#include "rt/Trace.h"

using nme::backend::text::FontRegistry;

namespace {

const char* const MONO_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
const char* const SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// A file that cannot be opened gives an empty vector, not an error, so the failure would only show
// in registerData, which throws on empty data.
std::vector<std::uint8_t> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Collects trace lines while alive.
struct TraceCapture {
  std::vector<std::string> lines;
  std::mutex m;
  // The handler captures this, so the object must stay where it is until its destructor has run.
  TraceCapture() {
    rt::setTraceHandler([this](const rt::Dynamic& v, const rt::PosInfos&) {
      std::lock_guard lock(m);
      lines.push_back(v.toString());
    });
  }
  // Clears the handler without restoring an earlier one, so two captures must not overlap.
  ~TraceCapture() { rt::setTraceHandler(nullptr); }
};

}  // namespace

TEST(FontRegistry, DeviceNamesAreTheDejaVuFamilies) {
  auto& r = FontRegistry::instance();
  struct Case {
    const char* name;
    bool bold, italic;
    const char* family;
    const char* style;
  } cases[] = {
      {"_sans", false, false, "DejaVu Sans", "Book"},
      {"_serif", false, false, "DejaVu Serif", "Book"},
      {"_typewriter", false, false, "DejaVu Sans Mono", "Book"},
      {"_sans", true, false, "DejaVu Sans", "Bold"},
      {"_typewriter", false, true, "DejaVu Sans Mono", "Oblique"},
      {"DejaVu Serif", true, true, "DejaVu Serif", "Bold Italic"},
      {"serif", false, false, "DejaVu Serif", "Book"},  // generic names as fontconfig resolves them
      {"monospace", true, false, "DejaVu Sans Mono", "Bold"},
  };
  for (const Case& c : cases) {
    auto f = r.font(c.name, c.bold, c.italic, 12);
    EXPECT_EQ(f->family(), c.family) << c.name;
    EXPECT_EQ(f->style(), c.style) << c.name;
    // Real bold and oblique faces are expected here, so a synthesized one would mean that the
    // lookup missed them.
    EXPECT_FALSE(f->syntheticBold());
    EXPECT_FALSE(f->syntheticItalic());
  }
}

TEST(FontRegistry, UnknownNameFallsBackToDejaVuSansWithOneWarning) {
  TraceCapture trace;
  auto& r = FontRegistry::instance();
  auto a = r.font("No Such Font Family", false, false, 12);
  // The other size makes this a different request under the same name; the single warning shows
  // that it is tied to the name.
  auto b = r.font("No Such Font Family", false, false, 20);
  EXPECT_EQ(a->family(), "DejaVu Sans");
  EXPECT_EQ(b->family(), "DejaVu Sans");
  ASSERT_EQ(trace.lines.size(), 1u);
  EXPECT_NE(trace.lines[0].find("No Such Font Family"), std::string::npos);
}

TEST(FontRegistry, RegisteredFontsAreFoundByNameAndFamilyStyle) {
  auto& r = FontRegistry::instance();
  auto d = r.registerFile(MONO_BOLD);
  EXPECT_EQ(d.name, "DejaVu Sans Mono Bold");
  EXPECT_TRUE(d.bold);
  EXPECT_FALSE(d.italic);
  // Its own name gives the bold face without synthesis.
  auto byName = r.font("DejaVu Sans Mono Bold", true, false, 12);
  EXPECT_EQ(byName->style(), "Bold");
  EXPECT_FALSE(byName->syntheticBold());
  // Data registered under a name of the caller's choice.
  auto e = r.registerData(readFile(SERIF), "Body Text");
  EXPECT_EQ(e.name, "Body Text");
  EXPECT_EQ(r.font("Body Text", false, false, 12)->family(), "DejaVu Serif");
  // Bold of a registered regular face comes from the same family.
  EXPECT_EQ(r.font("Body Text", true, false, 12)->style(), "Bold");
  auto names = r.registeredFonts();
  EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](auto& n) { return n.name == "Body Text"; }));

  std::uint64_t g = r.generation();
  // Body Text was registered from a regular face, so asking for the bold one removes nothing and
  // the next call still finds it.
  EXPECT_FALSE(r.unregister("Body Text", FontRegistry::Style{true, false}));
  EXPECT_TRUE(r.unregister("Body Text", FontRegistry::Style{false, false}));
  EXPECT_FALSE(r.unregister("Body Text"));
  EXPECT_NE(r.generation(), g);
  TraceCapture trace;  // the warning of the now unknown name
  EXPECT_EQ(r.font("Body Text", false, false, 12)->family(), "DejaVu Sans");
  EXPECT_EQ(trace.lines.size(), 1u);
  EXPECT_TRUE(r.unregister("DejaVu Sans Mono Bold"));
}

TEST(FontRegistry, BadFontDataIsAnError) {
  auto& r = FontRegistry::instance();
  EXPECT_THROW(r.registerData({1, 2, 3, 4}), rt::Error);
  EXPECT_THROW(r.registerData({}), rt::Error);
  EXPECT_THROW(r.registerFile("/nonexistent/font.ttf"), rt::Error);
}

TEST(FontRegistry, MonospacedAdvancesAreEqualWholePixels) {
  auto f = FontRegistry::instance().font("_typewriter", false, false, 13);
  std::u32string s = U"iWm.#\u00e9\u4e2d";
  std::vector<float> adv(s.size());
  // The string holds seven characters but only six are measured: U+4E2D at the end stays out of
  // the comparison.
  f->measure(s.data(), 6, adv.data());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(adv[i], adv[0]) << i;
    EXPECT_EQ(adv[i], std::round(adv[i]));
  }
  EXPECT_GT(adv[0], 5);
  EXPECT_GT(f->ascent() + f->descent(), 13);
}

TEST(FontRegistry, MeasuresFromSeveralThreadsAtOnce) {
  auto f = FontRegistry::instance().font("_sans", false, false, 11);
  std::u32string s;
  for (char32_t c = 0x20; c < 0x3000; c += 7) s.push_back(c);
  std::vector<float> expected(s.size());
  f->measure(s.data(), s.size(), expected.data());
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Sizes cycle through 11, 12 and 13 so that the threads mix lookups; only rounds 0, 3, 6 and
      // so on use size 11 and can be compared with expected.
      for (int round = 0; round < 20; ++round) {
        auto g = FontRegistry::instance().font("_sans", false, false, 11 + round % 3);
        std::vector<float> adv(s.size());
        g->measure(s.data(), s.size(), adv.data());
        // Each thread writes its own element, so the counters need no lock; they are read after
        // the joins.
        if (round % 3 == 0 && adv != expected) ++mismatches[t];
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}
