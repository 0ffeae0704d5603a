/*
 * Turns a template text into a tree of nodes once, then walks that tree on each execute to build
 * the output. The Compiler looks for pairs of colons, gives what stands between them to an
 * ExprParser and hangs the result under the innermost open block. The Runner visits the finished
 * tree with a stack of contexts and appends to one string. Execution only reads the tree; what
 * changes meanwhile lives in a Runner made for that call.
 */
#include "rt/Template.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/XmlTextPosition.h"

namespace rt {

// A piece of the template; kind decides which of the other fields carry anything. Blocks own their
// contents by value, so the whole tree goes away with its root vector.
struct Template::Node {
  // An operator with its operands in a and b, or a leaf that uses literal or path. Not and Neg
  // leave b null.
  struct Expr {
    enum class Op { Literal, Path, Not, Neg, Mul, Div, Mod, Add, Sub, Eq, Ne, Lt, Le, Gt, Ge, And, Or };
    Op op = Op::Literal;
    Dynamic literal;
    std::vector<std::string> path;
    std::unique_ptr<Expr> a, b;
  };
  struct Branch {
    std::unique_ptr<Expr> cond;  // null for ::else::
    std::vector<Node> body;
  };
  enum class Kind { Text, Print, If, Foreach };

  Kind kind = Kind::Text;
  std::string text;
  std::unique_ptr<Expr> expr;  // Print, Foreach
  std::vector<Node> body;      // Foreach
  std::vector<Branch> branches;  // If
};

namespace {

using Node = Template::Node;
using Expr = Node::Expr;
using Op = Expr::Op;

// Bounds on blocks and expressions, so that running a template cannot run out
// of call stack.
constexpr int MAX_NESTING = 100;
// A chain such as a + b + c leans to the left and gets one level deeper with each operator,
// without any parentheses. The nesting bound does not see that, so operators are counted as well.
constexpr int MAX_OPERATORS = 1000;

bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isIdentChar(char c) { return isIdentStart(c) || isDigit(c); }

// What may stand between two pairs of colons; anything else is plain text.
// A blank right after the opening colons also makes it text (" :: ").
bool plausibleBody(std::string_view body) {
  if (body.empty() || body[0] == ' ' || body[0] == '\t') return false;
  bool any = false;
  for (char ch : body) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up are parts of UTF-8 characters, which may occur in quoted text.
    if (isIdentChar(ch) || c >= 0x80) {
      any = true;
      continue;
    }
    // The list holds inside quotes too: a comma in quoted text makes the whole body plain text.
    // strchr also finds the closing zero of its list, hence the separate test for a zero
    // character.
    if (!std::strchr(" \t.()!=<>&|+-*/%\"'", ch) || ch == 0) return false;
  }
  return any;
}

// Thrown while an expression is read; carries the offset inside the body.
struct ExprError {
  size_t at;
  std::string what;
};

// Recursive descent with one method per precedence level, from || down to single values. Depth
// passes through the levels unchanged and grows only at a parenthesis or a prefix operator. The
// parser keeps a view, so the text must outlive it.
class ExprParser {
 public:
  explicit ExprParser(std::string_view s) : s_(s) {}

  std::unique_ptr<Expr> parseAll() {
    auto e = orExpr(0);
    skip();
    // A complete expression followed by something else is an error: "a b" stops at the b.
    if (p_ < s_.size()) throw ExprError{p_, "unexpected '" + std::string(1, s_[p_]) + "'"};
    return e;
  }

 private:
  void skip() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
  }
  // Skips blanks even when the token does not match. It compares characters only, so a caller must
  // try a longer token before its own prefix.
  bool eat(std::string_view tok) {
    skip();
    if (s_.substr(p_, tok.size()) == tok) {
      p_ += tok.size();
      return true;
    }
    return false;
  }
  std::unique_ptr<Expr> binary(Op op, std::unique_ptr<Expr> a, std::unique_ptr<Expr> b) {
    if (++operators_ > MAX_OPERATORS) throw ExprError{p_, "expression too long"};
    auto e = std::make_unique<Expr>();
    e->op = op;
    e->a = std::move(a);
    e->b = std::move(b);
    return e;
  }

