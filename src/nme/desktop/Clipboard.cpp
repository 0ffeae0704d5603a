/*
 * Gives scripts a clipboard with one text entry per format. Each access first asks usesSystemText
 * whether it goes to the window's system clipboard or to the map in memory, so the general
 * clipboard's text can change sides when a window opens or closes. The bindings at the end turn
 * loose script arguments into formats.
 */
#include "nme/desktop/Clipboard.h"

#include "nme/app/Application.h"
#include "rt/Bind.h"
#include "rt/Enum.h"

namespace nme::desktop {
namespace {

const rt::EnumInfo& formatsEnum() {
  // The order must match the C++ enum, since formatArg casts the index straight to it.
  static const rt::EnumInfo info("nme.desktop.ClipboardFormats", {{"HTML_FORMAT"}, {"RICH_TEXT_FORMAT"}, {"TEXT_FORMAT"}});
  return info;
}
// Runs formatsEnum during static initialisation, so the record exists before any script call.
[[maybe_unused]] const rt::EnumInfo& formatsEnumAtStart = formatsEnum();

// A format argument: an enumeration value; anything else means text.
ClipboardFormats formatArg(rt::DynamicArgs args) {
  rt::EnumValue* e = rt::arg(args, 0).asEnum();
  // Records are compared by address: a value of another enumeration with the same index is not
  // taken for a format.
  if (e && &e->enumInfo() == &formatsEnum()) return static_cast<ClipboardFormats>(e->index());
  return ClipboardFormats::TEXT_FORMAT;
}

// Looked up anew on each call, as the window may come or go in between.
backend::WindowBackend* systemClipboard() {
  app::WindowPtr w = app::Application::get_window();
  return w ? &w->backend() : nullptr;
}

}  // namespace

const rt::EnumInfo& enumInfo(ClipboardFormats) { return formatsEnum(); }

std::shared_ptr<Clipboard> Clipboard::get_generalClipboard() {
  static const ClipboardPtr general = [] {
    auto c = std::make_shared<Clipboard>();
    c->general_ = true;
    return c;
  }();
  return general;
}

bool Clipboard::usesSystemText(ClipboardFormats format) const {
  return general_ && format == ClipboardFormats::TEXT_FORMAT && systemClipboard();
}

rt::Dynamic Clipboard::getData(ClipboardFormats format) const {
  if (usesSystemText(format)) {
    auto text = systemClipboard()->clipboardText();
    return text ? rt::Dynamic(*text) : rt::Dynamic();
  }
  auto it = data_.find(format);
  return it == data_.end() ? rt::Dynamic() : rt::Dynamic(it->second);
}

bool Clipboard::setData(ClipboardFormats format, const rt::Dynamic& data, bool) {
  // Null data removes the entry and still reports success.
  if (data.isNull()) {
    clearData(format);
    return true;
  }
  std::string text = data.toString();
  if (usesSystemText(format))
    systemClipboard()->setClipboardText(text);
  else
    data_[format] = std::move(text);
  return true;
}

// For system text this fetches the whole clipboard just to test it.
bool Clipboard::hasFormat(ClipboardFormats format) const { return !getData(format).isNull(); }

void Clipboard::clearData(ClipboardFormats format) {
  if (usesSystemText(format))
    systemClipboard()->setClipboardText("");
  else
    data_.erase(format);
}

void Clipboard::clear() {
  // A format added to the enumeration must be added here too, or clear() leaves it behind.
  for (ClipboardFormats f : {ClipboardFormats::HTML_FORMAT, ClipboardFormats::RICH_TEXT_FORMAT, ClipboardFormats::TEXT_FORMAT})
    clearData(f);
}

QN_REGISTER_CLASS(Clipboard, "nme.desktop.Clipboard", rt::Object) {
  c.ctor<>();
  c.staticProp("generalClipboard", &Clipboard::get_generalClipboard);
  c.methodFn("getData", 2, [](rt::Object* o, rt::DynamicArgs a) {
    return static_cast<Clipboard*>(o)->getData(formatArg(a));
  });
  // The third script argument is accepted but not passed on.
  c.methodFn("setData", 3, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<Clipboard*>(o)->setData(formatArg(a), rt::argAt<rt::Dynamic>(a, 1)));
  });
  c.methodFn("hasFormat", 1, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<Clipboard*>(o)->hasFormat(formatArg(a)));
  });
  c.methodFn("clearData", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Clipboard*>(o)->clearData(formatArg(a));
    return rt::Dynamic();
  });
  c.method("clear", &Clipboard::clear);
}

}  // namespace nme::desktop
