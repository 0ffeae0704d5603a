#pragma once

#include <cstdint>
#include <vector>

#include "nme/backend/gl/AgalProgram.h"

namespace nme::backend::gl::agal {

// The binary form of AGAL (version 1): a 7-byte header, then 24 bytes an
// instruction, little-endian.
std::vector<std::uint8_t> toBytecode(const Program& p);
// Throws rt::Error naming the instruction when the bytes are no valid program.
Program fromBytecode(const std::uint8_t* data, std::size_t size);

}  // namespace nme::backend::gl::agal
