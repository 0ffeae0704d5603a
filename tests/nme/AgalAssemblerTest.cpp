/*
 * Checks the AGAL assembler in both directions: program text is parsed and written as bytecode,
 * and bytecode is read back into a program. Accepted programs are compared as bytes, so different
 * spellings of one program count as equal. Refused programs and damaged bytecode are judged by the
 * text of the error they raise. Two small helpers assemble a text and print a range of its bytes
 * as hex.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nme/backend/gl/AgalBytecode.h"
#include "nme/backend/gl/AgalParser.h"
#include "support/TestUtil.h"

namespace {

using namespace nme::backend::gl::agal;

// A text that doesn't parse throws here, before any bytecode is made.
std::vector<std::uint8_t> bytes(ProgramKind kind, const std::string& text) { return toBytecode(parse(kind, text)); }

// The range stops at the end of b, so a program that came out too short gives a shorter string and
// a failed comparison, not a read past the end.
std::string hex(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t n) {
  std::string s;
  char buf[4];
  for (std::size_t i = from; i < from + n && i < b.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", b[i]);
    s += buf;
  }
  return s;
}

// Spellings the programs use for the same instruction: blanks where commas
// belong, tabs and trailing blanks, comments, capitals.
TEST(AgalAssembler, TolerantSpellingsAssembleAlike) {
  struct Same {
    ProgramKind kind;
    const char* plain;
    const char* variant;
  };
  // The last case pairs defaults: a source without a swizzle equals .xyzw, and so does a
  // destination without a mask.
  const Same cases[] = {
      {ProgramKind::Vertex, "mov op, va0", "mov op va0"},
      {ProgramKind::Vertex, "m44 op, va0, vc0", "m44 op, va0 vc0\t\t\t\n"},
      {ProgramKind::Vertex, "m44 op, va0, vc0", "  M44\top,va0,vc0  // projection\n\n"},
      {ProgramKind::Vertex, "dp4 vt1.x, va0, vc[va2.x+10]\nmov op, vt1", "dp4 vt1.x, va0, vc[ va2.x + 10 ]    \t\nmov op, vt1"},
      {ProgramKind::Fragment, "tex ft0, v0, fs1 <2d,linear,miplinear,repeat>\nmov oc, ft0",
       "tex ft0 v0 fs1<2d linear, miplinear,repeat>\r\nmov oc ft0\r\n"},
      {ProgramKind::Fragment, "mov ft0.xy, v0.xyzw\nmov oc, ft0", "mov ft0.xy, v0\nmov oc, ft0.xyzw"},
  };
  for (const Same& c : cases) EXPECT_EQ(bytes(c.kind, c.plain), bytes(c.kind, c.variant)) << c.variant;
}

// The header takes 7 bytes and each instruction 24: opcode 4, destination 4, first source 8,
// second source 8. The first instruction therefore has its opcode at 7, its destination at 11 and
// its sources at 15 and 23.
TEST(AgalAssembler, WritesVersionOneBytecode) {
  std::vector<std::uint8_t> b = bytes(ProgramKind::Vertex, "mov op, va0");
  ASSERT_EQ(b.size(), 7u + 24u);
  EXPECT_EQ(hex(b, 0, 7), "a001000000a100");  // header, version 1, vertex
  EXPECT_EQ(hex(b, 7, 4), "00000000");        // mov
  // The mask has one bit per component with x lowest, so xyzw is 0f. The .y further down is bit 1,
  // giving 02.
  EXPECT_EQ(hex(b, 11, 4), "00000f03");       // op, mask xyzw, output
  // A swizzle packs two bits per component, the first one lowest: x, y, z, w are 0, 1, 2, 3, so 0
  // + 1*4 + 2*16 + 3*64 = 228, which is e4.
  EXPECT_EQ(hex(b, 15, 8), "000000e400000000");  // va0.xyzw
  // mov has one source, and the unused second one is still written, as zeros.
  EXPECT_EQ(hex(b, 23, 8), "0000000000000000");

  // The short swizzle .zx repeats its last component to fill four places. zxxx packs to 2 + 0 + 0
  // + 0, the byte 02 after the offset 0a.
  b = bytes(ProgramKind::Vertex, "mov vt0.y, vc[va2.z+10].zx\nmov op, vt0");
  EXPECT_EQ(hex(b, 11, 4), "00000202");  // vt0.y
  // index register number, offset, swizzle zxxx, constant, index type attribute, component z, indirect
  EXPECT_EQ(hex(b, 15, 8), "02000a0201000280");

  b = bytes(ProgramKind::Fragment, "tex ft0, v0, fs1 <2d,linear,miplinear,repeat>\nmov oc, ft0");
  EXPECT_EQ(hex(b, 6, 1), "01");  // fragment
  EXPECT_EQ(hex(b, 7, 4), "28000000");
  // The sampler of tex stands in the place of the second source, hence offset 23.
  EXPECT_EQ(hex(b, 23, 8), "0100000005001012");  // fs1, no bias, 2D, repeat, mip linear, linear

  b = bytes(ProgramKind::Fragment, "tex ft0, v0, fs2 <cube,nearest,mipnone,clamp,dxt5,-1>\nmov oc, ft0");
  // The bias is a signed 16-bit number in eighths, low byte first: -1 is -8, or fff8, stored as
  // f8ff. In the byte 12 the high digit is cube and the low digit dxt5.
  EXPECT_EQ(hex(b, 23, 8), "0200f8ff05120000");
}

TEST(AgalAssembler, BytecodeRoundTrips) {
  const std::pair<ProgramKind, const char*> programs[] = {
      {ProgramKind::Vertex,
       "m44 vt0, va0, vc0\nmul vt1.xy, vt0.w, vc4.zw\nadd vt0.xy, vt0.xy, vt1.xy\nm33 vt2.xyz, va1, vc8\n"
       "dp4 vt3.x, va0, vc[va2.x+10]\nmov v0, vt2\nmov v1, vc[vt3.w+1].wzyx\nmov op, vt0"},
      {ProgramKind::Fragment,
       "tex ft0, v0, fs0 <2d,linear,miplinear,repeat>\ntex ft1, v1, fs3 <cube,nearest>\nkil ft0.w\n"
       "nrm ft2.xyz, v1\ncrs ft3.xyz, ft2, fc0\npow ft3.w, ft0.x, fc1.y\nsge ft4, ft0, fc2\nsat oc, ft3"},
  };
  for (auto [kind, text] : programs) {
    std::vector<std::uint8_t> b = bytes(kind, text);
    Program back = fromBytecode(b.data(), b.size());
    EXPECT_EQ(back.kind, kind);
    // Bytes are compared because the original spelling can't be recovered from bytecode.
    EXPECT_EQ(toBytecode(back), b) << text;
  }
}

TEST(AgalAssembler, BadProgramsNameTheLineAndTheReason) {
  struct Bad {
    ProgramKind kind;
    const char* text;
    const char* error;
  };
  // Texts are searched for within the message, so most cases give only the part that matters. m44
  // reads four constants in a row: from vc248 they run to 248 + 3 = 251, and the message names
  // that last one. An empty text means the program must parse.
  const Bad cases[] = {
      {ProgramKind::Vertex, "mov op, va0\nmvo vt0, va0",
       "AGAL vertex program, line 2 (\"mvo vt0, va0\"): unknown opcode \"mvo\""},
      {ProgramKind::Vertex, "m44 op, va0", "line 1 (\"m44 op, va0\"): m44 expects 3 operands, found 2"},
      {ProgramKind::Vertex, "mov op, vx0", "unknown register \"vx0\" as first source"},
      {ProgramKind::Vertex, "mov va0, vc0\nmov op, va0", "line 1 (\"mov va0, vc0\"): cannot write to va0"},
      {ProgramKind::Vertex, "mov vt0, op\nmov op, vt0", "cannot read op"},
      {ProgramKind::Vertex, "mov op, vc250", "vc250 is out of range"},
      {ProgramKind::Vertex, "m44 op, va0, vc248", "vc251 is out of range"},
      {ProgramKind::Fragment, "mov oc, fc64", "fc64 is out of range"},
      {ProgramKind::Vertex, "mov vt0.xzy, va0\nmov op, vt0", "write mask \"xzy\" must name components in order"},
      {ProgramKind::Vertex, "mov op, va0.xyzwx", "swizzle \"xyzwx\" needs 1 to 4 components"},
      {ProgramKind::Vertex, "mov op, va0.q", "unknown component \"q\""},
      {ProgramKind::Fragment, "tex ft0, v0, fs0 <2d,bilinear>\nmov oc, ft0", "unknown sampler flag \"bilinear\""},
      {ProgramKind::Fragment, "tex ft0, v0, fs0 <2d,linear\nmov oc, ft0", "lack their closing \">\""},
      {ProgramKind::Fragment, "tex ft0, v0, fc0\nmov oc, ft0", "tex needs a sampler as its last operand"},
      {ProgramKind::Fragment, "mov oc, fs0", "a sampler cannot be first source"},
      {ProgramKind::Vertex, "kil va0.x\nmov op, va0", "kil is only allowed in fragment programs"},
      {ProgramKind::Vertex, "mov op, vc[va0.x+1", "indexed register lacks its closing \"]\""},
      {ProgramKind::Vertex, "mov op, vc[va0+1]", "the index register needs one component"},
      {ProgramKind::Vertex, "mov op, va0, va1", "unexpected \"va1\" after the operands"},
      {ProgramKind::Vertex, "mov op, v0", "cannot read v0"},
      {ProgramKind::Vertex, "mov vt0, va0", "AGAL vertex program: the vertex program never writes op"},
      {ProgramKind::Fragment, "mov ft0, v0", "the fragment program never writes oc"},
      {ProgramKind::Fragment, "// nothing\n\n", "the program is empty"},
      {ProgramKind::Fragment, "tex ft0, v0, fs0 <2d>\ntex ft1, v0, fs0 <cube>\nmov oc, ft0", ""},
  };
  for (const Bad& c : cases) {
    std::string e = qntest::errorOf([&] { parse(c.kind, c.text); });
    if (*c.error)
      EXPECT_NE(e.find(c.error), std::string::npos) << c.text << "\n  gave: " << e;
    else
      EXPECT_EQ(e, "(no error)") << c.text;  // two kinds of sampler is caught by the translation
  }
}

TEST(AgalAssembler, BadBytecodeIsRefused) {
  std::vector<std::uint8_t> good = bytes(ProgramKind::Vertex, "mov op, va0");
  auto errorOf = [](std::vector<std::uint8_t> b) { return qntest::errorOf([&] { fromBytecode(b.data(), b.size()); }); };
  EXPECT_EQ(errorOf({}), "AGAL bytecode: missing header");
  std::vector<std::uint8_t> b = good;
  // 31 bytes become 30, so the only instruction has 23 of its 24 bytes.
  b.pop_back();
  EXPECT_EQ(errorOf(b), "AGAL bytecode: truncated instruction");
  b = good;
  // Byte 7 is the low byte of the first opcode. 0x77 is 119, and the message gives it in decimal
  // and counts instructions from 1.
  b[7] = 0x77;
  EXPECT_EQ(errorOf(b), "AGAL bytecode: instruction 1: unknown opcode 119");
  b = good;
  // Byte 14 ends the destination and holds its register type. The register number is still 0, so
  // the target reads as va0.
  b[14] = 0;  // destination becomes an attribute
  EXPECT_EQ(errorOf(b), "AGAL bytecode: instruction 1 (mov): cannot write to va0");
}

}  // namespace
