#pragma once

#include <cstddef>
#include <cstdint>

#include "nme/text/TextFormat.h"
#include "rt/Object.h"

namespace editor {

// One formatted run of an editor's text: [beginIndex, endIndex) in
// characters. Runs of one pass share their formats.
struct TextBlock : rt::Object {
  QN_OBJECT(TextBlock)

 public:
  TextBlock(int beginIndex = 0, int endIndex = 0, nme::text::TextFormatPtr textFormat = nullptr)
      : beginIndex(beginIndex), endIndex(endIndex), textFormat(std::move(textFormat)) {}

  // The number of the run at which a scan restarts to re-read the construct
  // that holds this run; written and read by the language highlighters.
  int beginBlock = 0;
  int beginIndex;
  int endIndex;
  nme::text::TextFormatPtr textFormat;
  // Not yet applied to the text field since it was written or marked.
  bool dirty = false;
  // For a run at which a scan may restart (beginBlock is its own number):
  // its first byte in the text, and what the highlighter's scan knew there.
  std::size_t beginByte = 0;
  std::uint8_t scanState = 0;
};

}  // namespace editor
