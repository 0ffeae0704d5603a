#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

// "line L, column C" of a byte offset, for the error messages of the Xml,
// Json and Template parsers. Lines and columns count from 1; columns count
// characters, not bytes.
std::string textPosition(std::string_view text, std::size_t offset);

}  // namespace rt