  std::unique_ptr<Expr> orExpr(int depth) {
    auto e = andExpr(depth);
    while (eat("||")) e = binary(Op::Or, std::move(e), andExpr(depth));
    return e;
  }
  std::unique_ptr<Expr> andExpr(int depth) {
    auto e = compare(depth);
    while (eat("&&")) e = binary(Op::And, std::move(e), compare(depth));
    return e;
  }
  // Takes at most one comparison, so "a < b < c" is refused at the second "<"; "(a < b) == c" is
  // fine.
  std::unique_ptr<Expr> compare(int depth) {
    auto e = sum(depth);
    // The two-character operators come first: were "<" tried before "<=", the "=" would be left
    // over.
    static constexpr std::pair<std::string_view, Op> ops[] = {{"==", Op::Eq}, {"!=", Op::Ne}, {"<=", Op::Le},
                                                              {">=", Op::Ge}, {"<", Op::Lt},  {">", Op::Gt}};
    for (auto& [tok, op] : ops) {
      if (eat(tok)) return binary(op, std::move(e), sum(depth));
    }
    return e;
  }
  // Looping instead of recursing to the right groups from the left: 7 - 2 - 1 is (7 - 2) - 1 = 4.
  std::unique_ptr<Expr> sum(int depth) {
    auto e = product(depth);
    for (;;) {
      if (eat("+")) e = binary(Op::Add, std::move(e), product(depth));
      else if (eat("-")) e = binary(Op::Sub, std::move(e), product(depth));
      else return e;
    }
  }
  std::unique_ptr<Expr> product(int depth) {
    auto e = unary(depth);
    for (;;) {
      if (eat("*")) e = binary(Op::Mul, std::move(e), unary(depth));
      else if (eat("/")) e = binary(Op::Div, std::move(e), unary(depth));
      else if (eat("%")) e = binary(Op::Mod, std::move(e), unary(depth));
      else return e;
    }
  }
  std::unique_ptr<Expr> unary(int depth) {
    // Every nested parenthesis and prefix operator comes through here again, so this one check
    // bounds the recursion of the parser.
    if (depth > MAX_NESTING) throw ExprError{p_, "expression nested too deeply"};
    skip();
    // Prefix operators bind tighter than all binary ones: "!a == b" means (!a) == b.
    if (p_ < s_.size() && s_[p_] == '!' && s_.substr(p_, 2) != "!=") {
      ++p_;
      return binary(Op::Not, unary(depth + 1), nullptr);
    }
    if (eat("-")) return binary(Op::Neg, unary(depth + 1), nullptr);
    return primary(depth);
  }
  std::unique_ptr<Expr> primary(int depth) {
    skip();
    if (p_ >= s_.size()) throw ExprError{p_, "missing value"};
    auto e = std::make_unique<Expr>();
    char c = s_[p_];
    if (c == '(') {
      ++p_;
      e = orExpr(depth + 1);
      if (!eat(")")) throw ExprError{p_, "missing ')'"};
      return e;
    }
    if (c == '\'' || c == '"') {
      // There are no escapes; the text ends at the next quote of the same sort and may contain the
      // other sort.
      size_t close = s_.find(c, p_ + 1);
      if (close == std::string_view::npos) throw ExprError{p_, "unclosed text"};
      e->literal = Dynamic(std::string(s_.substr(p_ + 1, close - p_ - 1)));
      p_ = close + 1;
      return e;
    }
    if (isDigit(c)) {
      size_t start = p_;
      while (p_ < s_.size() && isDigit(s_[p_])) ++p_;
      // The point belongs to the number only when a digit follows. "1.5" is one number, while "1."
      // leaves the point behind as an unexpected character.
      bool fraction = p_ + 1 < s_.size() && s_[p_] == '.' && isDigit(s_[p_ + 1]);
      if (fraction) {
        ++p_;
        while (p_ < s_.size() && isDigit(s_[p_])) ++p_;
      }
      double v = 0;
      std::from_chars(s_.data() + start, s_.data() + p_, v);
      e->literal = fraction ? Dynamic(v) : Dynamic::fromNumber(v);
      return e;
    }
    if (!isIdentStart(c)) throw ExprError{p_, "unexpected '" + std::string(1, c) + "'"};
    std::vector<std::string> path;
    for (;;) {
      size_t start = p_;
      while (p_ < s_.size() && isIdentChar(s_[p_])) ++p_;
      path.emplace_back(s_.substr(start, p_ - start));
      if (p_ < s_.size() && s_[p_] == '.') {
        ++p_;
        // Names and dots must touch: in "a. b" the blank is refused here.
        if (p_ >= s_.size() || !isIdentStart(s_[p_])) throw ExprError{p_, "expected a name after '.'"};
        continue;
      }
      break;
    }
    // These words are literals only when they stand alone; "true.x" is an ordinary path.
    if (path.size() == 1 && (path[0] == "true" || path[0] == "false" || path[0] == "null")) {
      e->literal = path[0] == "null" ? Dynamic() : Dynamic(path[0] == "true");
      return e;
    }
    e->op = Op::Path;
    e->path = std::move(path);
    return e;
  }

