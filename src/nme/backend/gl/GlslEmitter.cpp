/*
 * Turns a parsed AGAL program into GLSL ES 3.00 text and a summary of the registers it uses. run()
 * first calls scan(), which walks the code and collects temporaries, attributes, varyings,
 * samplers and the constant count. It then writes the declarations, the start values and one GLSL
 * statement per instruction. The scan has to come first: the declarations are written from its bit
 * masks, and the clamp on indirect constants needs the array length.
 */
#include "nme/backend/gl/GlslEmitter.h"

#include <algorithm>

#include "nme/backend/gl/AgalParser.h"
#include "rt/Error.h"

namespace nme::backend::gl::agal {
namespace {

const char* const LETTERS = "xyzw";

// Keeps a reference to the Program, which must outlive it; toGlsl() uses it as a temporary within
// one call. The masks only gain bits, so one instance suits one run().
class Emitter {
 public:
  Emitter(const Program& p, bool highp) : p_(p), highp_(highp), vertex_(p.kind == ProgramKind::Vertex) {}

  Glsl run() {
    scan();
    std::string head = "#version 300 es\n";
    head += vertex_ || highp_ ? "precision highp float;\n" : "precision mediump float;\n";
    head += "precision highp int;\n";
    const char* cname = vertex_ ? "vc" : "fc";
    // Appended piece by piece, here and for indexed registers: g++ 12
    // misreads the bounds of a chain of temporaries (a false -Warray-bounds).
    if (iface_.constants > 0) {
      // GLSL has no zero-length arrays, so a program that reads no constants declares none.
      head += "uniform vec4 ";
      head += cname;
      head += '[';
      head += std::to_string(iface_.constants);
      head += "];\n";
    }
    for (int i = 0; i < 16; ++i) {
      const auto& s = iface_.samplers[static_cast<std::size_t>(i)];
      if (s.used)
        head += std::string("uniform ") + (s.flags.dim == SamplerDim::Cube ? "samplerCube" : "sampler2D") + " fs" +
                std::to_string(i) + ";\n";
    }
    // The fixed location ties va<i> to vertex attribute index i, so streams can be set by that
    // number without asking GL for a location.
    for (int i = 0; i < 32; ++i)
      if (iface_.attributes & (1u << i))
        head += "layout(location = " + std::to_string(i) + ") in vec4 va" + std::to_string(i) + ";\n";
    // GL matches the out and in variables of the two stages by name, so both use v<i> for the same
    // register.
    for (int i = 0; i < 32; ++i)
      if (iface_.varyings & (1u << i)) head += std::string(vertex_ ? "out" : "in") + " vec4 v" + std::to_string(i) + ";\n";
    if (!vertex_) head += "layout(location = 0) out vec4 oc;\n";
    std::string body = "void main() {\n";
    const char* tname = vertex_ ? "vt" : "ft";
    // An uninitialised GLSL local is undefined, and an instruction may write just some components
    // through its mask, so temporaries start at zero. The outputs below get start values for the
    // same reason.
    for (int i = 0; i < 32; ++i)
      if (temps_ & (1u << i)) body += std::string("  vec4 ") + tname + std::to_string(i) + " = vec4(0.0);\n";
    if (vertex_) {
      body += "  vec4 op = vec4(0.0, 0.0, 0.0, 1.0);\n";
      for (int i = 0; i < 32; ++i)
        if (iface_.varyings & (1u << i)) body += "  v" + std::to_string(i) + " = vec4(0.0);\n";
    } else {
      body += "  oc = vec4(0.0);\n";
    }
    for (const Instruction& in : p_.code) body += "  " + statement(in) + "\n";
    // With w = 2, a depth of 0 becomes -2 and a depth of 2 becomes 2, which the divide by w turns
    // into -1 and 1.
    if (vertex_) body += "  gl_Position = vec4(op.x, -op.y, op.z * 2.0 - op.w, op.w);\n";
    body += "}\n";
    return Glsl{head + body, iface_};
  }

