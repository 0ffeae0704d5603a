/*
 * Turns AGAL assembly text into a Program and holds the opcode table and register rules that the
 * bytecode reader shares. parse takes the text line by line, strips the comment, looks up the
 * opcode and lets a Scanner consume the operands from left to right. Syntax errors are thrown on
 * the spot, while register kinds and ranges are left to checkInstruction once an instruction is
 * complete. checkProgram runs last, on the whole program.
 */
#include "nme/backend/gl/AgalParser.h"

#include <cctype>
#include <cstring>

#include "rt/Error.h"

namespace nme::backend::gl::agal {
namespace {

// The columns are name, op, number of sources, whether there is a destination, how many registers
// a matrix operand spans (0 for none), and whether only fragment programs may use it. The sampler
// of tex counts as its second source. Names are lower case because the scanner lowers what it
// reads.
constexpr OpInfo OPS[] = {
    {"mov", Op::MOV, 1, true, 0, false}, {"add", Op::ADD, 2, true, 0, false}, {"sub", Op::SUB, 2, true, 0, false},
    {"mul", Op::MUL, 2, true, 0, false}, {"div", Op::DIV, 2, true, 0, false}, {"rcp", Op::RCP, 1, true, 0, false},
    {"min", Op::MIN, 2, true, 0, false}, {"max", Op::MAX, 2, true, 0, false}, {"frc", Op::FRC, 1, true, 0, false},
    {"sqt", Op::SQT, 1, true, 0, false}, {"rsq", Op::RSQ, 1, true, 0, false}, {"pow", Op::POW, 2, true, 0, false},
    {"log", Op::LOG, 1, true, 0, false}, {"exp", Op::EXP, 1, true, 0, false}, {"nrm", Op::NRM, 1, true, 0, false},
    {"sin", Op::SIN, 1, true, 0, false}, {"cos", Op::COS, 1, true, 0, false}, {"crs", Op::CRS, 2, true, 0, false},
    {"dp3", Op::DP3, 2, true, 0, false}, {"dp4", Op::DP4, 2, true, 0, false}, {"abs", Op::ABS, 1, true, 0, false},
    {"neg", Op::NEG, 1, true, 0, false}, {"sat", Op::SAT, 1, true, 0, false}, {"m33", Op::M33, 2, true, 3, false},
    {"m44", Op::M44, 2, true, 4, false}, {"m34", Op::M34, 2, true, 3, false}, {"ddx", Op::DDX, 1, true, 0, true},
    {"ddy", Op::DDY, 1, true, 0, true},  {"kil", Op::KIL, 1, false, 0, true}, {"tex", Op::TEX, 2, true, 0, true},
    {"sge", Op::SGE, 2, true, 0, false}, {"slt", Op::SLT, 2, true, 0, false}, {"sgn", Op::SGN, 1, true, 0, false},
    {"seq", Op::SEQ, 2, true, 0, false}, {"sne", Op::SNE, 2, true, 0, false},
};

// A letter's position here is its component number, used for mask bits, swizzle fields and index
// components alike.
const char COMPONENTS[] = "xyzw";

// The text is a view into the string given to parse, which must outlive it.
struct Line {
  int number;
  std::string_view text;
};

// The line is quoted in full, its comment included, with only the outer white space trimmed.
[[noreturn]] void fail(ProgramKind kind, const Line& line, const std::string& reason) {
  std::string_view t = line.text;
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  throw rt::Error(std::string("AGAL ") + (kind == ProgramKind::Vertex ? "vertex" : "fragment") + " program, line " +
                  std::to_string(line.number) + " (\"" + std::string(t) + "\"): " + reason);
}

// Reads one line's tokens; every failure names what was expected.
class Scanner {
 public:
  // The scanned text may be shorter than line.text, since parse cuts the comment off first. The
  // line is kept by reference and must outlive the scanner.
  Scanner(ProgramKind kind, const Line& line, std::string_view text) : kind_(kind), line_(line), s_(text) {}

