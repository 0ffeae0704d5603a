/*
 * Checks alignment names against the fixed sets and registers both name classes for use by name.
 * Each constructor raises an error, so the classes serve only through their constants and isValid.
 */
#include "q3d/textfield/VAlign.h"

#include "nme/errors/Error.h"
#include "rt/Bind.h"

namespace q3d::textfield {

VAlign::VAlign() { nme::errors::Error::raise(std::make_shared<nme::errors::Error>()); }

// An absent value fails the first test, so the optional is never read while empty. The comparison
// is by text, not by pointer.
bool VAlign::isValid(const std::optional<std::string>& vAlign) {
  return vAlign && (*vAlign == TOP || *vAlign == CENTER || *vAlign == BOTTOM);
}

HAlign::HAlign() { nme::errors::Error::raise(std::make_shared<nme::errors::Error>()); }

bool HAlign::isValid(const std::optional<std::string>& hAlign) {
  return hAlign && (*hAlign == LEFT || *hAlign == CENTER || *hAlign == RIGHT);
}

QN_REGISTER_CLASS(VAlign, "q3d.textfield.VAlign", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.constants({{"TOP", VAlign::TOP}, {"CENTER", VAlign::CENTER}, {"BOTTOM", VAlign::BOTTOM}});
  c.staticMethod("isValid", &VAlign::isValid);
}

QN_REGISTER_CLASS(HAlign, "q3d.textfield.HAlign", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.constants({{"LEFT", HAlign::LEFT}, {"CENTER", HAlign::CENTER}, {"RIGHT", HAlign::RIGHT}});
  c.staticMethod("isValid", &HAlign::isValid);
}

}  // namespace q3d::textfield
