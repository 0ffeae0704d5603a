/*
 * Converts a program between its in-memory form and a flat run of bytes. toBytecode appends a
 * header and one fixed-size record for each instruction, and fromBytecode reads the same fields in
 * the same order, so a change of layout has to be made on both sides. The reading side also
 * validates: header and length first, then each instruction through checkInstruction, and the
 * whole through checkProgram, with the first failure thrown as an rt::Error.
 */
#include "nme/backend/gl/AgalBytecode.h"

#include "nme/backend/gl/AgalParser.h"
#include "rt/Error.h"

namespace nme::backend::gl::agal {
namespace {

void put8(std::vector<std::uint8_t>& b, unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
void put16(std::vector<std::uint8_t>& b, unsigned v) {
  put8(b, v & 0xFF);
  put8(b, (v >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// Writes 8 bytes whose first three depend on the addressing. For vc[vt0.x+4] they hold 0, 0 (the
// index register) and 4 (the offset); for a direct vc12 they hold 12, 0 and 0. The top bit of the
// last byte tells the reader which case it has.
void putSource(std::vector<std::uint8_t>& b, const Source& s) {
  if (s.indirect) {
    put16(b, static_cast<unsigned>(s.indexRegister));
    put8(b, static_cast<unsigned>(s.index));
  } else {
    put16(b, static_cast<unsigned>(s.index));
    put8(b, 0);
  }
  put8(b, s.swizzle);
  put8(b, static_cast<unsigned>(s.type));
  put8(b, s.indirect ? static_cast<unsigned>(s.indexType) : 0);
  put8(b, s.indirect ? static_cast<unsigned>(s.indexComponent) : 0);
  put8(b, s.indirect ? 0x80 : 0);
}

// Also 8 bytes, so a sampler fits the slot of a second source. A negative bias goes through
// int16_t and put16 keeps its low 16 bits: -12 is stored as 0xFFF4.
void putSampler(std::vector<std::uint8_t>& b, const Sampler& s) {
  put16(b, static_cast<unsigned>(s.index));
  put16(b, static_cast<unsigned>(static_cast<std::int16_t>(s.lodBias)));
  std::uint32_t bits = static_cast<std::uint32_t>(RegType::Sampler) | (static_cast<std::uint32_t>(s.format) << 8) |
                       (static_cast<std::uint32_t>(s.dim) << 12) | (static_cast<std::uint32_t>(s.special) << 16) |
                       (static_cast<std::uint32_t>(s.wrap) << 20) | (static_cast<std::uint32_t>(s.mip) << 24) |
                       (static_cast<std::uint32_t>(s.filter) << 28);
  put32(b, bits);
}

class Reader {
 public:
  Reader(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  // Past the end this yields 0 and does not advance, so running out of bytes goes unreported here;
  // fromBytecode checks the size beforehand.
  unsigned u8() { return p_ < n_ ? d_[p_++] : 0; }
  unsigned u16() {
    // The low byte is read in its own statement because C++ leaves the evaluation order of the
    // operands of | open.
    unsigned lo = u8();
    return lo | (u8() << 8);
  }
  std::uint32_t u32() {
    std::uint32_t lo = u16();
    return lo | (static_cast<std::uint32_t>(u16()) << 16);
  }
  std::size_t left() const { return n_ - p_; }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t p_ = 0;
};

[[noreturn]] void fail(const std::string& why) { throw rt::Error("AGAL bytecode: " + why); }

RegType regType(unsigned v, int n) {
  if (v > static_cast<unsigned>(RegType::Sampler)) fail("instruction " + std::to_string(n) + ": unknown register type " + std::to_string(v));
  return static_cast<RegType>(v);
}

}  // namespace

// Each op must be one that findOp knows, as it is for programs from parse or fromBytecode.
std::vector<std::uint8_t> toBytecode(const Program& p) {
  std::vector<std::uint8_t> b;
  b.reserve(7 + 24 * p.code.size());
  put8(b, 0xA0);
  put32(b, 1);
  put8(b, 0xA1);
  put8(b, static_cast<unsigned>(p.kind));
  for (const Instruction& in : p.code) {
    put32(b, static_cast<std::uint32_t>(in.op));
    const OpInfo* info = findOp(in.op);
    if (info->hasDest) {
      put16(b, static_cast<unsigned>(in.dest.index));
      put8(b, in.dest.mask);
      put8(b, static_cast<unsigned>(in.dest.type));
    } else {
      // An instruction without a destination still fills these four bytes, which keeps every
      // record at 24.
      put32(b, 0);
    }
    putSource(b, in.src[0]);
    if (in.op == Op::TEX)
      putSampler(b, in.sampler);
    else if (info->sources == 2)
      putSource(b, in.src[1]);
    else
      for (int i = 0; i < 8; ++i) put8(b, 0);
  }
  return b;
}

Program fromBytecode(const std::uint8_t* data, std::size_t size) {
  Reader r(data, size);
  if (size < 7 || r.u8() != 0xA0) fail("missing header");
  std::uint32_t version = r.u32();
  if (version != 1 && version != 2) fail("unsupported version " + std::to_string(version));
  if (r.u8() != 0xA1) fail("missing shader type");
  unsigned type = r.u8();
  if (type > 1) fail("unknown shader type " + std::to_string(type));
  // Two instructions make 7 + 48 = 55 bytes; 56 would leave a partial record and is refused.
  if ((size - 7) % 24 != 0) fail("truncated instruction");
  Program p;
  p.kind = static_cast<ProgramKind>(type);
  int n = 0;
  while (r.left() >= 24) {
    ++n;
    Instruction in;
    std::uint32_t code = r.u32();
    const OpInfo* info = findOpCode(code);
    if (!info) fail("instruction " + std::to_string(n) + ": unknown opcode " + std::to_string(code));
    in.op = info->op;
    in.dest.index = static_cast<int>(r.u16());
    in.dest.mask = static_cast<std::uint8_t>(r.u8());
    // The type is checked even for an op without a destination; the zeros toBytecode writes there
    // pass.
    in.dest.type = regType(r.u8(), n);
    for (int s = 0; s < 2; ++s) {
      if (s == 1 && in.op == Op::TEX) {
        in.sampler.index = static_cast<int>(r.u16());
        in.sampler.lodBias = static_cast<std::int16_t>(r.u16());
        std::uint32_t bits = r.u32();
        // checkInstruction demands a sampler as the second operand of tex, and the parser fills
        // src[1] the same way.
        in.src[1].type = RegType::Sampler;
        in.src[1].index = in.sampler.index;
        in.sampler.format = static_cast<int>((bits >> 8) & 0xF);
        in.sampler.dim = static_cast<SamplerDim>((bits >> 12) & 0xF);
        in.sampler.special = static_cast<int>((bits >> 16) & 0xF);
        in.sampler.wrap = static_cast<int>((bits >> 20) & 0xF);
        in.sampler.mip = static_cast<int>((bits >> 24) & 0xF);
        in.sampler.filter = static_cast<int>((bits >> 28) & 0xF);
        // Each field is four bits wide and could hold up to 15. A 3D texture passes this test and
        // is refused later by checkInstruction.
        if (in.sampler.dim > SamplerDim::Tex3D || in.sampler.wrap > 1 || in.sampler.mip > 2 || in.sampler.filter > 5)
          fail("instruction " + std::to_string(n) + ": bad sampler flags");
        continue;
      }
      Source& src = in.src[s];
      unsigned number = r.u16();
      unsigned offset = r.u8();
      src.swizzle = static_cast<std::uint8_t>(r.u8());
      src.type = regType(r.u8(), n);
      unsigned indexType = r.u8();
      unsigned select = r.u8();
      // The flag comes last in the record, so number and offset are held until it tells what they
      // mean.
      src.indirect = (r.u8() & 0x80) != 0;
      if (src.indirect) {
        src.indexRegister = static_cast<int>(number);
        src.index = static_cast<int>(offset);
        src.indexType = regType(indexType, n);
        src.indexComponent = static_cast<int>(select & 3);
      } else {
        src.index = static_cast<int>(number);
      }
    }
    // Drops whatever the unused destination bytes held.
    if (!info->hasDest) in.dest = Dest();
    if (std::string why = checkInstruction(p.kind, in); !why.empty())
      fail("instruction " + std::to_string(n) + " (" + info->name + "): " + why);
    p.code.push_back(in);
  }
  // A bare 7-byte header gets this far and fails here as an empty program.
  if (std::string why = checkProgram(p); !why.empty()) fail(why);
  return p;
}

}  // namespace nme::backend::gl::agal
