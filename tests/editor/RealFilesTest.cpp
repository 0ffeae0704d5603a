// The highlighters on real files installed by Debian packages, against
// small reference tokenizers written here from each language's grammar:
// they classify every character as comment, string (regular expressions
// and CDATA included) or other, and nothing more.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "editor/JavaScriptEditor.h"
#include "editor/LuaEditor.h"
#include "editor/XmlEditor.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- reference tokenizers
// One class letter per byte: 'c' comment, 's' string, 'r' regular
// expression, 'x' CDATA, 'o' anything else.

bool isIdentByte(unsigned char b) { return std::isalnum(b) || b == '_' || b == '$' || b >= 0x80; }

// Lua 5.2: comments, quoted strings (escapes take any byte, "\z" skips
// white space) and long brackets of any level.
std::string referenceLua(const std::string& t) {
  std::string cls(t.size(), 'o');
  const std::size_t n = t.size();
  auto level = [&](std::size_t i) -> int {  // a long bracket opening at i
    if (i >= n || t[i] != '[') return -1;
    std::size_t j = i + 1;
    while (j < n && t[j] == '=') ++j;
    return j < n && t[j] == '[' ? int(j - i - 1) : -1;
  };
  auto longEnd = [&](std::size_t i, int lvl) {  // i after the opener
    std::string close = "]" + std::string(std::size_t(lvl), '=') + "]";
    std::size_t at = t.find(close, i);
    return at == std::string::npos ? n : at + close.size();
  };
  std::size_t i = 0;
  while (i < n) {
    const char c = t[i];
    std::size_t end = i + 1;
    char k = 'o';
    if (c == '-' && i + 1 < n && t[i + 1] == '-') {
      k = 'c';
      int lvl = level(i + 2);
      if (lvl >= 0) {
        end = longEnd(i + 4 + std::size_t(lvl), lvl);
      } else {
        end = t.find('\n', i);
        if (end == std::string::npos) end = n;
      }
    } else if (c == '[' && level(i) >= 0) {
      k = 's';
      int lvl = level(i);
      end = longEnd(i + 2 + std::size_t(lvl), lvl);
    } else if (c == '"' || c == '\'') {
      k = 's';
      std::size_t j = i + 1;
      while (j < n && t[j] != c && t[j] != '\n') {
        if (t[j] == '\\' && j + 1 < n && t[j + 1] == 'z') {
          j += 2;
          while (j < n && std::isspace(static_cast<unsigned char>(t[j]))) ++j;
        } else {
          j += t[j] == '\\' && j + 1 < n ? 2 : 1;
        }
      }
      end = j < n && t[j] == c ? j + 1 : j;
    }
    std::fill(cls.begin() + long(i), cls.begin() + long(end), k);
    i = end;
  }
  return cls;
}

