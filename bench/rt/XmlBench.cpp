// Parsing a generated 8 MB SVG-like document into an rt::Xml tree, beside
// two yardsticks on the same text: expat with empty handlers (the tokenizer
// alone, no tree) and libxml2 building its own tree. The "Mime" runs do the
// same on a real file, the shared MIME database, where it is installed.
// XmlBuildDeep builds a chain of elements, each the only child of the one
// before, from the top down as a script does, prints it and drops it.
//   rt_bench --benchmark_filter=Xml --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <expat.h>

#include <fstream>
#include <sstream>
#include <string>

#ifdef QN_BENCH_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

#include "rt/Xml.h"

namespace {

// Icon-theme shaped markup: groups of paths with long coordinate lists,
// styled text with references, comments and a script in CDATA.
const std::string& document() {
  static const std::string text = [] {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- generated -->\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">\n";
    unsigned seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0; s.size() < 8 * 1024 * 1024; ++i) {
      s += "  <g id=\"layer" + std::to_string(i) + "\" transform=\"translate(" + std::to_string(next() % 512) + "," +
           std::to_string(next() % 512) + ")\" style=\"fill:#" + std::to_string(100000 + next() % 800000) +
           ";stroke:none\">\n";
      for (int j = 0; j < 4; ++j) {
        s += "    <path d=\"M" + std::to_string(next() % 512) + "." + std::to_string(next() % 10);
        for (int k = 0; k < 12; ++k) {
          s += " c" + std::to_string(next() % 50) + "," + std::to_string(next() % 50) + " " +
               std::to_string(next() % 50) + ",-" + std::to_string(next() % 50) + " " + std::to_string(next() % 50) +
               ".5,0";
        }
        s += "z\" opacity=\"0." + std::to_string(next() % 10) + "\"/>\n";
      }
      s += "    <text x=\"4\" y=\"12\">R\xC3\xA9sum\xC3\xA9 &amp; notes &lt;" + std::to_string(i) + "&gt; &#233;t\xC3\xA9</text>\n";
      if (i % 16 == 0) s += "    <!-- layer " + std::to_string(i) + " -->\n";
      if (i % 64 == 0) s += "    <script type=\"text/lua\"><![CDATA[ if a < b then print(\"<ok>\") end ]]></script>\n";
      s += "  </g>\n";
    }
    s += "</svg>\n";
    return s;
  }();
  return text;
}

const std::string& mimeFile() {
  static const std::string text = [] {
    std::ifstream in("/usr/share/mime/packages/freedesktop.org.xml", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }();
  return text;
}

const std::string& input(benchmark::State& state) {
  const std::string& text = state.range(0) ? mimeFile() : document();
  if (text.empty()) state.SkipWithError("the MIME database is not installed");
  return text;
}

void BM_XmlParse_rt(benchmark::State& state) {
  const std::string& text = input(state);
  for (auto _ : state) {
    rt::Xml::Ptr doc = rt::Xml::parse(text);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_XmlParse_expatNoTree(benchmark::State& state) {
  const std::string& text = input(state);
  for (auto _ : state) {
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetElementHandler(p, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(p, [](void*, const XML_Char*, int) {});
    XML_Status status = XML_Parse(p, text.data(), static_cast<int>(text.size()), 1);
    benchmark::DoNotOptimize(status);
    XML_ParserFree(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_XmlBuildDeep(benchmark::State& state) {
  const auto depth = static_cast<int>(state.range(0));
  for (auto _ : state) {
    rt::Xml::Ptr root = rt::Xml::createElement("e");
    rt::Xml::Ptr at = root;
    for (int i = 1; i < depth; ++i) {
      rt::Xml::Ptr child = rt::Xml::createElement("e");
      at->addChild(child);
      at = child;
    }
    at.reset();
    std::string text = root->toString();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_XmlBuildDeep)->ArgName("depth")->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);

#ifdef QN_BENCH_LIBXML2
void BM_XmlParse_libxml2Tree(benchmark::State& state) {
  const std::string& text = input(state);
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "bench.svg", nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XmlParse_libxml2Tree)->ArgName("Mime")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BM_XmlParse_rt)->ArgName("Mime")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlParse_expatNoTree)->ArgName("Mime")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
