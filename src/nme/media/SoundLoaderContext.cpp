/*
 * Registers the settings class by name for use on the main thread only, exposing both values as
 * fields.
 */
#include "nme/media/SoundLoaderContext.h"

#include "rt/Bind.h"

namespace nme::media {

QN_REGISTER_CLASS(SoundLoaderContext, "nme.media.SoundLoaderContext", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<double, bool>(SoundLoaderContext::DEFAULT_BUFFER_TIME, rt::declared);
  c.field("bufferTime", &SoundLoaderContext::bufferTime);
  c.field("checkPolicyFile", &SoundLoaderContext::checkPolicyFile);
}

}  // namespace nme::media