 private:
  void scan() {
    int maxConst = -1;
    bool indirect = false;
    for (const Instruction& in : p_.code) {
      const OpInfo* info = findOp(in.op);
      if (info->hasDest) {
        if (in.dest.type == RegType::Temporary) temps_ |= 1u << in.dest.index;
        if (in.dest.type == RegType::Varying) iface_.varyings |= 1u << in.dest.index;
      }
      // The second operand of tex is the sampler, kept in in.sampler, so only the coordinate is a
      // register source.
      int sources = in.op == Op::TEX ? 1 : info->sources;
      for (int s = 0; s < sources; ++s) {
        const Source& src = in.src[s];
        // A matrix op names just its first row register; the following rows are read too and must
        // be counted. An m44 on vc4 reads vc4 to vc7, which makes the array 8 long.
        int rows = s == 1 && info->matrixRows ? info->matrixRows : 1;
        use(src.type, src.index, rows, maxConst);
        if (src.indirect) {
          indirect = true;
          use(src.indexType, src.indexRegister, 1, maxConst);
        }
      }
      if (in.op == Op::TEX) {
        auto& slot = iface_.samplers[static_cast<std::size_t>(in.sampler.index)];
        if (slot.used && slot.flags.dim != in.sampler.dim)
          throw rt::Error("AGAL fragment program, line " + std::to_string(in.line) + ": fs" +
                          std::to_string(in.sampler.index) + " is sampled both as a 2D and as a cube texture");
        if (!slot.used) slot.flags = in.sampler;
        slot.used = true;
      }
    }
    // An indirect index is known only when the shader runs, so the whole constant file of this
    // program kind is declared. Otherwise the array ends at the highest register read.
    iface_.constants = indirect ? RegLimits::count(p_.kind, RegType::Constant) : maxConst + 1;
  }

  // Marks rows consecutive registers starting at index as used. For constants only the highest one
  // matters, because the array always begins at register 0.
  void use(RegType type, int index, int rows, int& maxConst) {
    switch (type) {
      case RegType::Constant: maxConst = std::max(maxConst, index + rows - 1); break;
      case RegType::Temporary:
        for (int k = 0; k < rows; ++k) temps_ |= 1u << (index + k);
        break;
      case RegType::Attribute:
        for (int k = 0; k < rows; ++k) iface_.attributes |= 1u << (index + k);
        break;
      case RegType::Varying: iface_.varyings |= 1u << index; break;
      default: break;
    }
  }

  // The register a source names, row k of a matrix operand.
  std::string reg(const Source& s, int k = 0) const {
    // The index register holds a float, so it is rounded to the nearest integer before the fixed
    // offset is added: 2.9 with offset 4 reads element 7. The clamp keeps the result inside the
    // declared array, and its bound is right only after scan().
    if (s.indirect) {
      Source idx;
      idx.type = s.indexType;
      idx.index = s.indexRegister;
      std::string out = vertex_ ? "vc" : "fc";
      out += "[clamp(int(floor(";
      out += reg(idx);
      out += '.';
      out += LETTERS[s.indexComponent];
      out += " + 0.5)) + ";
      out += std::to_string(s.index + k);
      out += ", 0, ";
      out += std::to_string(iface_.constants - 1);
      out += ")]";
      return out;
    }
    int n = s.index + k;
    switch (s.type) {
      case RegType::Attribute: return "va" + std::to_string(n);
      case RegType::Constant: return std::string(vertex_ ? "vc[" : "fc[") + std::to_string(n) + "]";
      case RegType::Temporary: return std::string(vertex_ ? "vt" : "ft") + std::to_string(n);
      case RegType::Output: return vertex_ ? "op" : "oc";
      case RegType::Varying: return "v" + std::to_string(n);
      case RegType::Sampler: return "fs" + std::to_string(n);
    }
    return "";
  }

  std::string src(const Source& s) const {
    std::string r = reg(s);
    // 0xE4 holds the components 3, 2, 1, 0 in two-bit fields from the top down, which is .xyzw
    // unchanged, so no suffix is needed.
    if (s.swizzle == 0xE4) return r;
    r += '.';
    for (int i = 0; i < 4; ++i) r += LETTERS[s.component(i)];
    return r;
  }

  static std::string maskText(std::uint8_t m) {
    std::string t;
    for (int i = 0; i < 4; ++i)
      if (m & (1 << i)) t += LETTERS[i];
    return t;
  }

  // Goes through reg() so that sources and destinations get the same names. The write mask is
  // added by statement().
  std::string dest(const Dest& d) const {
    Source s;
    s.type = d.type;
    s.index = d.index;
    return reg(s);
  }