  // Not a pure test: it moves past white space and commas. As both count as separators, "mov op,
  // va0" and "mov op va0" read the same.
  bool atEnd() {
    skipSeparators();
    return pos_ >= s_.size();
  }
  // Returns an empty string, without moving, when the next character is neither letter nor digit;
  // callers have to handle that.
  std::string word() {
    std::string w;
    while (pos_ < s_.size() && std::isalnum(static_cast<unsigned char>(s_[pos_])))
      w += static_cast<char>(std::tolower(static_cast<unsigned char>(s_[pos_++])));
    return w;
  }
  void skipSeparators() {
    while (pos_ < s_.size() && (s_[pos_] == ',' || std::isspace(static_cast<unsigned char>(s_[pos_])))) ++pos_;
  }
  void skipBlanks() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  bool accept(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  std::string rest() const { return std::string(s_.substr(pos_)); }

  // A register name and number: "vc12", "op", "v0".
  void reg(RegType& type, int& index, bool& isSampler, const char* role) {
    std::size_t start = pos_;
    // Letters and digits are collected apart: "vt12" gives "vt" and 12, and "op" has no digits and
    // gets number 0.
    std::string name;
    while (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_])))
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(s_[pos_++])));
    std::string digits;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) digits += s_[pos_++];
    if (name.empty()) fail(kind_, line_, std::string("expected a register as ") + role + ", found \"" + rest() + "\"");
    if (!lookup(name, type)) {
      pos_ = start;
      fail(kind_, line_, "unknown register \"" + name + digits + "\" as " + role);
    }
    isSampler = type == RegType::Sampler;
    // Four digits at most keep std::stoi within range. Whether the register exists is decided
    // later by checkInstruction.
    if (digits.size() > 4) fail(kind_, line_, "register number too large in \"" + name + digits + "\"");
    index = digits.empty() ? 0 : std::stoi(digits);
  }

  // The valid names depend on the program kind: vc, vt and op belong to vertex programs, fc, ft,
  // oc and fs to fragment programs, and v to both.
  bool lookup(const std::string& name, RegType& type) const {
    bool v = kind_ == ProgramKind::Vertex;
    if (name == "v") return type = RegType::Varying, true;
    if (name == (v ? "va" : "")) return type = RegType::Attribute, true;
    if (name == (v ? "vc" : "fc")) return type = RegType::Constant, true;
    if (name == (v ? "vt" : "ft")) return type = RegType::Temporary, true;
    if (name == (v ? "op" : "oc")) return type = RegType::Output, true;
    if (!v && name == "fs") return type = RegType::Sampler, true;
    return false;
  }

  // Bit i stands for component i, so "xz" gives 1 | 4 = 5. Order matters: "zx" is refused.
  std::uint8_t mask() {
    std::uint8_t m = 0;
    int last = -1;
    std::string letters = componentLetters();
    if (letters.empty()) fail(kind_, line_, "empty write mask");
    // A letter repeated right after itself counts once ("xyzz" is xyz), as
    // engine code writes masks that match a four-letter source swizzle.
    for (char c : letters) {
      int i = component(c);
      if (i < last) fail(kind_, line_, "write mask \"" + letters + "\" must name components in order");
      last = i;
      m |= static_cast<std::uint8_t>(1 << i);
    }
    return m;
  }

  // Packs four 2-bit component numbers, the first in the lowest bits. A short swizzle repeats its
  // last letter: "xy" is read as x, y, y, y and gives 4 + 16 + 64 = 0x54, while "xyzw" gives 0xE4.
  std::uint8_t swizzle() {
    std::string letters = componentLetters();
    if (letters.empty() || letters.size() > 4) fail(kind_, line_, "swizzle \"" + letters + "\" needs 1 to 4 components");
    std::uint8_t s = 0;
    for (int i = 0; i < 4; ++i) {
      char c = letters[std::min<std::size_t>(static_cast<std::size_t>(i), letters.size() - 1)];
      s |= static_cast<std::uint8_t>(component(c) << (2 * i));
    }
    return s;
  }

  int component(char c) const {
    const char* p = std::strchr(COMPONENTS, c);
    // strchr also finds the terminating zero, so a zero character needs its own test.
    if (!p || c == 0) fail(kind_, line_, std::string("unknown component \"") + c + "\"");
    return static_cast<int>(p - COMPONENTS);
  }

  std::string componentLetters() {
    std::string letters;
    while (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_])))
      letters += static_cast<char>(std::tolower(static_cast<unsigned char>(s_[pos_++])));
    return letters;
  }

  int number() {
    std::string digits;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) digits += s_[pos_++];
    if (digits.empty()) fail(kind_, line_, "expected a number, found \"" + rest() + "\"");
    // Five digits at most keep std::stoi within range.
    if (digits.size() > 5) fail(kind_, line_, "number " + digits + " too large");
    return std::stoi(digits);
  }

  ProgramKind kind() const { return kind_; }
  const Line& line() const { return line_; }

 private:
  ProgramKind kind_;
  const Line& line_;
  std::string_view s_;
  std::size_t pos_ = 0;
};

