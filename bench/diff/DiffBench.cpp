// The code-point comparison on texts of 10,000 lines (about 400 KB) that
// differ in 1% of their lines and of 100,000 lines that differ in 10%,
// beside GNU diff --minimal on the same two texts written one code point a
// line, so that both compare the same units. "Exact" lifts the engine's
// cost limits, so that it does the work of a shortest edit script as
// diff --minimal does; "Capped" runs with the limits users get.
//   diff_bench --benchmark_filter=/10000/ --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The 100,000-line pair differs in some 300,000 characters: aligning it
// exactly takes many minutes both here and in diff (--benchmark_min_time=1e-6
// runs each once).
// Counters: text1_KB, the first text's size; held_MB, what the engine keeps after Execute (the list and its
// frontiers); peak_MB, that and the code points while it runs; rss_MB for
// diff, its peak resident size; changed, the characters of both texts left
// out of the alignment.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "diff/TextDiffP.h"
#include "rt/ScopeGuard.h"
#include "rt/Utf8.h"

extern char** environ;

namespace {

const char* const WORDS[] = {"local", "value", "count", "index", "result", "return", "function", "if", "then",
                             "else", "end", "for", "while", "table", "insert", "name", "text", "self", "width",
                             "height", "x", "y", "i", "n", "nil", "true", "false", "string", "format", "node"};
const char* const OPS[] = {" = ", " + ", " - ", " * ", " == ", " ~= ", ", ", ".", ":", " .. ", " and ", " or "};

// A line of code-like text, about 40 characters; "¶" stands before the line
// end as the comparing caller puts it there.
std::string line(std::mt19937& rng) {
  std::string s(2 * (rng() % 4), ' ');
  int tokens = 3 + int(rng() % 4);
  for (int t = 0; t < tokens; ++t) {
    s += WORDS[rng() % std::size(WORDS)];
    if (rng() % 3 == 0) s += std::to_string(rng() % 100);
    if (t + 1 < tokens) s += OPS[rng() % std::size(OPS)];
  }
  if (rng() % 4 == 0) s += "(" + std::string(WORDS[rng() % std::size(WORDS)]) + ")";
  return s + "\xC2\xB6\n";
}

struct Texts {
  std::string text1, text2;
  std::string file1, file2;  // one code point a line
  std::size_t chars = 0;      // code points of both
};

void writeOnePerLine(const std::string& text, const std::string& path) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t pos = 0; pos < text.size();) {
    std::uint32_t code;
    std::size_t n = rt::Utf8::decodeAt(text, pos, code);
    if (code != '\n') out.append(text, pos, n);
    out += '\n';
    pos += n;
  }
  std::ofstream(path, std::ios::binary) << out;
}

// The second text changes `percent` of the lines of the first: a word
// replaced, a few characters typed, a line removed or a new line added.
const Texts& texts(int lines, int percent) {
  static std::map<std::pair<int, int>, Texts> made;
  auto key = std::make_pair(lines, percent);
  auto it = made.find(key);
  if (it != made.end()) return it->second;
  std::mt19937 rng(lines + percent);
  Texts& t = made[key];
  for (int i = 0; i < lines; ++i) {
    std::string l = line(rng);
    t.text1 += l;
    if (int(rng() % 100) >= percent) {
      t.text2 += l;
      continue;
    }
    switch (rng() % 4) {
      case 0: {
        std::size_t at = rng() % (l.size() - 3);
        l.replace(at, 1 + rng() % 5, WORDS[rng() % std::size(WORDS)]);
        t.text2 += l;
        break;
      }
      case 1:
        l.insert(rng() % (l.size() - 3), std::string(1 + rng() % 4, char('a' + rng() % 26)));
        t.text2 += l;
        break;
      case 2:
        break;
      default:
        t.text2 += l + line(rng);
        break;
    }
  }
  // The files go when the benchmark ends.
  static struct Dir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qn-diff-bench-" + std::to_string(getpid()));
    ~Dir() { std::filesystem::remove_all(path); }
  } files;
  const auto& dir = files.path;
  std::filesystem::create_directories(dir);
  t.file1 = (dir / (std::to_string(lines) + "-1.txt")).string();
  t.file2 = (dir / (std::to_string(lines) + "-2.txt")).string();
  t.chars = std::size_t(rt::Utf8::length(t.text1)) + std::size_t(rt::Utf8::length(t.text2));
  writeOnePerLine(t.text1, t.file1);
  writeOnePerLine(t.text2, t.file2);
  return t;
}

void Execute(benchmark::State& state, bool exact) {
  const Texts& t = texts(int(state.range(0)), int(state.range(1)));
  auto cost = diff::TextDiffP::costLimit;
  auto work = diff::TextDiffP::workLimit;
  auto restore = rt::onExit([&] {
    diff::TextDiffP::costLimit = cost;
    diff::TextDiffP::workLimit = work;
  });
  if (exact) {
    diff::TextDiffP::costLimit = INT32_MAX;
    diff::TextDiffP::workLimit = INT64_MAX;
  }
  double held = 0, peak = 0, changed = 0;
  for (auto _ : state) {
    diff::TextDiffP d;
    if (!d.Execute(t.text1, t.text2)) state.SkipWithError("Execute failed");
    const auto& list = *d.getCompareList();
    held = double(list.capacity() * sizeof(diff::CompareRecord) +
                  (d.DiagF->capacity() + d.DiagB->capacity()) * sizeof(std::int32_t));
    peak = held + double(t.chars * sizeof(std::int32_t));
    const auto& s = *d.fDiffStats;
    changed = double(s.adds + s.deletes + 2 * s.modifies);
  }
  state.counters["text1_KB"] = double(t.text1.size()) / 1e3;
  state.counters["held_MB"] = held / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["changed"] = changed;
}

void Exact(benchmark::State& state) { Execute(state, true); }
void Capped(benchmark::State& state) { Execute(state, false); }

void GnuDiffMinimal(benchmark::State& state) {
  const Texts& t = texts(int(state.range(0)), int(state.range(1)));
  std::string out = t.file1 + ".out";
  double rss = 0, changed = 0;
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string a = t.file1, b = t.file2;
    char* argv[] = {const_cast<char*>("diff"), const_cast<char*>("--minimal"), a.data(), b.data(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "diff", &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("diff is not installed");
      break;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    rss = double(usage.ru_maxrss) * 1024;
  }
  std::ifstream in(out);
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && (l[0] == '<' || l[0] == '>')) ++changed;
  state.counters["rss_MB"] = rss / 1e6;
  state.counters["changed"] = changed;
}

void cases(benchmark::internal::Benchmark* b) {
  b->Args({10000, 1})->Args({100000, 10})->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(Exact)->Apply(cases);
BENCHMARK(Capped)->Apply(cases);
BENCHMARK(GnuDiffMinimal)->Apply(cases);
