/*
 * Builds the project table of two functions that turn a path into file content. Both read through
 * DefaultLuaVars::getPathContent on each call, keep nothing between calls, and differ only in the
 * form they return.
 */
#include "hlua/declare/LuaProject.h"

#include "hlua/DefaultLuaVars.h"
#include "hlua/declare/LuaArgs.h"
#include "nme/utils/ByteArray.h"
#include "rt/Bind.h"
#include "rt/Record.h"

namespace hlua::declare {

rt::Dynamic LuaProject::getDeclaration() {
  rt::Dynamic getBytes = rt::makeFunction(
      [](rt::DynamicArgs in) -> rt::Dynamic {
        auto bytes = DefaultLuaVars::getPathContent(args::text(in, 0));
        // The buffer was read for this call alone: the byte array takes it over.
        return rt::Dynamic::fromObject(std::make_shared<nme::utils::ByteArray>(std::move(bytes->data)));
      },
      1);
  rt::Dynamic getText = rt::makeFunction(
      [](rt::DynamicArgs in) -> rt::Dynamic {
        auto bytes = DefaultLuaVars::getPathContent(args::text(in, 0));
        // The range copy goes by length, so zero bytes within the file stay in the text.
        return std::string(bytes->data.begin(), bytes->data.end());
      },
      1);
  return rt::makeRecord({{"isExported", false}, {"getBytes", getBytes}, {"getText", getText}});
}

}  // namespace hlua::declare