// Flags may come in any order, separated by commas or blanks. For dimension, filter, mip, wrap,
// format and bias a later flag replaces an earlier one; the special flags add up.
void parseSamplerFlags(Scanner& sc, Sampler& smp) {
  sc.skipBlanks();
  if (!sc.accept('<')) return;  // no flags: 2D, nearest, no mip maps, clamped
  while (true) {
    sc.skipSeparators();
    if (sc.accept('>')) return;
    if (sc.peek() == '\0') fail(sc.kind(), sc.line(), "sampler flags lack their closing \">\"");
    bool negative = sc.accept('-');
    std::string f = sc.word();
    // This has to come before the digits test, which an empty word would pass on its way to
    // std::stoi.
    if (f.empty()) fail(sc.kind(), sc.line(), "unexpected \"" + sc.rest() + "\" in sampler flags");
    // A minus sign commits to a number, so "-linear" fails as a bad bias. "2d" and "3d" contain a
    // letter and go on to the names below.
    if (negative || f.find_first_not_of("0123456789") == std::string::npos) {
      // A number is the level-of-detail bias.
      if (f.find_first_not_of("0123456789") != std::string::npos || f.size() > 3)
        fail(sc.kind(), sc.line(), "bad level-of-detail bias \"" + f + "\"");
      double v = std::stoi(f);
      if (sc.accept('.')) {
        std::string frac = sc.word();
        if (frac.find_first_not_of("0123456789") != std::string::npos)
          fail(sc.kind(), sc.line(), "bad level-of-detail bias");
        double scale = 0.1;
        for (char d : frac) v += (d - '0') * scale, scale /= 10;
      }
      // The bias is kept in eighths, cut toward zero: "-1.5" gives -12. With at most three digits
      // before the point it stays below 8000 in size, which fits the 16 bits that putSampler
      // writes.
      smp.lodBias = static_cast<int>((negative ? -v : v) * 8);
      continue;
    }
    // "3d" is accepted as a flag here; checkInstruction then refuses the instruction.
    if (f == "2d") smp.dim = SamplerDim::Tex2D;
    else if (f == "cube") smp.dim = SamplerDim::Cube;
    else if (f == "3d") smp.dim = SamplerDim::Tex3D;
    else if (f == "nearest") smp.filter = 0;
    else if (f == "linear") smp.filter = 1;
    else if (f == "anisotropic2x") smp.filter = 2;
    else if (f == "anisotropic4x") smp.filter = 3;
    else if (f == "anisotropic8x") smp.filter = 4;
    else if (f == "anisotropic16x") smp.filter = 5;
    else if (f == "mipnone" || f == "nomip") smp.mip = 0;
    else if (f == "mipnearest") smp.mip = 1;
    else if (f == "miplinear") smp.mip = 2;
    else if (f == "clamp") smp.wrap = 0;
    else if (f == "repeat" || f == "wrap") smp.wrap = 1;
    else if (f == "rgba") smp.format = 0;
    else if (f == "dxt1") smp.format = 1;
    else if (f == "dxt5") smp.format = 2;
    else if (f == "centroid") smp.special |= 1;
    else if (f == "single") smp.special |= 2;
    else if (f == "ignoresampler") smp.special |= 4;
    else fail(sc.kind(), sc.line(), "unknown sampler flag \"" + f + "\"");
  }
}

