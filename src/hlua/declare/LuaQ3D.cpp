#include "hlua/declare/LuaQ3D.h"

#include "hlua/LuaStereoView3D.h"
#include "hlua/LuaView3D.h"
#include "hlua/declare/LuaTables.h"
#include "rt/Record.h"

namespace hlua::declare {

rt::Dynamic LuaQ3D::getDeclaration(const rt::Dynamic&) {
  return rt::makeRecord({
      {"Containers", rt::makeRecord({{"View3D", classEntry(LuaView3D::staticClass(), rt::Dynamic())}})},
      {"Stereo", rt::makeRecord({{"StereoView3D", classEntry(LuaStereoView3D::staticClass(), rt::Dynamic())}})},
  });
}

}  // namespace hlua::declare
