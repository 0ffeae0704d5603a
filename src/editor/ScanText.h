#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "nme/text/TextField.h"

namespace editor {

// The text a highlighter scans, read from the byte its scan restarts at to
// the end: the worker's own copy, or on the main thread the field's text,
// whose whole would cost a copy (or a move of everything behind the edit)
// for each key.
class ScanText {
 public:
  ScanText(const std::string& text) : whole_(&text) {}
  explicit ScanText(nme::text::TextField& field) : field_(&field) {}

  std::size_t size() const { return whole_ ? whole_->size() : field_->textBytes(); }
  // The bytes [byte, size()), contiguous until the text changes.
  std::string_view from(std::size_t byte) const {
    return whole_ ? std::string_view(*whole_).substr(std::min(byte, whole_->size())) : field_->textFrom(byte);
  }
  // All of it, for highlighters that read the whole.
  const std::string& whole() const { return whole_ ? *whole_ : field_->get_text(); }

 private:
  const std::string* whole_ = nullptr;
  nme::text::TextField* field_ = nullptr;
};

}  // namespace editor