  std::string statement(const Instruction& in) const {
    const std::string a = src(in.src[0]);
    std::string b;
    const OpInfo* info = findOp(in.op);
    if (info->sources == 2 && in.op != Op::TEX) b = src(in.src[1]);
    // Builds a matrix product as one dot product per row register, with 0.0 for the rows a smaller
    // matrix lacks. comps cuts both operands down to .xyz for m33.
    auto rows = [&](int n, const char* comps) {
      std::string a3 = std::string("(") + a + ")" + comps;
      std::string r = "vec4(";
      for (int k = 0; k < 4; ++k) {
        if (k) r += ", ";
        r += k < n ? "dot(" + a3 + ", " + reg(in.src[1], k) + comps + ")" : "0.0";
      }
      return r + ")";
    };
    std::string e;
    std::uint8_t mask = in.dest.mask;
    switch (in.op) {
      case Op::MOV: e = a; break;
      case Op::ADD: e = a + " + " + b; break;
      case Op::SUB: e = a + " - " + b; break;
      case Op::MUL: e = a + " * " + b; break;
      case Op::DIV: e = a + " / " + b; break;
      case Op::RCP: e = "1.0 / " + a; break;
      case Op::MIN: e = "min(" + a + ", " + b + ")"; break;
      case Op::MAX: e = "max(" + a + ", " + b + ")"; break;
      case Op::FRC: e = "fract(" + a + ")"; break;
      // As on the original hardware, these read the magnitude, so a negative
      // input gives a number rather than NaN.
      case Op::SQT: e = "sqrt(abs(" + a + "))"; break;
      case Op::RSQ: e = "inversesqrt(abs(" + a + "))"; break;
      case Op::POW: e = "pow(abs(" + a + "), " + b + ")"; break;
      case Op::LOG: e = "log2(abs(" + a + "))"; break;
      case Op::EXP: e = "exp2(" + a + ")"; break;
      // The result has three components; dropping w from the mask leaves the destination's w as it
      // was. The cross product and the three-row matrix ops do the same.
      case Op::NRM: e = "vec4(normalize((" + a + ").xyz), 0.0)"; mask &= 7; break;
      case Op::SIN: e = "sin(" + a + ")"; break;
      case Op::COS: e = "cos(" + a + ")"; break;
      case Op::CRS: e = "vec4(cross((" + a + ").xyz, (" + b + ").xyz), 0.0)"; mask &= 7; break;
      // vec4() of a scalar copies it to all four components, so whichever ones the mask selects
      // receive the dot product.
      case Op::DP3: e = "vec4(dot((" + a + ").xyz, (" + b + ").xyz))"; break;
      case Op::DP4: e = "vec4(dot(" + a + ", " + b + "))"; break;
      case Op::ABS: e = "abs(" + a + ")"; break;
      case Op::NEG: e = "-" + a; break;
      case Op::SAT: e = "clamp(" + a + ", 0.0, 1.0)"; break;
      case Op::M33: e = rows(3, ".xyz"); mask &= 7; break;
      case Op::M34: e = rows(3, ""); mask &= 7; break;
      case Op::M44: e = rows(4, ""); break;
      case Op::DDX: e = "dFdx(" + a + ")"; break;
      case Op::DDY: e = "dFdy(" + a + ")"; break;
      // The comparison gives a bvec4, which vec4() turns into 1.0 for true and 0.0 for false in
      // each component.
      case Op::SGE: e = "vec4(greaterThanEqual(" + a + ", " + b + "))"; break;
      case Op::SLT: e = "vec4(lessThan(" + a + ", " + b + "))"; break;
      case Op::SEQ: e = "vec4(equal(" + a + ", " + b + "))"; break;
      case Op::SNE: e = "vec4(notEqual(" + a + ", " + b + "))"; break;
      case Op::SGN: e = "sign(" + a + ")"; break;
      case Op::KIL:
        // Tests the first swizzled component alone and writes no register, so it returns before
        // the assignment code below.
        return "if (" + reg(in.src[0]) + "." + LETTERS[in.src[0].component(0)] + " < 0.0) discard;";
      case Op::TEX: {
        const Sampler& s = in.sampler;
        std::string coord = "(" + a + ")" + (s.dim == SamplerDim::Cube ? ".xyz" : ".xy");
        // The bias is stored in eighths: a lodBias of 4 is written as 0.500000. Zero leaves the
        // argument out.
        std::string bias = s.lodBias ? ", " + std::to_string(s.lodBias / 8.0) : "";
        e = "texture(fs" + std::to_string(s.index) + ", " + coord + bias + ")";
        break;
      }
    }
    if (mask == 0xF) return dest(in.dest) + " = " + e + ";";
    std::string m = maskText(mask);
    // The same mask goes on both sides so that each component keeps its place: a mask of 5 gives
    // dest.xz = (e).xz. The parentheses make the suffix apply to the whole expression.
    return dest(in.dest) + "." + m + " = (" + e + ")." + m + ";";
  }

  const Program& p_;
  bool highp_;
  bool vertex_;
  std::uint32_t temps_ = 0;
  ShaderInterface iface_;
};

}  // namespace

Glsl toGlsl(const Program& p, bool highPrecisionFragment) { return Emitter(p, highPrecisionFragment).run(); }

}  // namespace nme::backend::gl::agal