// The sampler pointer is null except for the last operand of tex, which is how a sampler in any
// other place gets refused.
void parseSource(Scanner& sc, Source& src, Sampler* sampler, const char* role) {
  bool isSampler = false;
  sc.reg(src.type, src.index, isSampler, role);
  if (isSampler) {
    if (!sampler) fail(sc.kind(), sc.line(), std::string("a sampler cannot be ") + role);
    // The number is held in both src.index and sampler.index, as fromBytecode does too. Samplers
    // take flags in place of a swizzle, hence the early return.
    sampler->index = src.index;
    parseSamplerFlags(sc, *sampler);
    return;
  }
  if (sc.accept('[')) {
    // vc[vt0.x+4]: the constant whose number is the index register's component plus the offset.
    sc.skipBlanks();
    bool dummy = false;
    src.indirect = true;
    src.indexType = RegType::Temporary;
    // A number before the bracket is added to the offset inside it: vc2[vt0.x+4] ends up with
    // index 6. It has to be saved because src.index is overwritten below.
    int base = src.index;
    // Any register name is taken here, even a sampler; checkInstruction decides which kinds may
    // serve as an index.
    sc.reg(src.indexType, src.indexRegister, dummy, "index register");
    if (!sc.accept('.')) fail(sc.kind(), sc.line(), "the index register needs one component, as in vt0.x");
    std::string c = sc.componentLetters();
    if (c.size() != 1) fail(sc.kind(), sc.line(), "the index register needs exactly one component");
    src.indexComponent = sc.component(c[0]);
    sc.skipBlanks();
    int offset = 0;
    if (sc.accept('+')) {
      sc.skipBlanks();
      offset = sc.number();
      sc.skipBlanks();
    }
    if (!sc.accept(']')) fail(sc.kind(), sc.line(), "indexed register lacks its closing \"]\"");
    src.index = base + offset;
  }
  // Comes after the bracket, so vc[vt0.x+4].xyz works: the component inside picks the index, the
  // letters outside form the swizzle.
  if (sc.accept('.')) src.swizzle = sc.swizzle();
}

}  // namespace

// The match is exact and case-sensitive. The result points into the static table and stays valid;
// an unknown name gives null.
const OpInfo* findOp(std::string_view name) {
  for (const OpInfo& o : OPS)
    if (name == o.name) return &o;
  return nullptr;
}

const OpInfo* findOp(Op op) {
  for (const OpInfo& o : OPS)
    if (o.op == op) return &o;
  return nullptr;
}

// Compares numbers rather than casting the code to Op, so a value read from bytecode is turned
// into an Op only after it was found in the table.
const OpInfo* findOpCode(std::uint32_t code) {
  for (const OpInfo& o : OPS)
    if (static_cast<std::uint32_t>(o.op) == code) return &o;
  return nullptr;
}

// Valid numbers run from 0 to count - 1, so a vertex program has vc0 to vc249. A count of 0 means
// that the program kind has no such register.
int RegLimits::count(ProgramKind kind, RegType type) {
  bool v = kind == ProgramKind::Vertex;
  switch (type) {
    case RegType::Attribute: return v ? 8 : 0;
    case RegType::Constant: return v ? 250 : 64;
    case RegType::Temporary: return 26;
    case RegType::Output: return 1;
    case RegType::Varying: return 10;
    case RegType::Sampler: return v ? 0 : 16;
  }
  return 0;
}