  std::string_view s_;
  size_t p_ = 0;
  int operators_ = 0;
};

// An open block. Its pointers reach into vectors of the growing tree; node stays valid because
// nothing is added to the vector around a block until that block is closed.
struct Frame {
  Node* node;                 // the open ::if:: or ::foreach::
  std::vector<Node>* target;  // where the nodes read now go
  size_t at;                  // where the block began, for errors
  bool sawElse = false;
};

class Compiler {
 public:
  explicit Compiler(std::string_view text) : s_(text) {}

  std::vector<Node> run() {
    std::vector<Node> root;
    target_ = rootNodes_ = &root;
    // literalStart is the first character not yet put into the tree, scan the place where the next
    // search for colons begins.
    size_t literalStart = 0, scan = 0;
    for (;;) {
      size_t open = s_.find("::", scan);
      size_t close = open == std::string_view::npos ? open : s_.find("::", open + 2);
      if (close == std::string_view::npos) break;
      std::string_view body = s_.substr(open + 2, close - open - 2);
      if (!plausibleBody(body) || !placeholder(body, open + 2, literalStart, open)) {
        // Moves on by one character only, so that the closing pair, or one overlapping this one,
        // can open a placeholder. In ":::x::" the first try reads ":x" and fails; the second
        // prints a colon and then x.
        scan = open + 1;
        continue;
      }
      literalStart = scan = close + 2;
    }
    addText(literalStart, s_.size());
    if (!frames_.empty()) {
      const Frame& f = frames_.back();
      fail(f.at, std::string("unclosed ::") + (f.node->kind == Node::Kind::If ? "if" : "foreach") +
                     "::, no ::end:: follows");
    }
    return root;
  }

 private:
  [[noreturn]] void fail(size_t at, const std::string& what) const {
    throw Error("Template error: " + what + " at " + textPosition(s_, at));
  }

  // Adds to the current target, so it must run before a placeholder moves target_; otherwise the
  // text would land in the wrong block.
  void addText(size_t from, size_t to) {
    if (to <= from) return;
    if (!target_->empty() && target_->back().kind == Node::Kind::Text) {
      target_->back().text.append(s_.substr(from, to - from));
      return;
    }
    Node n;
    n.text = std::string(s_.substr(from, to - from));
    target_->push_back(std::move(n));
  }