// JavaScript: comments, quoted strings, template literals with nested
// substitutions, and regular-expression literals where the previous
// significant token leaves room for an operand.
std::string referenceJs(const std::string& t) {
  std::string cls(t.size(), 'o');
  const std::size_t n = t.size();
  enum Mode { CODE, TEMPLATE };
  struct Frame {
    Mode mode;
    int braces;
  };
  std::vector<Frame> stack{{CODE, 0}};
  // What the last significant token was: true when an operand may follow.
  bool operandNext = true;
  static const std::set<std::string> prefixWords = {"return", "typeof", "instanceof", "in",   "of",    "new",  "delete",
                                                    "void",   "throw",  "case",       "do",   "else",  "yield", "await"};
  std::size_t i = 0;
  // A template's text from i up to "${" (pushing a frame for the
  // substitution's code) or "`" (popping the template's frame).
  auto templateText = [&]() {
    std::size_t j = i;
    while (j < n) {
      if (t[j] == '\\') {
        j += 2;
      } else if (t[j] == '`') {
        ++j;
        stack.pop_back();
        operandNext = false;
        break;
      } else if (t[j] == '$' && j + 1 < n && t[j + 1] == '{') {
        j += 2;
        stack.push_back({CODE, 0});
        operandNext = true;
        break;
      } else {
        ++j;
      }
    }
    j = std::min(j, n);
    std::fill(cls.begin() + long(i), cls.begin() + long(j), 's');
    i = j;
  };
  while (i < n) {
    if (stack.back().mode == TEMPLATE) {
      templateText();
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(t[i]);
    const char d = i + 1 < n ? t[i + 1] : '\0';
    if (c == '/' && d == '/') {
      std::size_t e = t.find('\n', i);
      if (e == std::string::npos) e = n;
      std::fill(cls.begin() + long(i), cls.begin() + long(e), 'c');
      i = e;
    } else if (c == '/' && d == '*') {
      std::size_t e = t.find("*/", i + 2);
      e = e == std::string::npos ? n : e + 2;
      std::fill(cls.begin() + long(i), cls.begin() + long(e), 'c');
      i = e;
    } else if (c == '/' && operandNext) {
      // A literal must close on its line; else the slash is an operator.
      std::size_t j = i + 1;
      bool inClass = false, closed = false;
      while (j < n && t[j] != '\n') {
        if (t[j] == '\\') {
          if (j + 1 < n && t[j + 1] == '\n') break;
          j += 2;
          continue;
        }
        if (t[j] == '[') inClass = true;
        if (t[j] == ']') inClass = false;
        if (t[j] == '/' && !inClass) {
          closed = true;
          ++j;
          while (j < n && (std::isalnum(static_cast<unsigned char>(t[j])) || t[j] == '_' || t[j] == '$')) ++j;
          break;
        }
        ++j;
      }
      if (closed) {
        std::fill(cls.begin() + long(i), cls.begin() + long(j), 'r');
        i = j;
        operandNext = false;
      } else {
        ++i;
        operandNext = true;
      }
    } else if (c == '"' || c == '\'') {
      std::size_t j = i + 1;
      while (j < n && t[j] != char(c) && t[j] != '\n') j += t[j] == '\\' && j + 1 < n ? 2 : 1;
      if (j < n && t[j] == char(c)) ++j;
      std::fill(cls.begin() + long(i), cls.begin() + long(j), 's');
      i = j;
      operandNext = false;
    } else if (c == '`') {
      cls[i] = 's';
      ++i;
      stack.push_back({TEMPLATE, 0});
    } else if (c == '{') {
      ++stack.back().braces;
      ++i;
      operandNext = true;
    } else if (c == '}') {
      if (stack.size() > 1 && stack.back().braces == 0) {
        // Closes a substitution: back into the template's text.
        stack.pop_back();
        std::size_t from = i;
        ++i;
        templateText();
        cls[from] = 's';
      } else {
        if (stack.back().braces > 0) --stack.back().braces;
        ++i;
        operandNext = true;
      }
    } else if (isIdentByte(c)) {
      std::size_t j = i;
      while (j < n && isIdentByte(static_cast<unsigned char>(t[j]))) ++j;
      operandNext = prefixWords.count(t.substr(i, j - i)) > 0;
      i = j;
    } else if (c == ')' || c == ']') {
      ++i;
      operandNext = false;
    } else if (std::isspace(c)) {
      ++i;
    } else {
      ++i;
      operandNext = true;
    }
  }
  return cls;
}

// XML: comments, CDATA sections, and the quoted values of attributes
// (Name Eq AttValue) inside start tags and processing instructions.
std::string referenceXml(const std::string& t) {
  std::string cls(t.size(), 'o');
  const std::size_t n = t.size();
  std::size_t i = 0;
  auto mark = [&](std::size_t b, std::size_t e, char k) { std::fill(cls.begin() + long(b), cls.begin() + long(e), k); };
  while (i < n) {
    if (t.compare(i, 4, "<!--") == 0) {
      std::size_t e = t.find("-->", i + 4);
      e = e == std::string::npos ? n : e + 3;
      mark(i, e, 'c');
      i = e;
    } else if (t.compare(i, 9, "<![CDATA[") == 0) {
      std::size_t e = t.find("]]>", i + 9);
      e = e == std::string::npos ? n : e + 3;
      mark(i, e, 'x');
      i = e;
    } else if (t[i] == '<' && i + 1 < n && t[i + 1] != '!' && t[i + 1] != '/' && !std::isspace((unsigned char)t[i + 1])) {
      // A start tag or processing instruction: values after "=".
      std::size_t j = i + 1;
      bool afterEq = false;
      while (j < n && t[j] != '>') {
        if (t[j] == '=') {
          afterEq = true;
          ++j;
        } else if ((t[j] == '"' || t[j] == '\'') && afterEq) {
          std::size_t e = t.find(t[j], j + 1);
          if (e == std::string::npos) break;
          mark(j, e + 1, 's');
          j = e + 1;
          afterEq = false;
        } else {
          if (!std::isspace((unsigned char)t[j])) afterEq = false;
          ++j;
        }
      }
      i = j < n ? j + 1 : n;
    } else {
      ++i;
    }
  }
  return cls;
}

// ---------------------------------------------------------------- the editors' side

// One letter per character, from the editor's runs.
std::string editorClasses(editor::Editor& e, const std::map<const nme::text::TextFormat*, char>& kinds, int length) {
  std::string out(std::size_t(length), 'o');
  for (const auto& r : *e.textRuns_) {
    auto it = kinds.find(e.runFormat(r).get());
    if (it == kinds.end()) continue;
    for (int i = r.beginIndex; i < r.endIndex && i < length; ++i) out[std::size_t(i)] = it->second;
  }
  return out;
}

// The reference's bytes down to one letter per character; regular
// expressions count as strings, as the editor colours them.
std::string perChar(const std::string& text, const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    out += bytes[i] == 'r' ? 's' : bytes[i];
  }
  return out;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string s = ss.str();
  // The editor works on "\n" line ends.
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  return s;
}

