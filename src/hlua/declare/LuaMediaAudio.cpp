#include "hlua/declare/LuaMediaAudio.h"

#include "hlua/LuaInstance.h"
#include "hlua/declare/LuaArgs.h"
#include "nme/media/Sound.h"
#include "nme/media/SoundLoaderContext.h"
#include "nme/media/SoundTransform.h"
#include "nme/net/URLRequest.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"

namespace hlua::declare {
namespace {

// The argument when it is an instance of C (by its class record), else null.
template <class C>
std::shared_ptr<C> instance(rt::DynamicArgs in, std::size_t i) {
  const rt::Dynamic& v = args::at(in, i);
  const rt::ClassInfo* c = v.isObject() ? rt::Type::getClass(v) : nullptr;
  if (!c || !c->isSubclassOf(C::staticClass())) return nullptr;
  return std::dynamic_pointer_cast<C>(v.asObject());
}

rt::Dynamic soundNew(const std::weak_ptr<LuaInstance>& session, rt::DynamicArgs in) {
  nme::media::Sound::staticClass().requireMakeableHere();
  auto sound = std::make_shared<nme::media::Sound>();
  if (auto request = instance<nme::net::URLRequest>(in, 0)) {
    rt::Dynamic engine = args::text(in, 3);
    sound->load(request, instance<nme::media::SoundLoaderContext>(in, 1), args::boolean(in, 2),
                engine.isNull() ? std::nullopt : std::optional<std::string>(engine.asString()));
  }
  auto record = session.lock();
  if (!record || !record->addSound(sound->self())) {
    // A session that has ended owns nothing more: the sound goes.
    sound->close();
    rt::throwNullReference();
  }
  return sound->self();
}

}  // namespace

rt::Dynamic LuaMediaAudio::getDeclaration(const std::weak_ptr<LuaInstance>& luaInstance) {
  rt::Dynamic transformNew = rt::makeFunction(
      [](rt::DynamicArgs in) {
        nme::media::SoundTransform::staticClass().requireMakeableHere();
        return rt::Dynamic::fromObject(std::make_shared<nme::media::SoundTransform>(
            args::number(in, 0, nme::media::SoundTransform::DEFAULT_VOLUME),
            args::number(in, 1, nme::media::SoundTransform::DEFAULT_PAN)));
      },
      2);
  rt::Dynamic soundCtor =
      rt::makeFunction([luaInstance](rt::DynamicArgs in) { return soundNew(luaInstance, in); }, 4);
  return rt::makeRecord({
      {"SoundTransform",
       rt::makeRecord({{"_", nme::media::SoundTransform::staticClass().value()}, {"new", transformNew}})},
      {"Sound", rt::makeRecord({{"_", nme::media::Sound::staticClass().value()}, {"new", soundCtor}})},
  });
}

}  // namespace hlua::declare
