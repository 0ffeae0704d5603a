// The SQL helpers of Env: the script runner and paged queries.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Env.h"
#include "db/Connection.h"
#include "db/ResultSet.h"
#include "rt/Error.h"
#include "rt/Trace.h"
#include "sys/io/File.h"

namespace app {
namespace {

bool isSpace(char ch) { return ch == ' ' || (ch >= 9 && ch <= 13); }

std::string trimLeft(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && isSpace(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string trimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && isSpace(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string trim(std::string_view s) { return trimLeft(trimRight(s)); }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool endsWith(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }
bool contains(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

bool opens(std::string_view t, std::string_view word) {
  std::string w(word);
  return t == word || endsWith(t, " " + w) || startsWith(t, w + " ") || contains(t, " " + w + " ");
}

bool closes(std::string_view t) {
  return t == "end" || endsWith(t, " end") || endsWith(t, ";end") || startsWith(t, "end ") || contains(t, " end ");
}

// begin and case open a block, end closes one; at most one step per text.
int applyBlockRule(std::string_view t, int depth) {
  if (opens(t, "begin") || opens(t, "case")) return depth + 1;
  if (depth > 0 && closes(t)) return depth - 1;
  return depth;
}

// Quotes of one kind inside a string of the other kind do not count.
struct QuoteScan {
  bool single = false;
  bool dbl = false;
  bool inside() const { return single || dbl; }
  void over(std::string_view text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < text.size(); ++i) {
      char ch = text[i];
      if (!dbl && ch == '\'') {
        single = !single;
      } else if (!single && ch == '"') {
        dbl = !dbl;
      }
    }
  }
};

std::size_t lastCharOf(const std::string& s) { return s.empty() ? 0 : s.size() - 1; }

// Cuts a script into statements line by line and runs each as it completes.
class ScriptSplitter {
 public:
  explicit ScriptSplitter(db::Connection& connection) : connection_(connection) {}

  void line(std::string line) {
    cutComment(line);
    QuoteScan scan;
    std::size_t scanPos = 0;  // in pending_; the scan goes on into the line
    bool outside = true;      // a line without ";" counts as outside quotes
    std::size_t from = 0;     // the rest of the line starts here
    for (std::size_t s; (s = line.find(';', from)) != std::string::npos;) {
      scan.over(pending_, scanPos, pending_.size());
      scan.over(line, from, s);
      // The text after a ";" inside quotes goes on with the same literal.
      bool continuesLiteral = !outside;
      outside = !scan.inside();
      std::string part = line.substr(from, s - from);
      if (outside) {
        part = continuesLiteral ? trimRight(part) : trim(part);
        depth_ = applyBlockRule(lower(trim(part)), depth_);
        if (!pending_.empty() && !continuesLiteral) part = " " + part;
      }
      pending_ += part;
      from = s + 1;
      if (!outside || depth_ != 0) {
        pending_ += ";";
      } else {
        flush();
      }
      scanPos = lastCharOf(pending_);
    }
    std::string rest = line.substr(from);
    if (outside) {
      rest = trimLeft(rest);
      if (!pending_.empty()) {
        depth_ = applyBlockRule(lower(rest), depth_);
        rest = " " + rest;
      } else if (opens(lower(rest), "begin")) {
        // A trigger whose BEGIN ends its header line: the body follows.
        ++depth_;
      }
    }
    pending_ += rest;
  }

  void finish() { flush(); }

 private:
  // Each "--" is checked by a scan from the last character of pending_; as
  // every scan starts there, one scan carried from each "--" to the next gives
  // the same answers.
  void cutComment(std::string& line) const {
    QuoteScan scan;
    scan.over(pending_, lastCharOf(pending_), pending_.size());
    std::size_t scanned = 0;
    for (std::size_t p = line.find("--"); p != std::string::npos; p = line.find("--", p + 2)) {
      scan.over(line, scanned, p);
      scanned = p;
      if (!scan.inside()) {
        line.resize(p);
        return;
      }
    }
  }

  void flush() {
    std::string statement = trim(pending_);
    pending_.clear();
    if (!statement.empty()) connection_.request(statement);
  }

  db::Connection& connection_;
  std::string pending_;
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
  if (useTransaction) {
    try {
      c.request("BEGIN TRANSACTION");
    } catch (...) {
      closeFile();
      throw;
    }
  }
  try {
    ScriptSplitter splitter(c);
    if (file) {
      for (;;) {
        std::string line = readUtf8Line(*file);
        bool last = file->eof();
        if (!last || !line.empty()) splitter.line(std::move(line));
        if (last) break;
      }
    } else {
      for (std::string& line : splitLines(text)) splitter.line(std::move(line));
    }
    splitter.finish();
  } catch (...) {
    if (useTransaction) {
      // The statement's own error is the one to report; SQLite may already
      // have ended the transaction itself.
      try {
        c.request("ROLLBACK");
      } catch (const rt::Error& e) {
        QN_TRACE(std::string("ROLLBACK after a failed script failed too: ") + e.message());
      }
    }
    closeFile();
    throw;
  }
  // A COMMIT that fails is rolled back by the connection.
  if (useTransaction) c.request("COMMIT");
  closeFile();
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

}  // namespace app
