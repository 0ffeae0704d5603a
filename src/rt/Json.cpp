#include "rt/Json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <type_traits>
#include <memory>
#include <vector>

#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/List.h"
#include "rt/OwnWork.h"
#include "rt/Utf8.h"
#include "rt/Std.h"
#include "rt/XmlTextPosition.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/Turn.h"

namespace rt {

namespace {

const char* firstIllFormedUtf8(const char* from, const char* to) {
  std::string_view all(from, static_cast<size_t>(to - from));
  uint32_t code;
  for (size_t i = 0; i < all.size();) {
    if (static_cast<unsigned char>(all[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t n = Utf8::decodeAt(all, i, code);
    if (n == 1) return from + i;  // a lead byte alone is never well formed
    i += n;
  }
  return nullptr;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  Dynamic run() {
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    skipSpace();
    if (p_ == end_) fail("no value in the text");
    Dynamic v = value(0);
    skipSpace();
    if (p_ != end_) fail("unexpected text after the value");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { failAt(p_, what); }

  [[noreturn]] void failAt(const char* at, const std::string& what) const {
    throw Error("Json parse error: " + what + " at " +
                textPosition(std::string_view(begin_, end_ - begin_), static_cast<size_t>(at - begin_)));
  }

  [[noreturn]] void unexpected() const {
    if (p_ == end_) fail("unexpected end of text");
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c < 0x20 || c >= 0x7F) fail("unexpected byte 0x" + hex2(c));
    fail(std::string("unexpected character '") + static_cast<char>(c) + "'");
  }

  static std::string hex2(unsigned char c) {
    const char* digits = "0123456789ABCDEF";
    return {digits[c >> 4], digits[c & 15]};
  }

  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(const char* word, size_t n) {
    if (static_cast<size_t>(end_ - p_) >= n && std::memcmp(p_, word, n) == 0) {
      p_ += n;
      return true;
    }
    return false;
  }

  Dynamic value(int depth) {
    if (p_ == end_) unexpected();
    switch (*p_) {
      case '{': return object(depth + 1);
      case '[': return array(depth + 1);
      case '"': return Dynamic(string());
      case 't':
        if (literal("true", 4)) return Dynamic(true);
        break;
      case 'f':
        if (literal("false", 5)) return Dynamic(false);
        break;
      case 'n':
        if (literal("null", 4)) return Dynamic();
        break;
      default:
        if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return number();
        break;
    }
    unexpected();
  }

  void enter(int depth) {
    if (depth > Json::MAX_DEPTH) fail("nesting deeper than " + std::to_string(Json::MAX_DEPTH) + " levels");
  }

  Dynamic object(int depth) {
    enter(depth);
    ++p_;
    auto rec = std::make_shared<Record>();
    skipSpace();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return Dynamic::fromObject(rec);
    }
    for (;;) {
      skipSpace();
      if (p_ == end_ || *p_ != '"') {
        if (p_ == end_) fail("unclosed object");
        fail("expected a member name in double quotes");
      }
      std::string key = string();
      skipSpace();
      if (p_ == end_ || *p_ != ':') fail("expected ':' after the member name");
      ++p_;
      skipSpace();
      rec->set(key, value(depth));
      skipSpace();
      if (p_ == end_) fail("unclosed object");
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == '}') {
        ++p_;
        return Dynamic::fromObject(rec);
      }
      fail("expected ',' or '}' in an object");
    }
  }

  Dynamic array(int depth) {
    enter(depth);
    ++p_;
    auto arr = std::make_shared<Array>();
    skipSpace();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return Dynamic::fromObject(arr);
    }
    for (;;) {
      skipSpace();
      arr->items.push_back(value(depth));
      skipSpace();
      if (p_ == end_) fail("unclosed array");
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == ']') {
        ++p_;
        return Dynamic::fromObject(arr);
      }
      fail("expected ',' or ']' in an array");
    }
  }

