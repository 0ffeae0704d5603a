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

// A run as the editor keeps it for the whole text: a file of a million
// lines has ten million of them, so a run takes 20 bytes. Its format is an
// index into the editor's formats (Editor::runFormat); beginByte limits
// the highlighted text to 4 GiB.
struct TextRun {
  std::int32_t beginIndex = 0;
  std::int32_t endIndex = 0;
  // How many runs back the run numbered TextBlock::beginBlock stands (0
  // for a run a scan may restart at), so that runs behind an edit that adds
  // or removes runs keep their values.
  std::int32_t blockBack = 0;
  std::uint32_t beginByte = 0;
  std::uint8_t format = 0;
  std::uint8_t scanState = 0;
  bool dirty = false;
};

}  // namespace editor
