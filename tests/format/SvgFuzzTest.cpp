#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "format/svg/SVGData.h"
#include "format/svg/SVGRenderer.h"
#include "nme/display/Shape.h"
#include "rt/Error.h"
#include "rt/Trace.h"
#include "rt/Xml.h"

namespace {

// Documents that reach every loader: shapes, groups, nested viewports,
// gradients and their links, uses (also of what contains them), text,
// scripts without an engine, entities and foreign objects.
const std::vector<std::string> SEEDS = {
    R"x(<svg width="200" height="100" viewBox="0 0 50 50" preserveAspectRatio="xMidYMid slice"><g transform="translate(1,2) scale(2)" style="fill:red;opacity:.5"><rect x="1" y="2" width="10%" height="5mm" rx="1" ry="2"/><circle r="3"/><ellipse rx="1" ry="2"/></g></svg>)x",
    R"x(<svg><defs><linearGradient id="a" x1="0" x2="1"><stop offset="0" stop-color="#abc"/><stop offset="50%" style="stop-color:rgb(1,2,3)"/></linearGradient><radialGradient id="b" xlink:href="#a" r="5" gradientTransform="matrix(1 0 0 1 2 3)"/></defs><path d="M0 0 L10 10 Q5 5 1 1 C1 2 3 4 5 6 A2 2 0 0 1 9 9 Z" fill="url(#b)" stroke="blue"/></svg>)x",
    R"x(<svg><g id="g"><rect id="r"/><use xlink:href="#g"/></g><use xlink:href="#r" x="5" fill="green"/><polyline points="0,0 1,1 2,0"/><polygon points="1 2 3 4 5"/><line x1="1" y2="4"/></svg>)x",
    R"x(<!DOCTYPE svg [<!ENTITY e "<rect/>">]><svg contentScriptType="text/lua"><text x="1" y="2" font-family="serif">a<tspan>b</tspan>&e;</text><script>x = 1</script><foreignObject width="5"><p/></foreignObject><svg x="2" width="50%"><rect onclick="y=2"/></svg></svg>)x",
};

std::string mutate(std::string s, std::mt19937& rng) {
  static const std::string pieces[] = {"<", ">", "/", "\"", "=", "#", "%", "mm", "(", ")", ",", "-", "e9", "url(#a)",
                                       "<g>", "</g>", "<use xlink:href=\"#g\"/>", "&e;", "NaN", "1e308", " ", "0"};
  std::uniform_int_distribution<int> op(0, 3), count(1, 6);
  for (int n = count(rng); n > 0 && !s.empty(); --n) {
    std::uniform_int_distribution<std::size_t> at(0, s.size() - 1);
    std::size_t i = at(rng);
    switch (op(rng)) {
      case 0:
        s.erase(i, std::uniform_int_distribution<std::size_t>(1, 8)(rng));
        break;
      case 1:
        s.insert(i, pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(rng)]);
        break;
      case 2:
        s[i] = static_cast<char>(std::uniform_int_distribution<int>(32, 126)(rng));
        break;
      default: {
        std::size_t j = at(rng);
        s.insert(i, s.substr(std::min(i, j), std::min<std::size_t>(40, i > j ? i - j : j - i)));
      }
    }
  }
  return s;
}

}  // namespace

// Mutated documents either load and draw or fail with an error; none crashes,
// hangs or grows without bound (the sanitizer build checks the memory).
TEST(SvgFuzz, MutatedDocumentsLoadOrFailCleanly) {
  rt::setTraceHandler([](const rt::Dynamic&, const rt::PosInfos&) {});
  std::mt19937 rng(20261217);
  int loaded = 0, refused = 0;
  for (int run = 0; run < 1500; ++run) {
    const std::string text = mutate(SEEDS[static_cast<std::size_t>(run) % SEEDS.size()], rng);
    try {
      auto svg = std::make_shared<format::svg::SVGData>();
      svg->parse(rt::Xml::parse(text));
      svg->reSize(123, 45);
      ++loaded;
      // Drawn plainly and in script mode, they draw or fail with an error.
      auto shape = std::make_shared<nme::display::Shape>();
      std::make_shared<format::svg::SVGRenderer>(svg)->render(shape->get_graphics());
      std::make_shared<format::svg::SVGRenderer>(svg)->renderScript();
    } catch (const rt::Error&) {
      ++refused;
    }
  }
  rt::setTraceHandler(nullptr);
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

// Nesting as deep as a hostile file may make it: the document refuses it
// with an error instead of running out of stack while loading or drawing.
TEST(SvgFuzz, DeepNestingIsRefused) {
  for (const char* open : {"<g>", "<svg>", "<text>"}) {
    SCOPED_TRACE(open);
    std::string name = std::string(open).substr(1, std::string(open).size() - 2);
    std::string text = "<svg>";
    for (int i = 0; i < 50000; ++i) text += open;
    for (int i = 0; i < 50000; ++i) text += "</" + name + ">";
    text += "</svg>";
    auto svg = std::make_shared<format::svg::SVGData>();
    std::string error;
    try {
      svg->parse(rt::Xml::parse(text));
      auto shape = std::make_shared<nme::display::Shape>();
      std::make_shared<format::svg::SVGRenderer>(svg)->render(shape->get_graphics());
    } catch (const rt::Error& e) {
      error = e.message();
    }
    // Text elements take nested text whole; the others are refused.
    EXPECT_EQ(error, name == "text" ? "" : "Elements nested too deep: more than 1000 levels");
  }
  // A document just within the limit loads and draws.
  std::string text = "<svg>";
  for (int i = 0; i < 990; ++i) text += "<g>";
  text += "<rect width=\"1\" height=\"1\"/>";
  for (int i = 0; i < 990; ++i) text += "</g>";
  auto svg = std::make_shared<format::svg::SVGData>();
  svg->parse(rt::Xml::parse(text + "</svg>"));
  auto shape = std::make_shared<nme::display::Shape>();
  std::make_shared<format::svg::SVGRenderer>(svg)->render(shape->get_graphics());
}