  Dynamic number() {
    const char* start = p_;
    bool integral = true;
    if (*p_ == '-') ++p_;
    if (p_ < end_ && *p_ == '0') {
      ++p_;
    } else if (p_ < end_ && *p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
      failAt(start, "bad number");
    }
    if (p_ < end_ && *p_ == '.') {
      integral = false;
      ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') failAt(start, "bad number");
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      integral = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') failAt(start, "bad number");
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (integral && p_ - start <= 11) {
      long long v = 0;
      std::from_chars(start, p_, v);
      // "-0" is the negative zero, which only a Float holds.
      if (v == 0 && *start == '-') return Dynamic(-0.0);
      if (v >= INT32_MIN && v <= INT32_MAX) return Dynamic(static_cast<std::int32_t>(v));
    }
    double d = 0;
    if (std::from_chars(start, p_, d).ec != std::errc()) {
      d = Std::parseFloat(std::string_view(start, p_ - start));  // overflow to inf, underflow to 0
    }
    return Dynamic(d);
  }

  // JSON text is UTF-8: an ill-formed byte in a string is refused, so that no
  // such text reaches the program or is written back.
  void checkUtf8(const char* from, const char* to) const {
    if (const char* bad = firstIllFormedUtf8(from, to)) failAt(bad, "invalid UTF-8 in a string");
  }

  unsigned hex4() {
    if (end_ - p_ < 4) fail("bad \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = p_[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else fail("bad \\u escape");
      v = v * 16 + static_cast<unsigned>(d);
    }
    p_ += 4;
    return v;
  }

  std::string string() {
    const char* open = p_;
    ++p_;
    const char* run = p_;
    while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
    checkUtf8(run, p_);
    if (p_ < end_ && *p_ == '"') {
      std::string s(run, p_);
      ++p_;
      return s;
    }
    std::string out(run, p_);
    for (;;) {
      if (p_ == end_) failAt(open, "unclosed string");
      char c = *p_;
      if (c == '"') {
        ++p_;
        return out;
      }
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (c != '\\') {
        const char* r = p_;
        while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
        checkUtf8(r, p_);
        out.append(r, p_);
        continue;
      }
      ++p_;
      if (p_ == end_) failAt(open, "unclosed string");
      char e = *p_++;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            const char* save = p_;
            p_ += 2;
            unsigned low = hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              p_ = save;
            }
          }
          // A lone surrogate cannot be written in UTF-8.
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
          Utf8::appendCodePoint(out, cp);
          break;
        }
        default:
          --p_;
          fail("bad escape \\" + std::string(1, e));
      }
    }
  }

  const char* begin_;
  const char* p_;
  const char* end_;
};

// The text of a value, written as the walk over it (Walk) hands it on: a
// value, a container opened, a member's name, a container closed.
class Text {
 public:
  explicit Text(std::string_view space) : space_(space) {}

  void value(const Dynamic& v) {
    item();
    switch (v.kind()) {
      case Kind::Bool: out_ += v.asBool() ? "true" : "false"; return;
      case Kind::Int: {
        char buf[16];
        auto r = std::to_chars(buf, buf + sizeof buf, v.asInt());
        out_.append(buf, r.ptr);
        return;
      }
      case Kind::Float: number(v.asFloat()); return;
      case Kind::String: quote(v.asString()); return;
      default: out_ += "null"; return;
    }
  }

  void open(char bracket) {
    item();
    out_ += bracket;
    levels_.push_back(Level{bracket == '{', false});
  }

  void key(std::string_view name) {
    Level& level = levels_.back();
    if (level.any) out_ += ',';
    level.any = true;
    newline(levels_.size());
    quote(name);
    out_ += space_.empty() ? ":" : ": ";
  }

  void close(char bracket) {
    bool any = levels_.back().any;
    levels_.pop_back();
    if (any) newline(levels_.size());
    out_ += bracket;
  }

  std::string take() { return std::move(out_); }

 private:
  struct Level {
    bool object;
    bool any;  // holds an item or a member already
  };

  // Before a value: in an array, what parts it from the one before. (In an
  // object the member's name came first and did it.)
  void item() {
    if (levels_.empty() || levels_.back().object) return;
    if (levels_.back().any) out_ += ',';
    levels_.back().any = true;
    newline(levels_.size());
  }

  void newline(size_t level) {
    if (space_.empty()) return;
    out_ += '\n';
    for (size_t i = 0; i < level; ++i) out_ += space_;
  }

  void quote(std::string_view s) {
    out_ += '"';
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c >= 0x80) {
        uint32_t code;
        size_t n = Utf8::decodeAt(s, i, code);
        if (n == 1) throw Error("Json: cannot write a text that is not valid UTF-8");
        i += n - 1;
        continue;
      }
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out_.append(s.data() + start, i - start);
      start = i + 1;
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        default: {
          static const char* digits = "0123456789abcdef";
          out_ += "\\u00";
          out_ += digits[c >> 4];
          out_ += digits[c & 15];
        }
      }
    }
    out_.append(s.data() + start, s.size() - start);
    out_ += '"';
  }

  void number(double d) {
    if (!std::isfinite(d)) {
      out_ += "null";
      return;
    }
    // The shortest text that reads back as the same double.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    out_.append(buf, r.ptr);
  }

  std::string_view space_;
  std::string out_;
  std::vector<Level> levels_;
};