  // Turns an offset inside the expression into one inside the whole template, from which fail
  // works out the position.
  std::unique_ptr<Expr> expression(std::string_view body, size_t bodyAt, const char* where) {
    try {
      return ExprParser(body).parseAll();
    } catch (const ExprError& e) {
      fail(bodyAt + e.at, std::string("bad expression") + where + ": " + e.what);
    }
  }

  // Handles one placeholder; false when it is no placeholder after all and
  // the colons are plain text.
  bool placeholder(std::string_view body, size_t bodyAt, size_t literalStart, size_t open) {
    // plausibleBody has found at least one character that is not blank, so both searches succeed.
    size_t lead = body.find_first_not_of(" \t");
    size_t end = body.find_last_not_of(" \t") + 1;
    std::string_view b = body.substr(lead, end - lead);
    size_t at = bodyAt + lead;
    size_t wordEnd = 0;
    while (wordEnd < b.size() && isIdentChar(b[wordEnd])) ++wordEnd;
    std::string_view word = b.substr(0, wordEnd);
    std::string_view rest = b.substr(wordEnd);
    // Tells the keyword from a name: "if x" and "if(x)" open a block, while "iffy" and "if.x" are
    // read as values.
    bool argument = !rest.empty() && (rest[0] == ' ' || rest[0] == '\t' || rest[0] == '(');

    if ((word == "if" || word == "elseif" || word == "foreach") && (argument || rest.empty())) {
      if (rest.empty()) fail(at, "::" + std::string(word) + ":: needs an expression");
      std::string what = " in ::" + std::string(word) + "::";
      auto cond = expression(rest, at + wordEnd, what.c_str());
      addText(literalStart, open);
      if (word == "elseif") {
        Frame* f = innermostIf(at, "::elseif::");
        if (f->sawElse) fail(at, "::elseif:: after ::else::");
        f->node->branches.push_back({std::move(cond), {}});
        // Adding a branch may move the earlier ones in memory, so the target is taken afresh from
        // the new last branch.
        f->target = &f->node->branches.back().body;
        target_ = f->target;
        return true;
      }
      if (frames_.size() >= static_cast<size_t>(MAX_NESTING)) fail(at, "blocks nested too deeply");
      Node n;
      n.kind = word == "if" ? Node::Kind::If : Node::Kind::Foreach;
      if (n.kind == Node::Kind::If) n.branches.push_back({std::move(cond), {}});
      else n.expr = std::move(cond);
      target_->push_back(std::move(n));
      Node* node = &target_->back();
      target_ = node->kind == Node::Kind::If ? &node->branches.back().body : &node->body;
      frames_.push_back({node, target_, at});
      return true;
    }
    // Unlike a plain value, a misused keyword is not passed through as text: "::end x::" is an
    // error.
    if ((word == "else" || word == "end") && wordEnd < b.size()) {
      fail(at + wordEnd, "unexpected text after ::" + std::string(word) + "::");
    }
    if (b == "else") {
      addText(literalStart, open);
      Frame* f = innermostIf(at, "::else::");
      if (f->sawElse) fail(at, "second ::else::");
      // From here on a further ::elseif:: or ::else:: is refused, so the branch without a
      // condition is the last one.
      f->sawElse = true;
      f->node->branches.push_back({nullptr, {}});
      f->target = &f->node->branches.back().body;
      target_ = f->target;
      return true;
    }
    if (b == "end") {
      if (frames_.empty()) fail(at, "::end:: without an open ::if:: or ::foreach::");
      addText(literalStart, open);
      frames_.pop_back();
      // Goes back to where the enclosing block was adding nodes, which for an ::if:: is its latest
      // branch.
      target_ = frames_.empty() ? rootNodes_ : frames_.back().target;
      return true;
    }
    // A plain value; text that does not read as an expression stays text.
    std::unique_ptr<Expr> e;
    try {
      e = ExprParser(b).parseAll();
    } catch (const ExprError&) {
      // Nothing has been added to the tree yet, so the caller can go on as if the colons had not
      // been met.
      return false;
    }
    addText(literalStart, open);
    Node n;
    n.kind = Node::Kind::Print;
    n.expr = std::move(e);
    target_->push_back(std::move(n));
    return true;
  }

