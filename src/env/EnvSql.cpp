// The SQL helpers of Env: the script runner and paged queries.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/Connection.h"
#include "db/ResultSet.h"
#include "env/Env.h"
#include "rt/Error.h"
#include "rt/ScopeGuard.h"
#include "sys/io/File.h"

namespace env {
namespace {

bool isSpace(char ch) { return ch == ' ' || (ch >= 9 && ch <= 13); }

std::string_view trimLeft(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && isSpace(s[b])) ++b;
  return s.substr(b);
}

std::string_view trimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && isSpace(s[e - 1])) --e;
  return s.substr(0, e);
}

std::string_view trim(std::string_view s) { return trimLeft(trimRight(s)); }

bool isWordChar(unsigned char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '$' ||
         ch >= 0x80;
}

bool wordIs(std::string_view word, std::string_view lowerName) {
  if (word.size() != lowerName.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char ch = word[i];
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (ch != lowerName[i]) return false;
  }
  return true;
}

// Cuts a script into statements line by line and runs each as it completes.
// The scanner's state (inside a quoted text or identifier, inside a /* */
// comment, inside a trigger's body) carries from line to line, so a literal
// spanning lines keeps its line breaks and any "--" or ";" in it, and each
// line is looked at once. A ";" ends a statement except inside a CREATE
// TRIGGER's body, where BEGIN and CASE open and END closes a block; no other
// statement can hold a ";" outside quotes.
//
// Outside quotes the lines of a statement are trimmed and joined by one space;
// a ";" kept inside a trigger is followed by the next part after one space.
class ScriptSplitter {
 public:
  ScriptSplitter(db::Connection& connection, std::string_view lineBreak)
      : connection_(connection), lineBreak_(lineBreak) {}

  void line(std::string_view line) {
    if (quote_) {
      pending_ += lineBreak_;
    } else if (blockComment_) {
      pending_ += ' ';
    }
    // A part starting inside quotes continues the literal unchanged.
    bool partInside = quote_ || blockComment_;
    std::size_t from = 0;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
      unsigned char ch = static_cast<unsigned char>(line[i]);
      if (quote_) {
        if (ch == quote_) quote_ = 0;  // a doubled quote closes and opens again
        ++i;
      } else if (blockComment_) {
        if (ch == '*' && i + 1 < n && line[i + 1] == '/') {
          blockComment_ = false;
          ++i;
        }
        ++i;
      } else if (ch == '-' && i + 1 < n && line[i + 1] == '-') {
        break;  // the rest of the line is a comment
      } else if (ch == '/' && i + 1 < n && line[i + 1] == '*') {
        endWord(line, i);
        blockComment_ = true;
        i += 2;
      } else if (ch == '\'' || ch == '"' || ch == '`' || ch == '[') {
        endWord(line, i);
        quote_ = ch == '[' ? ']' : ch;
        ++i;
      } else if (ch == ';') {
        endWord(line, i);
        addPart(line.substr(from, i - from), partInside, true);
        partInside = false;
        if (trigger_ && depth_ > 0) {
          pending_ += ';';
        } else {
          flush();
        }
        from = ++i;
      } else {
        if (isWordChar(ch)) {
          if (wordStart_ == std::string_view::npos) wordStart_ = i;
        } else {
          endWord(line, i);
        }
        ++i;
      }
    }
    endWord(line, i);
    addPart(line.substr(from, i - from), partInside, false);
  }

  void finish() { flush(); }

 private:
  void addPart(std::string_view part, bool inside, bool beforeSemicolon) {
    if (inside) {
      pending_ += beforeSemicolon ? trimRight(part) : part;
      return;
    }
    part = beforeSemicolon ? trim(part) : trimLeft(part);
    if (!pending_.empty()) pending_ += ' ';
    pending_ += part;
  }

  void endWord(std::string_view line, std::size_t end) {
    if (wordStart_ == std::string_view::npos) return;
    std::string_view word = line.substr(wordStart_, end - wordStart_);
    wordStart_ = std::string_view::npos;
    // CREATE [TEMP | TEMPORARY] TRIGGER opens a statement with a body.
    if (words_ == 0) {
      creates_ = wordIs(word, "create");
    } else if (creates_ && !trigger_ && (words_ == 1 || words_ == 2)) {
      if (wordIs(word, "trigger")) {
        trigger_ = true;
      } else if (words_ == 2 || !(wordIs(word, "temp") || wordIs(word, "temporary"))) {
        creates_ = false;
      }
    } else if (trigger_) {
      if (wordIs(word, "begin") || wordIs(word, "case")) {
        ++depth_;
      } else if (wordIs(word, "end") && depth_ > 0) {
        --depth_;
      }
    }
    ++words_;
  }

  void flush() {
    std::string_view statement = trim(pending_);
    if (!statement.empty()) connection_.request(std::string(statement));
    pending_.clear();
    words_ = 0;
    creates_ = false;
    trigger_ = false;
    depth_ = 0;
  }

  db::Connection& connection_;
  std::string lineBreak_;
  std::string pending_;
  unsigned char quote_ = 0;  // the closing character while inside quotes
  bool blockComment_ = false;
  std::size_t wordStart_ = std::string_view::npos;  // in the current line
  int words_ = 0;                                   // words of the statement so far
  bool creates_ = false;
  bool trigger_ = false;
  int depth_ = 0;
};