// The files under the roots with the extension, by content (the same file
// is often installed under several names), in a stable order.
std::vector<fs::path> filesUnder(const std::vector<std::string>& roots, const std::string& ext, std::size_t limit) {
  std::vector<fs::path> all;
  for (const auto& root : roots) {
    std::error_code ec;
    if (!fs::exists(root, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (it->is_regular_file(ec) && it->path().extension() == ext) all.push_back(it->path());
    }
  }
  std::sort(all.begin(), all.end());
  std::vector<fs::path> out;
  std::set<std::size_t> seen;
  for (const auto& p : all) {
    const std::string text = readFile(p);
    if (text.empty() || !seen.insert(std::hash<std::string>{}(text)).second) continue;
    out.push_back(p);
    if (out.size() == limit) break;
  }
  return out;
}

struct Agreement {
  std::size_t same = 0, total = 0;
  double ratio() const { return total ? double(same) / double(total) : 1.0; }
};

template <class E, class Kinds, class Reference>
void checkFiles(const std::vector<fs::path>& files, Kinds kinds, Reference reference, double perFile, double overall) {
  ASSERT_FALSE(files.empty()) << "no files to check: scripts/setup installs them";
  Agreement all;
  for (const auto& path : files) {
    const std::string text = readFile(path);
    E e;
    edtest::scanAll(e, text);
    const int length = env::Env::uLength(text);
    const std::string ours = editorClasses(e, kinds(e), length);
    const std::string theirs = perChar(text, reference(text));
    ASSERT_EQ(ours.size(), theirs.size()) << path;
    Agreement one;
    one.total = ours.size();
    std::size_t firstDiff = std::string::npos;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      if (ours[i] == theirs[i])
        ++one.same;
      else if (firstDiff == std::string::npos)
        firstDiff = i;
    }
    EXPECT_GE(one.ratio(), perFile) << path << ": first difference at character " << firstDiff << ": "
                                    << env::Env::uSubstr(text, int(firstDiff), 60);
    all.same += one.same;
    all.total += one.total;
  }
  EXPECT_GE(all.ratio(), overall);
  std::cout << files.size() << " files, " << all.total << " characters, agreement " << all.ratio() * 100 << "%\n";
}

std::map<const nme::text::TextFormat*, char> tokenKinds(editor::TokenEditor& e) {
  return {{e._comment_format.get(), 'c'}, {e._string_format.get(), 's'}};
}

std::map<const nme::text::TextFormat*, char> xmlKinds(editor::XmlEditor& e) {
  return {{e._comment_format.get(), 'c'}, {e._cdata_format.get(), 'x'}, {e._string_format.get(), 's'}};
}

const std::vector<std::string> JS_ROOTS = {"/usr/share/javascript"};
const std::vector<std::string> LUA_ROOTS = {"/usr/share/lua"};
const std::vector<std::string> XML_ROOTS = {"/usr/share/fontconfig", "/usr/share/glib-2.0/schemas",
                                            "/usr/share/icons/Adwaita/scalable"};

class RealFiles : public ::testing::Test {
 protected:
  void SetUp() override { env::Env::UNIT_TESTING = true; }
  void TearDown() override { env::Env::UNIT_TESTING = false; }
};

