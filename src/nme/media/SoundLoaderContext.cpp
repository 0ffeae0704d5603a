#include "nme/media/SoundLoaderContext.h"

#include "rt/Bind.h"

namespace nme::media {

QN_REGISTER_CLASS(SoundLoaderContext, "nme.media.SoundLoaderContext", rt::Object) {
  c.ctor<double, bool>(1000.0, false);
  c.field("bufferTime", &SoundLoaderContext::bufferTime);
  c.field("checkPolicyFile", &SoundLoaderContext::checkPolicyFile);
}

}  // namespace nme::media