  // Looks at the innermost block only: an ::else:: inside a ::foreach:: does not reach an ::if::
  // around that loop.
  Frame* innermostIf(size_t at, const char* what) {
    if (frames_.empty() || frames_.back().node->kind != Node::Kind::If) {
      fail(at, std::string(what) + " outside ::if::");
    }
    return &frames_.back();
  }

  std::string_view s_;
  std::vector<Node>* target_ = nullptr;
  std::vector<Node>* rootNodes_ = nullptr;
  std::vector<Frame> frames_;
};

// Zero and empty text count as true.
bool truthy(const Dynamic& v) { return !(v.isNull() || (v.isBool() && !v.asBool())); }

// Anything but a number becomes NaN, which then carries through the arithmetic: null + 1 gives NaN
// instead of an error.
double num(const Dynamic& v) { return v.isNumber() ? v.asFloat() : std::nan(""); }

Dynamic member(const Dynamic& v, const std::string& name) {
  if (name == "length") {
    if (const Array* a = v.asArray()) return Dynamic(static_cast<int>(a->length()));
  }
  return Reflect::field(v, name);
}

// Asks whether the name exists, not whether it has a value. Plain values such as numbers have no
// names, so the search passes on to the contexts further out.
bool hasName(const Dynamic& v, const std::string& name) {
  if (v.isRecord() || v.isClass() || v.kind() == rt::Kind::Object) return Reflect::hasField(v, name);
  return false;
}

// State of one execution. The context given to the constructor stays at the bottom of the stack,
// so there is always a current one.
class Runner {
 public:
  explicit Runner(const Dynamic& context) { contexts_.push_back(context); }

  void run(const std::vector<Node>& nodes) {
    for (const Node& n : nodes) {
      switch (n.kind) {
        case Node::Kind::Text: out += n.text; break;
        case Node::Kind::Print: out += eval(*n.expr).toString(); break;
        case Node::Kind::If:
          for (const Node::Branch& br : n.branches) {
            // The first branch that holds is run and the rest are not even evaluated; a null
            // condition is the ::else::.
            if (!br.cond || truthy(eval(*br.cond))) {
              run(br.body);
              break;
            }
          }
          break;
        case Node::Kind::Foreach: {
          Dynamic list = eval(*n.expr);
          if (list.isNull()) break;
          const Array* a = list.asArray();
          if (!a) throw Error("Template error: ::foreach:: over " + list.toString() + ", which is no array");
          std::vector<Dynamic> items = a->items;  // the body may change the array
          for (const Dynamic& item : items) {
            // If the body throws, the item stays on the stack; that does no harm, as the exception
            // leaves execute and ends this Runner.
            contexts_.push_back(item);
            run(n.body);
            contexts_.pop_back();
          }
          break;
        }
      }
    }
  }

  std::string out;

 private:
  // Only the first name is searched for, from the innermost context outwards; the others follow
  // from the value found. If the item has a "user" without a "name", "user.name" does not try a
  // "user" further out.
  Dynamic lookup(const std::vector<std::string>& path) const {
    Dynamic v;
    const std::string& first = path[0];
    if (first == "__current__") {
      v = contexts_.back();
    } else {
      for (auto it = contexts_.rbegin(); it != contexts_.rend(); ++it) {
        if (hasName(*it, first)) {
          v = member(*it, first);
          break;
        }
      }
    }
    for (size_t i = 1; i < path.size(); ++i) v = member(v, path[i]);
    return v;
  }

