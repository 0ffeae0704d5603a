#include "rt/EReg.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/OwnWork.h"
#include "rt/Record.h"
#include "rt/ScopeGuard.h"
#include "rt/Utf8.h"

namespace rt {

namespace {

// Bounds on one match: a pattern that backtracks without end on some text
// stops with an error instead of holding its thread.
constexpr uint32_t MATCH_LIMIT = 5'000'000;
// Bounds on a walk over every match (split, replace, map with "g"): each
// search first runs within FREE_STEPS, which keeps the whole walk linear in
// the text; a search that needs more runs again with larger limits, paid from
// a budget of WALK_BUDGET steps for the whole walk.
constexpr uint32_t FREE_STEPS = 10'000;
constexpr uint64_t WALK_BUDGET = 4ull * MATCH_LIMIT;
constexpr uint32_t DEPTH_LIMIT = 1'000'000;
constexpr uint32_t HEAP_LIMIT_KIB = 64 * 1024;

std::string pcreMessage(int code) {
  PCRE2_UCHAR buffer[256];
  if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "error " + std::to_string(code);
  return reinterpret_cast<const char*>(buffer);
}

// Each thread matches with its own context and machine-code stack (a JIT
// stack must not be shared between threads).
class MatchContext {
 public:
  MatchContext()
      : context_(pcre2_match_context_create(nullptr)),
        stack_(pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr)) {
    pcre2_set_match_limit(context_, MATCH_LIMIT);
    pcre2_set_depth_limit(context_, DEPTH_LIMIT);
    pcre2_set_heap_limit(context_, HEAP_LIMIT_KIB);
    if (stack_) pcre2_jit_stack_assign(context_, nullptr, stack_);
  }
  ~MatchContext() {
    pcre2_match_context_free(context_);
    pcre2_jit_stack_free(stack_);
  }
  pcre2_match_context* get() const { return context_; }

 private:
  pcre2_match_context* context_;
  pcre2_jit_stack* stack_;
};

pcre2_match_context* matchContext() {
  thread_local MatchContext context;
  return context.get();
}

// The length of the character at pos, so that the search never resumes
// inside a UTF-8 sequence.
size_t charLength(std::string_view text, size_t pos) {
  uint32_t code;
  return pos < text.size() ? Utf8::decodeAt(text, pos, code) : 1;
}

}  // namespace

EReg::EReg(std::string_view pattern, std::string_view options) {
  uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  for (char option : options) {
    switch (option) {
      case 'i': flags |= PCRE2_CASELESS; break;
      case 'm': flags |= PCRE2_MULTILINE; break;
      case 's': flags |= PCRE2_DOTALL; break;
      case 'g': global_ = true; break;
      case 'u': break;
      default: throw Error("Invalid regular expression option: " + std::string(1, option));
    }
  }
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  // An empty view may have no data pointer, which the library refuses.
  auto source = reinterpret_cast<PCRE2_SPTR>(pattern.empty() ? "" : pattern.data());
  pcre2_code* code = pcre2_compile(source, pattern.size(), flags, &errorCode, &errorOffset, nullptr);
  if (code == nullptr)
    throw Error("Invalid regular expression \"" + std::string(pattern) + "\": " + pcreMessage(errorCode) +
                " at offset " + std::to_string(errorOffset));
  code_.reset(code, pcre2_code_free);
  // Compiled to machine code where the library can: the interpreter would
  // check the whole subject for valid UTF-8 on every call, which makes a
  // walk over all matches of a long text quadratic.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  uint32_t captures = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
  groups_ = int(captures);
  data_ = pcre2_match_data_create_from_pattern(code, nullptr);
  if (data_ == nullptr) throw Error(std::string("Out of memory for a regular expression"));
}

EReg::EReg(const EReg& from, Aside) : code_(from.code_), groups_(from.groups_), global_(from.global_) {
  data_ = pcre2_match_data_create_from_pattern(code_.get(), nullptr);
  if (data_ == nullptr) throw Error(std::string("Out of memory for a regular expression"));
}

