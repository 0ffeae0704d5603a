#pragma once

#include <map>
#include <memory>
#include <string>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace rt {
class EnumInfo;
}

namespace nme::desktop {

// Values of the enumeration nme.desktop.ClipboardFormats, in its order.
enum class ClipboardFormats { HTML_FORMAT, RICH_TEXT_FORMAT, TEXT_FORMAT };
// That enumeration's record, found by the type.
const rt::EnumInfo& enumInfo(ClipboardFormats);

// The general clipboard keeps its text on the system clipboard of the open
// window (in memory without one); everything else, and every clipboard
// made with new, lives in memory.
class Clipboard : public rt::Object {
  QN_OBJECT(Clipboard)
 public:
  Clipboard() = default;
  static std::shared_ptr<Clipboard> get_generalClipboard();

  // The data of the format as text; null when there is none.
  rt::Dynamic getData(ClipboardFormats format) const;
  // Stores the data as text; true when stored.
  bool setData(ClipboardFormats format, const rt::Dynamic& data, bool serializable = true);
  bool hasFormat(ClipboardFormats format) const;
  void clearData(ClipboardFormats format);
  void clear();

 private:
  bool usesSystemText(ClipboardFormats format) const;

  bool general_ = false;
  std::map<ClipboardFormats, std::string> data_;
};

using ClipboardPtr = std::shared_ptr<Clipboard>;

}  // namespace nme::desktop