// For messages. "va" and "fs" come back for either kind, so an error can name a register that the
// program kind lacks.
const char* regName(ProgramKind kind, RegType type) {
  bool v = kind == ProgramKind::Vertex;
  switch (type) {
    case RegType::Attribute: return "va";
    case RegType::Constant: return v ? "vc" : "fc";
    case RegType::Temporary: return v ? "vt" : "ft";
    case RegType::Output: return v ? "op" : "oc";
    case RegType::Varying: return "v";
    case RegType::Sampler: return "fs";
  }
  return "?";
}

// Returns the reason for a refusal, or an empty string when the instruction is valid. Having no
// position of its own, it leaves that to the callers: parse adds the line, fromBytecode the
// instruction number.
std::string checkInstruction(ProgramKind kind, const Instruction& in) {
  const OpInfo* info = findOp(in.op);
  if (!info) return "unknown opcode";
  bool vertex = kind == ProgramKind::Vertex;
  auto name = [&](RegType t, int i) {
    std::string n = regName(kind, t);
    // The output register has no number in the source text, so none is shown.
    return t == RegType::Output ? n : n + std::to_string(i);
  };
  if (vertex && info->fragmentOnly) return std::string(info->name) + " is only allowed in fragment programs";
  if (info->hasDest) {
    const Dest& d = in.dest;
    // Varyings are written by the vertex program and only read by the fragment program; the
    // readable test below mirrors this.
    bool writable = d.type == RegType::Temporary || d.type == RegType::Output || (vertex && d.type == RegType::Varying);
    if (!writable) return "cannot write to " + name(d.type, d.index);
    if (d.index < 0 || d.index >= RegLimits::count(kind, d.type))
      return name(d.type, d.index) + " is out of range";
    if (d.mask == 0 || d.mask > 0xF) return "bad write mask";
  }
  // The second source of tex is a sampler, which the loop would refuse as unreadable; it has its
  // own checks further down.
  int sources = info->op == Op::TEX ? 1 : info->sources;
  for (int s = 0; s < sources; ++s) {
    const Source& src = in.src[s];
    bool readable = src.type == RegType::Constant || src.type == RegType::Temporary ||
                    (vertex ? src.type == RegType::Attribute : src.type == RegType::Varying);
    if (!readable) return "cannot read " + name(src.type, src.index);
    // A matrix operand reads consecutive registers from its second source. In a vertex program m44
    // with vc246 uses vc246 to vc249 and passes (246 + 4 = 250), while vc247 is refused with vc250
    // named as the register out of range.
    int rows = s == 1 && info->matrixRows ? info->matrixRows : 1;
    int limit = RegLimits::count(kind, src.type);
    if (src.indirect) {
      if (src.type != RegType::Constant) return "only constants can be indexed";
      bool indexOk = src.indexType == RegType::Constant || src.indexType == RegType::Temporary ||
                     (vertex && src.indexType == RegType::Attribute);
      if (!indexOk) return "cannot index with " + name(src.indexType, src.indexRegister);
      if (src.indexRegister < 0 || src.indexRegister >= RegLimits::count(kind, src.indexType))
        return name(src.indexType, src.indexRegister) + " is out of range";
      // Only the constant part can be checked, as the index register's value is known only when
      // the program runs. 255 is the most that the single offset byte in the bytecode can hold.
      if (src.index < 0 || src.index > 255 || src.index >= limit) return "index offset " + std::to_string(src.index) + " is out of range";
    } else if (src.index < 0 || src.index + rows > limit) {
      return name(src.type, src.index + rows - 1) + " is out of range";
    }
  }
  if (info->op == Op::TEX) {
    if (in.src[1].type != RegType::Sampler) return "tex needs a sampler (fs0 to fs15) as its last operand";
    if (in.sampler.index < 0 || in.sampler.index >= RegLimits::count(kind, RegType::Sampler))
      return "sampler fs" + std::to_string(in.sampler.index) + " is out of range";
    if (in.sampler.dim == SamplerDim::Tex3D) return "3D textures are not supported";
  }
  return "";
}