TEST_F(RealFiles, JavaScriptAgreesWithTheGrammar) {
  checkFiles<editor::JavaScriptEditor>(filesUnder(JS_ROOTS, ".js", 300), tokenKinds, referenceJs, 0.99, 0.999);
}

TEST_F(RealFiles, LuaAgreesWithTheGrammar) {
  checkFiles<editor::LuaEditor>(filesUnder(LUA_ROOTS, ".lua", 200), tokenKinds, referenceLua, 0.999, 0.9999);
}

TEST_F(RealFiles, XmlAgreesWithTheGrammar) {
  auto files = filesUnder(XML_ROOTS, ".conf", 60);
  auto schemas = filesUnder(XML_ROOTS, ".xml", 60);
  files.insert(files.end(), schemas.begin(), schemas.end());
  auto svg = filesUnder(XML_ROOTS, ".svg", 100);
  files.insert(files.end(), svg.begin(), svg.end());
  checkFiles<editor::XmlEditor>(files, xmlKinds, referenceXml, 0.99, 0.999);
}

// Edits anywhere in a real file, each highlighted from where it was made
// over the runs of the one before, and scans cut short on the way: the
// runs end up those of a scan of the final text from its start.
TEST_F(RealFiles, IncrementalPassesGiveTheColoursOfAFullScan) {
  std::mt19937 rng(7);
  const std::vector<std::string> inserts = {"/", "`", "${", "}", "'", "\"", "*/", "/*", "\n", "x", "[[", "--", "]=]", "(", ")"};
  auto files = filesUnder(JS_ROOTS, ".js", 3);
  auto lua = filesUnder(LUA_ROOTS, ".lua", 3);
  ASSERT_FALSE(files.empty());
  ASSERT_FALSE(lua.empty());
  files.insert(files.end(), lua.begin(), lua.end());
  for (const auto& path : files) {
    std::string text = readFile(path).substr(0, 30000);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    const bool js = path.extension() == ".js";
    editor::JavaScriptEditor jsEditor;
    editor::LuaEditor luaEditor;
    editor::TokenEditor& e = js ? static_cast<editor::TokenEditor&>(jsEditor) : luaEditor;
    edtest::scanAll(e, text);
    for (int step = 0; step < 40; ++step) {
      const int length = env::Env::uLength(text);
      const int at = std::uniform_int_distribution<int>(0, length)(rng);
      const int removed = std::uniform_int_distribution<int>(0, std::min(3, length - at))(rng);
      const std::string& ins = inserts[std::uniform_int_distribution<std::size_t>(0, inserts.size() - 1)(rng)];
      text = env::Env::uSubstr(text, 0, at) + ins + env::Env::uSubstr(text, at + removed, length);
      if (step % 3 == 0) {
        // Cut short after some tokens, as a new edit cuts a pass.
        int left = std::uniform_int_distribution<int>(1, 400)(rng);
        e.highlightProcess(
            text, at, -1, -1, [&] { return --left == 0; }, nullptr);
      } else {
        edtest::scanAll(e, text, at);
      }
    }
    edtest::scanAll(e, text, std::uniform_int_distribution<int>(0, env::Env::uLength(text))(rng));
    editor::JavaScriptEditor jsFresh;
    editor::LuaEditor luaFresh;
    editor::TokenEditor& fresh = js ? static_cast<editor::TokenEditor&>(jsFresh) : luaFresh;
    edtest::scanAll(fresh, text);
    const int length = env::Env::uLength(text);
    EXPECT_EQ(editorClasses(e, tokenKinds(e), length), editorClasses(fresh, tokenKinds(fresh), length)) << path;
    ASSERT_EQ(e.textRuns_->size(), fresh.textRuns_->size()) << path;
    for (std::size_t i = 0; i < e.textRuns_->size(); ++i) {
      const auto& a = (*e.textRuns_)[i];
      const auto& b = (*fresh.textRuns_)[i];
      ASSERT_TRUE(a.beginIndex == b.beginIndex && a.endIndex == b.endIndex && a.blockBack == b.blockBack)
          << path << " run " << i;
    }
  }
}