EReg::~EReg() { pcre2_match_data_free(data_); }

template <class Work>
auto EReg::aside(std::string_view text, Work work) -> decltype(work(*this)) {
  if (!longWork(text.size())) return work(*this);
  std::unique_ptr<EReg> mine(new EReg(*this, Aside{}));
  // Back in the turn, whether the work gave a result or failed: its last
  // search is this EReg's.
  auto handOver = onExit([&] {
    std::swap(subject_, mine->subject_);
    std::swap(data_, mine->data_);
    hasMatch_ = mine->hasMatch_;
    ++generation_;  // a walk of another thread that waits in a callback takes its text back
    std::size_t old = mine->subject_.size();
    dropWithoutTurn(std::move(mine), old);
  });
  return withoutTurn(text.size(), [&] { return work(*mine); });
}

bool EReg::exec(size_t start, size_t end, uint64_t* walkBudget) {
  hasMatch_ = false;
  if (start > end) return false;
  auto subject = reinterpret_cast<PCRE2_SPTR>(subject_.data());
  pcre2_match_context* context = matchContext();
  auto run = [&](uint32_t limit) {
    pcre2_set_match_limit(context, limit);
    int rc = pcre2_match(code_.get(), subject, end, start, 0, data_, context);
    // A pattern too deep for the machine-code stack runs again interpreted.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
      rc = pcre2_match(code_.get(), subject, end, start, PCRE2_NO_JIT, data_, context);
    return rc;
  };
  int rc;
  if (!walkBudget) {
    rc = run(MATCH_LIMIT);
  } else {
    uint32_t limit = FREE_STEPS;
    while ((rc = run(limit)) == PCRE2_ERROR_MATCHLIMIT && limit < MATCH_LIMIT) {
      limit = std::min(MATCH_LIMIT, limit * 8);
      if (*walkBudget < limit) break;
      *walkBudget -= limit;
    }
  }
  if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL) return false;
  if (rc < 0) throw Error("Regular expression failed: " + pcreMessage(rc));
  hasMatch_ = true;
  return true;
}

void EReg::setSubject(std::string_view text) {
  ++generation_;
  subject_.assign(text);
}

bool EReg::match(std::string_view text) {
  return aside(text, [text](EReg& r) {
    r.setSubject(text);
    return r.exec(0, r.subject_.size());
  });
}

bool EReg::matchSub(std::string_view text, int pos, int len) {
  return aside(text, [text, pos, len](EReg& r) {
    r.setSubject(text);
    if (pos < 0 || size_t(pos) > r.subject_.size()) {
      r.hasMatch_ = false;
      return false;
    }
    size_t end = len < 0 ? r.subject_.size() : std::min(r.subject_.size(), size_t(pos) + size_t(len));
    return r.exec(size_t(pos), end);
  });
}

void EReg::requireMatch() const {
  if (!hasMatch_) throw Error(std::string("No string matched"));
}

size_t EReg::matchStart() const { return pcre2_get_ovector_pointer(data_)[0]; }

size_t EReg::matchEnd() const { return pcre2_get_ovector_pointer(data_)[1]; }

std::optional<std::string> EReg::matched(int n) const {
  requireMatch();
  if (n < 0 || n > groups_) throw Error("Invalid group " + std::to_string(n));
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
  if (uint32_t(n) >= pcre2_get_ovector_count(data_) || ovector[2 * n] == PCRE2_UNSET) return std::nullopt;
  return subject_.substr(ovector[2 * n], ovector[2 * n + 1] - ovector[2 * n]);
}

std::string EReg::matchedLeft() const {
  requireMatch();
  return subject_.substr(0, matchStart());
}

std::string EReg::matchedRight() const {
  requireMatch();
  return subject_.substr(matchEnd());
}

EReg::Pos EReg::matchedPos() const {
  requireMatch();
  return Pos{int(matchStart()), int(matchEnd() - matchStart())};
}

