#pragma once

// An AGAL program as data: what the text assembler produces, what the
// bytecode reader and writer exchange, and what the GLSL emitter reads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nme::backend::gl::agal {

enum class ProgramKind : std::uint8_t { Vertex = 0, Fragment = 1 };

// Register types with their bytecode numbers.
enum class RegType : std::uint8_t { Attribute = 0, Constant = 1, Temporary = 2, Output = 3, Varying = 4, Sampler = 5 };

enum class Op : std::uint8_t {
  MOV = 0x00, ADD = 0x01, SUB = 0x02, MUL = 0x03, DIV = 0x04, RCP = 0x05, MIN = 0x06, MAX = 0x07,
  FRC = 0x08, SQT = 0x09, RSQ = 0x0a, POW = 0x0b, LOG = 0x0c, EXP = 0x0d, NRM = 0x0e, SIN = 0x0f,
  COS = 0x10, CRS = 0x11, DP3 = 0x12, DP4 = 0x13, ABS = 0x14, NEG = 0x15, SAT = 0x16, M33 = 0x17,
  M44 = 0x18, M34 = 0x19, DDX = 0x1a, DDY = 0x1b, KIL = 0x27, TEX = 0x28, SGE = 0x29, SLT = 0x2a,
  SGN = 0x2b, SEQ = 0x2c, SNE = 0x2d
};

struct OpInfo {
  const char* name;
  Op op;
  int sources;         // 1 or 2 (tex: the coordinates and the sampler)
  bool hasDest;
  int matrixRows;      // m33 3, m34 3, m44 4: rows read from source 2 onwards
  bool fragmentOnly;
};

const OpInfo* findOp(std::string_view name);
const OpInfo* findOp(Op op);
const OpInfo* findOpCode(std::uint32_t code);

// Register limits (the larger AGAL profile).
struct RegLimits {
  static int count(ProgramKind kind, RegType type);
};
const char* regName(ProgramKind kind, RegType type);  // "va", "fc", ...

struct Dest {
  RegType type = RegType::Temporary;
  int index = 0;
  std::uint8_t mask = 0xF;  // bit 0 x … bit 3 w
};

struct Source {
  RegType type = RegType::Temporary;
  int index = 0;              // direct: the register; indirect: the constant offset
  std::uint8_t swizzle = 0xE4;  // two bits a component, x first
  bool indirect = false;
  RegType indexType = RegType::Attribute;
  int indexRegister = 0;
  int indexComponent = 0;     // 0..3
  int component(int i) const { return (swizzle >> (2 * i)) & 3; }
};

enum class SamplerDim : std::uint8_t { Tex2D = 0, Cube = 1, Tex3D = 2 };

struct Sampler {
  int index = 0;
  SamplerDim dim = SamplerDim::Tex2D;
  int format = 0;   // 0 rgba, 1 dxt1, 2 dxt5
  int special = 0;  // bit 0 centroid, bit 1 single, bit 2 ignore sampler
  int wrap = 0;     // 0 clamp, 1 repeat
  int mip = 0;      // 0 none, 1 nearest, 2 linear
  int filter = 0;   // 0 nearest, 1 linear, 2..5 anisotropic 2x..16x
  int lodBias = 0;  // in eighths of a level
};

struct Instruction {
  Op op = Op::MOV;
  Dest dest;
  Source src[2];
  Sampler sampler;  // tex only
  int line = 0;     // 1-based line in the text it came from, 0 for bytecode
};

struct Program {
  ProgramKind kind = ProgramKind::Vertex;
  std::vector<Instruction> code;
};

}  // namespace nme::backend::gl::agal
