#pragma once

#include <string>

namespace editor {

enum class TextCommandType { NEW_TEXT, DELETE_TEXT };

// One undo record. For DELETE_TEXT, [beginIndex, endIndex) is the removed
// range in the text before the change; for NEW_TEXT, the inserted text's
// range in the text after it.
struct TextCommand {
  TextCommandType type;
  int beginIndex;
  int endIndex;
  std::string text;
};

}  // namespace editor