// What a walk hands on, kept to be written later, without the turn: a
// byte for each step, the values themselves (a text's box is never changed
// while others hold it) and copies of the names, each after its length. A
// walk that fails keeps its failure in its place, so that the writing
// raises what the whole write would have raised first.
class Tape {
 public:
  void value(const Dynamic& v) {
    steps_.push_back(VALUE);
    values_.push_back(v);
  }
  void open(char bracket) { steps_.push_back(bracket == '[' ? OPEN_ARRAY : OPEN_OBJECT); }
  void close(char bracket) { steps_.push_back(bracket == ']' ? CLOSE_ARRAY : CLOSE_OBJECT); }
  void key(std::string_view name) {
    steps_.push_back(KEY);
    const auto length = static_cast<uint32_t>(name.size());
    names_.append(reinterpret_cast<const char*>(&length), sizeof length);
    names_.append(name);
  }
  void failed(std::exception_ptr error) { failure_ = std::move(error); }
  size_t size() const { return steps_.size() + values_.size() * sizeof(Dynamic) + names_.size(); }

  void replay(Text& text) const {
    size_t value = 0, name = 0;
    for (uint8_t step : steps_) {
      switch (step) {
        case VALUE: text.value(values_[value++]); break;
        case OPEN_ARRAY: text.open('['); break;
        case OPEN_OBJECT: text.open('{'); break;
        case CLOSE_ARRAY: text.close(']'); break;
        case CLOSE_OBJECT: text.close('}'); break;
        default: {
          uint32_t length;
          std::memcpy(&length, names_.data() + name, sizeof length);
          text.key(std::string_view(names_).substr(name + sizeof length, length));
          name += sizeof length + length;
        }
      }
    }
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  enum Step : uint8_t { VALUE, OPEN_ARRAY, OPEN_OBJECT, CLOSE_ARRAY, CLOSE_OBJECT, KEY };
  std::vector<uint8_t> steps_;
  std::vector<Dynamic> values_;
  std::string names_;
  std::exception_ptr failure_;
};

// The walk over a value that Json writes, handing it on to a Text or a
// Tape. A walk aside runs without the turn, over values the call holds
// alone (see ownedHere); what it meets that others may hold, it takes in
// the turn onto a tape of its own and writes from there.
template <class Out>
class Walk {
 public:
  Walk(Out& out, const Dynamic& replacer, std::vector<const Object*>& active, bool aside = false)
      : out_(out), replacer_(replacer), active_(active), aside_(aside) {}

  void run(const Dynamic& v) { item("", v); }

  // Whether the walk aside may read the value: no other thread can reach a
  // container held once, here (what a script's table became), nor change
  // a text or a number.
  static bool ownedHere(const Dynamic& v) {
    switch (v.kind()) {
      case Kind::Array:
      case Kind::Record: return v.asObject().use_count() == 1;
      case Kind::Object:
      case Kind::Class:
      case Kind::Enum:
      case Kind::Bytes: return false;
      default: return true;
    }
  }

  void write(const Dynamic& v) {
    if constexpr (std::is_same_v<Out, Text>) {
      if (aside_ && !ownedHere(v)) return writeInTheTurn(v);
    }
    // A call that runs alone reads what is not its thread's own in the turn.
    if (v.kind() != Kind::Function)
      if (const Object* o = v.objectPointer()) reaching(*o);
    switch (v.kind()) {
      case Kind::Null:
      case Kind::Function: out_.value(Dynamic()); return;
      case Kind::Bool:
      case Kind::Int:
      case Kind::Float:
      case Kind::String: out_.value(v); return;
      case Kind::Array: {
        const Array* a = v.asArray();
        sequence(a, a->items);
        return;
      }
      case Kind::Record: {
        const Record* r = v.asRecord();
        if (r->size() == 0) {
          out_.open('{');
          out_.close('}');
          return;
        }
        if (replacer_.isFunction()) {
          const std::vector<Record::Field> copy = r->entries();  // the replacer may change the record
          writeFields(r, copy);
        } else {
          writeFields(r, r->entries());
        }
        return;
      }
      case Kind::Object: {
        // A list is a sequence of values, as an array is.
        if (auto list = v.as<List>()) {
          sequence(list.get(), list->items());
          return;
        }
        std::vector<std::string> names = Reflect::fields(v);
        if (names.empty()) {
          out_.open('{');
          out_.close('}');
          return;
        }
        enter(v.asObject().get());
        out_.open('{');
        for (const std::string& name : names) member(name, Reflect::field(v, name));
        out_.close('}');
        active_.pop_back();
        return;
      }
      default: out_.value(Dynamic(v.toString())); return;  // enum values, classes, bytes: their text
    }
  }

 private:
  // A value written as the replacer, when there is one, replaces it. (The
  // key becomes a value only for the replacer.)
  template <class Key>
  void item(const Key& key, const Dynamic& v) {
    if (replacer_.isFunction())
      write(replacer_(Dynamic(key), v));
    else
      write(v);
  }

