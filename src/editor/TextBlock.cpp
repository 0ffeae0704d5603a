/*
 * Registers TextBlock's constructor and fields with the runtime by name, except beginByte and
 * scanState, and sets up the type information of the undo record kinds.
 */
#include "editor/TextBlock.h"

#include "editor/TextCommand.h"
#include "rt/Bind.h"
#include "rt/Enum.h"

namespace editor {

QN_REGISTER_CLASS(TextBlock, "editor.TextBlock", rt::Object) {
  c.ctor<int, int, nme::text::TextFormatPtr>(rt::declared, rt::declared, rt::declared);
  c.field("beginBlock", &TextBlock::beginBlock);
  c.field("beginIndex", &TextBlock::beginIndex);
  c.field("endIndex", &TextBlock::endIndex);
  c.field("textFormat", &TextBlock::textFormat);
  c.field("dirty", &TextBlock::dirty);
}

namespace {
// The kinds of undo record, known by name from the start.
const rt::EnumInfo& textCommandTypeInfo() {
  static const rt::EnumInfo info("editor.TextCommandType", {{"NEW_TEXT", 0}, {"DELETE_TEXT", 0}});
  return info;
}
// Initialising this reference runs the function, which builds its local static without waiting for
// a first caller.
const rt::EnumInfo& registered = textCommandTypeInfo();
}  // namespace

}  // namespace editor