// Expects instructions that passed checkInstruction, since the result of findOp is used without a
// null test.
std::string checkProgram(const Program& p) {
  if (p.code.empty()) return "the program is empty";
  // One write to the output is enough, whatever its mask; which components it covers is not
  // examined.
  bool wroteOutput = false;
  for (const Instruction& in : p.code)
    if (findOp(in.op)->hasDest && in.dest.type == RegType::Output) wroteOutput = true;
  if (!wroteOutput)
    return p.kind == ProgramKind::Vertex ? "the vertex program never writes op" : "the fragment program never writes oc";
  return "";
}

Program parse(ProgramKind kind, std::string_view text) {
  Program program;
  program.kind = kind;
  int number = 0;
  std::size_t start = 0;
  // The test is <= so that empty text, or the empty piece after a final newline, still makes one
  // pass and leaves through the break below.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    Line line{++number, text.substr(start, end - start)};
    start = end + 1;
    std::string_view body = line.text;
    // Only the scanned part loses its comment; line.text stays whole for error messages.
    if (auto c = body.find("//"); c != std::string_view::npos) body = body.substr(0, c);
    Scanner sc(kind, line, body);
    if (sc.atEnd()) {
      if (end == text.size()) break;
      continue;
    }
    std::string opName = sc.word();
    const OpInfo* info = findOp(opName);
    if (!info) fail(kind, line, opName.empty() ? "expected an opcode" : "unknown opcode \"" + opName + "\"");
    Instruction in;
    in.op = info->op;
    in.line = line.number;
    // Used only in messages, where the destination counts as an operand: add expects 3, kil
    // expects 1.
    int operands = (info->hasDest ? 1 : 0) + info->sources;
    int got = 0;
    if (info->hasDest) {
      sc.skipSeparators();
      if (sc.atEnd()) fail(kind, line, std::string(info->name) + " expects " + std::to_string(operands) + " operands");
      bool isSampler = false;
      sc.reg(in.dest.type, in.dest.index, isSampler, "destination");
      if (isSampler) fail(kind, line, "cannot write to a sampler");
      if (sc.accept('.')) in.dest.mask = sc.mask();
      ++got;
    }
    for (int s = 0; s < info->sources; ++s) {
      if (sc.atEnd())
        fail(kind, line, std::string(info->name) + " expects " + std::to_string(operands) + " operands, found " +
                             std::to_string(got));
      bool last = info->op == Op::TEX && s == 1;
      parseSource(sc, in.src[s], last ? &in.sampler : nullptr, s == 0 ? "first source" : "second source");
      if (last && in.src[s].type != RegType::Sampler) fail(kind, line, "tex needs a sampler as its last operand");
      ++got;
    }
    // Also catches surplus operands, such as a third one after mov.
    if (!sc.atEnd()) fail(kind, line, "unexpected \"" + sc.rest() + "\" after the operands");
    // Component-limited results never write w.
    if (in.op == Op::M33 || in.op == Op::M34 || in.op == Op::NRM || in.op == Op::CRS) {
      // With a mask of xyzw, m33 ends up with 0xF & 0x7 = 7. A mask of w alone leaves nothing to
      // write and is an error.
      in.dest.mask &= 0x7;
      if (in.dest.mask == 0) fail(kind, line, std::string(info->name) + " writes only x, y and z");
    }
    // Runs after the mask was narrowed, so the check sees the instruction as it will be stored.
    if (std::string why = checkInstruction(kind, in); !why.empty()) fail(kind, line, why);
    program.code.push_back(in);
    if (end == text.size()) break;
  }
  // These faults belong to no single line, so the message names only the program kind.
  if (std::string why = checkProgram(program); !why.empty())
    throw rt::Error(std::string("AGAL ") + (kind == ProgramKind::Vertex ? "vertex" : "fragment") + " program: " + why);
  return program;
}

}  // namespace nme::backend::gl::agal
