#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nme/backend/gl/AgalProgram.h"

namespace nme::backend::gl::agal {

// Assembles AGAL text. Operands may be separated by commas, blanks or both;
// "//" starts a comment; empty lines are skipped. A bad program throws
// rt::Error naming the line, its text and the reason.
Program parse(ProgramKind kind, std::string_view text);

// The rules every program obeys, whatever it came from; "" when it does.
std::string checkInstruction(ProgramKind kind, const Instruction& in);
std::string checkProgram(const Program& p);

}  // namespace nme::backend::gl::agal
