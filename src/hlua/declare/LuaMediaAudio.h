#pragma once

#include <memory>

#include "rt/Dynamic.h"

namespace hlua {
class LuaInstance;
}

namespace hlua::declare {

// Lib.Media.Audio of one session: SoundTransform and Sound, whose new ties
// each sound to the session, so that the session's end closes it.
class LuaMediaAudio {
 public:
  static rt::Dynamic getDeclaration(const std::weak_ptr<LuaInstance>& luaInstance);
};

}  // namespace hlua::declare