// Calls onMatch(begin, end) for the first match of text, or for every match
// with "g"; the match state is that match's while onMatch runs. text stays
// as it is for the whole walk. Whatever ran on this EReg meanwhile (a
// callback's own matches, another thread's walk while the callback ran) the
// walk goes on over its own text: it takes it back as the subject before
// each search, as a new subject, so that any other walk notices in turn.
template <class OnMatch>
void EReg::eachMatch(std::string_view text, OnMatch onMatch) {
  setSubject(text);
  unsigned mine = generation_;
  uint64_t budget = WALK_BUDGET;
  for (size_t pos = 0; pos <= text.size();) {
    if (generation_ != mine) {
      setSubject(text);
      mine = generation_;
    }
    if (!exec(pos, text.size(), &budget)) break;
    size_t begin = matchStart(), end = matchEnd();
    onMatch(begin, end);
    if (!global_) break;
    pos = end > begin ? end : end + charLength(text, end);
  }
}

std::vector<std::string> EReg::splitHere(std::string_view text) {
  std::vector<std::string> pieces;
  size_t pieceStart = 0;
  eachMatch(text, [&](size_t begin, size_t end) {
    if (begin == end && (begin == pieceStart || begin == text.size())) return;
    pieces.emplace_back(text.substr(pieceStart, begin - pieceStart));
    pieceStart = end;
  });
  pieces.emplace_back(text.substr(pieceStart));
  return pieces;
}

std::vector<std::string> EReg::split(std::string_view text) {
  return aside(text, [text](EReg& r) { return r.splitHere(text); });
}

Dynamic EReg::splitToValues(std::string_view text) {
  return aside(text, [text](EReg& r) { return Conv<std::vector<std::string>>::to(r.splitHere(text)); });
}

std::string EReg::replace(std::string_view text, std::string_view by) {
  return aside(text, [text, by](EReg& r) {
    std::string out;
    size_t last = 0;
    r.eachMatch(text, [&](size_t begin, size_t end) {
      out.append(text, last, begin - last);
      for (size_t i = 0; i < by.size(); ++i) {
        char c = by[i];
        char next = i + 1 < by.size() ? by[i + 1] : '\0';
        if (c == '$' && next == '$') {
          out += '$';
          ++i;
        } else if (c == '$' && next >= '1' && next <= '9' && next - '0' <= r.groups_) {
          out += r.matched(next - '0').value_or("");
          ++i;
        } else {
          out += c;
        }
      }
      last = end;
    });
    out.append(text.substr(last));
    return out;
  });
}

std::string EReg::map(std::string_view text, const std::function<std::string(EReg&)>& f) {
  const std::string own(text);  // the callback may change what text views
  std::string out;
  size_t last = 0;
  eachMatch(own, [&](size_t begin, size_t end) {
    out.append(own, last, begin - last);
    out += f(*this);
    last = end;
  });
  out.append(own, last);
  return out;
}

QN_REGISTER_CLASS(EReg, "EReg", Object) {
  c.ctor<std::string, std::string>();
  c.method("match", &EReg::match);
  c.method("matched", &EReg::matched);
  c.method("matchedLeft", &EReg::matchedLeft);
  c.method("matchedRight", &EReg::matchedRight);
  c.methodFn("matchedPos", 0, [](Object* o, DynamicArgs) {
    EReg::Pos p = static_cast<EReg*>(o)->matchedPos();
    return makeRecord({{"pos", p.pos}, {"len", p.len}});
  });
  c.methodFn("matchSub", 3, [](Object* o, DynamicArgs a) {
    return Dynamic(static_cast<EReg*>(o)->matchSub(argAt<std::string>(a, 0), argAt<int>(a, 1),
                                                   argAt<std::optional<int>>(a, 2).value_or(-1)));
  });
  c.method("split", &EReg::splitToValues);
  c.method("replace", &EReg::replace);
  c.methodFn("map", 2, [](Object* o, DynamicArgs a) {
    Dynamic f = argAt<Dynamic>(a, 1);
    return Dynamic(static_cast<EReg*>(o)->map(argAt<std::string>(a, 0), [&f](EReg& r) {
      return f(r.self()).toString();
    }));
  });
}

}  // namespace rt
