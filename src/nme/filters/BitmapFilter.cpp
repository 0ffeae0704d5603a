/*
 * Gives the base filter its copy operation and registers it, along with the quality constants,
 * with the runtime's class system.
 */
#include "nme/filters/BitmapFilter.h"

#include "rt/Bind.h"

namespace nme::filters {

// Copies as a plain BitmapFilter, so a subclass must override this to keep its own type and
// fields.
std::shared_ptr<BitmapFilter> BitmapFilter::clone() const { return std::make_shared<BitmapFilter>(*this); }

const rt::ClassInfo& BitmapFilterQuality::staticClass() {
  static const rt::ClassInfo& info = []() -> const rt::ClassInfo& {
    return rt::buildClass<rt::Object>("nme.filters.BitmapFilterQuality", &rt::Object::staticClass(),
                                      +[](rt::ClassBuilder<rt::Object>& c) {
                                        // staticField takes addresses, so the constants are copied
                                        // into static variables that outlive this call.
                                        static const int low = LOW, medium = MEDIUM, high = HIGH;
                                        c.staticField("LOW", &low);
                                        c.staticField("MEDIUM", &medium);
                                        c.staticField("HIGH", &high);
                                      });
  }();
  return info;
}
[[maybe_unused]] static const rt::ClassRegistrar qualityRegistrar("nme.filters.BitmapFilterQuality",
                                                                  &BitmapFilterQuality::staticClass);

QN_REGISTER_CLASS(BitmapFilter, "nme.filters.BitmapFilter", rt::Object) {
  c.ctor<>();
  c.method("clone", &BitmapFilter::clone);
}

}  // namespace nme::filters