// Edits anywhere in real files, each pass told the edit it follows, as the
// editor's own pass is: a scan that meets the old runs behind the edit
// ends there and the runs behind it move with the edit. After every step
// the runs are those of a full scan of the text; a pass cut short is
// finished by a pass that follows no edit, as the worker's is.
TEST_F(RealFiles, PassesThatFollowAnEditGiveTheRunsOfAFullScan) {
  std::mt19937 rng(11);
  const std::vector<std::string> inserts = {"x",  " ",  "/",    "`",    "${",  "}",   "'",  "\"",   "*/",   "/*",
                                            "\n", "[[", "--",   "]=]",  "(",   "é",   "<a", ">",    "<!--", "-->",
                                            "=\"", "ab", "\n\n", "-- x", "]]",  "<b/>", "\\", "/x/g", "<![CDATA[", "]]>"};
  auto files = filesUnder(JS_ROOTS, ".js", 2);
  for (const auto& more : {filesUnder(LUA_ROOTS, ".lua", 2), filesUnder(XML_ROOTS, ".conf", 2)})
    files.insert(files.end(), more.begin(), more.end());
  ASSERT_GE(files.size(), 3u);
  // XML restarts at the construct that holds an edit, so that text typed
  // just before a tag may leave the text before it in two runs: there the
  // colours are compared, elsewhere the runs themselves.
  auto colours = [](editor::Editor& e, int length) {
    std::vector<int> out(std::size_t(length), -1);
    for (const auto& r : *e.textRuns_)
      for (int i = r.beginIndex; i < r.endIndex && i < length; ++i)
        out[std::size_t(i)] =
            e.runFormat(r)->color.value_or(-1) + (e.runFormat(r)->bold.value_or(false) ? 1 << 24 : 0);
    return out;
  };
  auto same = [&](editor::Editor& e, editor::Editor& fresh, bool xml, int length) {
    e.settleRuns();
    if (xml) return colours(e, length) == colours(fresh, length) ? std::string() : std::string("colours");
    if (e.textRuns_->size() != fresh.textRuns_->size()) return std::string("run count");
    for (std::size_t i = 0; i < e.textRuns_->size(); ++i) {
      const auto& a = (*e.textRuns_)[i];
      const auto& b = (*fresh.textRuns_)[i];
      if (a.beginIndex != b.beginIndex || a.endIndex != b.endIndex || a.blockBack != b.blockBack ||
          a.beginByte != b.beginByte || a.scanState != b.scanState ||
          e.runFormat(a)->color != fresh.runFormat(b)->color || e.runFormat(a)->bold != fresh.runFormat(b)->bold)
        return "run " + std::to_string(i);
    }
    return std::string();
  };
  for (const auto& path : files) {
    std::string text = readFile(path).substr(0, 20000);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    const std::string ext = path.extension().string();
    auto make = [&]() -> std::unique_ptr<editor::Editor> {
      if (ext == ".js") return std::make_unique<editor::JavaScriptEditor>();
      if (ext == ".lua") return std::make_unique<editor::LuaEditor>();
      return std::make_unique<editor::XmlEditor>();
    };
    auto e = make();
    edtest::scanAll(*e, text);
    for (int step = 0; step < 60; ++step) {
      const int length = env::Env::uLength(text);
      const int at = std::uniform_int_distribution<int>(0, length)(rng);
      const int removed = std::uniform_int_distribution<int>(0, std::min(3, length - at))(rng);
      const std::string& ins = inserts[std::uniform_int_distribution<std::size_t>(0, inserts.size() - 1)(rng)];
      const std::string next = env::Env::uSubstr(text, 0, at) + ins + env::Env::uSubstr(text, at + removed, length);
      e->followEdit(at, at + removed, env::Env::uLength(ins),
                    std::ptrdiff_t(next.size()) - std::ptrdiff_t(text.size()));
      text = next;
      if (step % 4 == 0) {
        int left = std::uniform_int_distribution<int>(1, 40)(rng);
        if (!e->highlightProcess(
                text, at, -1, -1, [&] { return --left == 0; }, nullptr))
          edtest::scanAll(*e, text, at);
      } else {
        edtest::scanAll(*e, text, at);
      }
      auto fresh = make();
      edtest::scanAll(*fresh, text);
      const std::string wrong = same(*e, *fresh, ext == ".conf", env::Env::uLength(text));
      ASSERT_EQ(wrong, "") << path << " step " << step << " at " << at;
    }
  }
}

}  // namespace