std::vector<std::string> splitLines(const std::string& text) {
  std::string_view sep = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t p; (p = text.find(sep, start)) != std::string::npos; start = p + sep.size())
    lines.push_back(text.substr(start, p - start));
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

void Env::runSQL(const std::shared_ptr<db::Connection>& connection, const std::string& text, bool isFile,
                 bool useTransaction) {
  db::Connection& c = rt::deref(connection);
  std::shared_ptr<sys::io::FileInput> file = isFile ? sys::io::File::read(text) : nullptr;
  auto closeFile = [&] {
    try {
      if (file) file->close();
    } catch (const rt::Error&) {
    }
  };
  auto closing = rt::onExit(closeFile);
  auto run = [&] {
    std::string_view lineBreak = !file && text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    ScriptSplitter splitter(c, lineBreak);
    if (file) {
      for (;;) {
        std::string line = readUtf8Line(*file);
        bool last = file->eof();
        if (!last || !line.empty()) splitter.line(line);
        if (last) break;
      }
    } else {
      for (const std::string& line : splitLines(text)) splitter.line(line);
    }
    splitter.finish();
  };
  if (useTransaction) {
    db::inTransaction(c, run);
  } else {
    run();
  }
}

void Env::selectResultSet(const std::shared_ptr<db::Connection>& connection, int pageSize, const std::string& sql,
                          const std::function<void(int)>& onCount,
                          const std::function<void(const rt::Dynamic&)>& onRow, const std::function<void(int)>& onEnd,
                          const rt::Dynamic& params) {
  db::Connection& c = rt::deref(connection);
  // Each result set goes as soon as it has been read: nothing stays open on
  // the connection, and no finished query holds a lock on the file.
  int total = c.request("SELECT count(*) as Cnt FROM (" + sql + ")", params)->getIntResult(0);
  if (onCount) onCount(total);
  int limit = std::min(pageSize, total);
  int offset = 0;
  int remaining = total;
  while (total > 0) {
    std::shared_ptr<db::ResultSet> page =
        c.request(sql + " LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(offset), params);
    int n = page->get_length();
    offset += n;
    for (rt::Dynamic row; !(row = page->next()).isNull();)
      if (onRow) onRow(row);
    int before = remaining;
    remaining -= n;
    if (n >= before || n == 0) break;
  }
  if (onEnd) onEnd(offset);
}

}  // namespace env