  static Dynamic arithmetic(Op op, const Dynamic& a, const Dynamic& b) {
    // Joining applies step by step from the left: 'n' + 1 + 2 gives "n12", but 1 + 2 + 'n' gives
    // "3n".
    if (op == Op::Add && (a.isString() || b.isString())) return Dynamic(a.toString() + b.toString());
    double x = num(a), y = num(b);
    // Two Ints are still computed as doubles, so 2147483647 + 1 comes to 2147483648 and does not
    // wrap.
    bool ints = a.isInt() && b.isInt();
    switch (op) {
      case Op::Add: return ints ? Dynamic::fromNumber(x + y) : Dynamic(x + y);
      case Op::Sub: return ints ? Dynamic::fromNumber(x - y) : Dynamic(x - y);
      case Op::Mul: return ints ? Dynamic::fromNumber(x * y) : Dynamic(x * y);
      // Division is in floating point for Ints too: 7 / 2 is 3.5.
      case Op::Div: return Dynamic(x / y);
      // In 64 bits: the smallest Int by -1 traps in 32.
      default:
        // The result takes the sign of the left side: -7 % 3 is -1. A zero divisor goes to fmod,
        // which gives NaN where an integer division would trap.
        return ints && y != 0 ? Dynamic(static_cast<std::int32_t>(std::int64_t(a.asInt()) % b.asInt()))
                              : Dynamic(std::fmod(x, y));
    }
  }

  static bool order(Op op, const Dynamic& a, const Dynamic& b) {
    int c;
    if (a.isNumber() && b.isNumber()) {
      double x = a.asFloat(), y = b.asFloat();
      // With a NaN all four comparisons are false, so a < b being false does not mean that a >= b
      // holds.
      if (x != x || y != y) return false;
      c = x < y ? -1 : (x > y ? 1 : 0);
    } else if (a.isString() && b.isString()) {
      // Texts compare by their characters, not as numbers: "10" comes before "9".
      c = a.asString().compare(b.asString());
    } else {
      return false;
    }
    switch (op) {
      case Op::Lt: return c < 0;
      case Op::Le: return c <= 0;
      case Op::Gt: return c > 0;
      default: return c >= 0;
    }
  }

  Dynamic eval(const Expr& e) const {
    switch (e.op) {
      case Op::Literal: return e.literal;
      case Op::Path: return lookup(e.path);
      case Op::Not: return Dynamic(!truthy(eval(*e.a)));
      case Op::Neg: {
        Dynamic v = eval(*e.a);
        // Negated as a double, because the smallest Int has no positive counterpart in 32 bits.
        return v.isInt() ? Dynamic::fromNumber(-static_cast<double>(v.asInt())) : Dynamic(-num(v));
      }
      // The right side is evaluated only when the left does not settle the result. The result is a
      // Bool, not one of the operands: "name || 'none'" gives true, not the name.
      case Op::And: return Dynamic(truthy(eval(*e.a)) && truthy(eval(*e.b)));
      case Op::Or: return Dynamic(truthy(eval(*e.a)) || truthy(eval(*e.b)));
      case Op::Eq: return Dynamic(eval(*e.a) == eval(*e.b));
      case Op::Ne: return Dynamic(!(eval(*e.a) == eval(*e.b)));
      case Op::Lt:
      case Op::Le:
      case Op::Gt:
      case Op::Ge: return Dynamic(order(e.op, eval(*e.a), eval(*e.b)));
      default: return arithmetic(e.op, eval(*e.a), eval(*e.b));
    }
  }

  std::vector<Dynamic> contexts_;  // innermost last
};

}  // namespace

// The nodes hold copies of their texts, so the view is needed only during this call.
Template::Template(std::string_view text) : nodes_(Compiler(text).run()) {}

// Defined here because destroying the vector needs the complete Node, which the header only
// declares.
Template::~Template() = default;

std::string Template::execute(const Dynamic& context) const {
  Runner r(context);
  r.run(nodes_);
  // A member is not moved out by a plain return, so without the move the whole output would be
  // copied.
  return std::move(r.out);
}

QN_REGISTER_CLASS(Template, "Template", Object) {
  c.ctor<std::string>().method("execute", &Template::execute);
}

}  // namespace rt