  void writeInTheTurn(const Dynamic& v) {
    Tape tape;
    {
      TurnUse turn;
      try {
        Walk<Tape>(tape, replacer_, active_).write(v);
      } catch (...) {
        tape.failed(std::current_exception());
      }
    }
    tape.replay(out_);
  }

  void enter(const Object* o) {
    if (active_.size() >= static_cast<size_t>(Json::MAX_DEPTH)) {
      throw Error("Json: value nested deeper than " + std::to_string(Json::MAX_DEPTH) + " levels");
    }
    for (const Object* a : active_) {
      if (a == o) throw Error("Json: cannot write a value that contains itself");
    }
    active_.push_back(o);
  }

  void member(std::string_view key, const Dynamic& v) {
    out_.key(key);
    item(key, v);
  }

  // The items of an array or a list, which is the container entered. A
  // replacer may change the container: the walk is over a copy of its items.
  template <class Items>
  void sequence(const Object* container, const Items& items) {
    if (items.empty()) {
      out_.open('[');
      out_.close(']');
      return;
    }
    if (replacer_.isFunction()) {
      const std::vector<Dynamic> copy(items.begin(), items.end());
      writeItems(container, copy);
    } else {
      writeItems(container, items);
    }
  }

  template <class Items>
  void writeItems(const Object* container, const Items& items) {
    enter(container);
    out_.open('[');
    int i = 0;
    for (const Dynamic& v : items) item(i++, v);
    out_.close(']');
    active_.pop_back();
  }

  template <class Fields>
  void writeFields(const Record* r, const Fields& fields) {
    enter(r);
    out_.open('{');
    for (const auto& [key, field] : fields) member(key, field);
    out_.close('}');
    active_.pop_back();
  }

  Out& out_;
  const Dynamic& replacer_;
  std::vector<const Object*>& active_;  // containers being written, to refuse cycles
  bool aside_;
};

// About how many bytes of text a value makes, counted up to `enough`.
size_t sizeUpTo(const Dynamic& v, size_t enough, size_t counted = 0) {
  counted += v.isString() ? v.asString().size() : 8;
  if (const Array* a = v.asArray()) {
    for (const Dynamic& item : a->items)
      if ((counted = sizeUpTo(item, enough, counted)) >= enough) break;
  } else if (const Record* r = v.asRecord()) {
    for (const auto& field : r->entries())
      if ((counted = sizeUpTo(field.second, enough, counted + field.first.size())) >= enough) break;
  }
  return counted;
}

// Json.stringify as scripts call it. Without a replacer the text is written
// without the turn (rt/OwnWork.h): over a script's own table at once, and
// over what others may hold from the values that a walk took in the turn,
// which costs far less than writing them. A replacer is called back for
// every value, and the whole write keeps to one walk.
std::string stringifyOwn(const Dynamic& value, const Dynamic& replacer, std::string_view space) {
  if (replacer.isFunction() || !Turn::heldHere()) return Json::stringify(value, replacer, space);
  std::vector<const Object*> active;
  if (Walk<Text>::ownedHere(value)) {
    return withoutTurn(sizeUpTo(value, LONG_WORK), [&] {
      Text text(space);
      Walk<Text>(text, replacer, active, true).run(value);
      return text.take();
    });
  }
  Tape tape;
  try {
    Walk<Tape>(tape, replacer, active).run(value);
  } catch (...) {
    tape.failed(std::current_exception());
  }
  return withoutTurn(tape.size(), [&tape, space] {
    Tape mine = std::move(tape);  // goes before the turn is taken back
    Text text(space);
    mine.replay(text);
    return text.take();
  });
}

}  // namespace

Dynamic Json::parse(std::string_view text) { return Reader(text).run(); }

std::string Json::stringify(const Dynamic& value, const Dynamic& replacer, std::string_view space) {
  Text text(space);
  std::vector<const Object*> active;
  Walk<Text>(text, replacer, active).run(value);
  return text.take();
}

QN_REGISTER_CLASS(Json, "Json", Object) {
  c.threadRule(ThreadRule::Owned);
  // The text is the call's own, and what the parse makes no other thread
  // reaches before it is returned: it parses without the turn.
  c.staticFn("parse", 1, [](DynamicArgs a) {
     auto given = argAt<const std::string&>(a, 0);
     const std::string& text = given;
     return withoutTurn(text.size(), [&text] { return Json::parse(text); });
   }).staticFn("stringify", 3, [](DynamicArgs a) {
    // The value as given, not a copy: held once, it is the call's own.
    const Dynamic& value = arg(a, 0);
    Dynamic replacer = arg(a, 1);
    std::string space = a.size() > 2 && a[2].isString() ? a[2].asString() : std::string();
    return Dynamic(stringifyOwn(value, replacer, space));
  });
}

}  // namespace rt
