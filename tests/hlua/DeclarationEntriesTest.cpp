#include <gtest/gtest.h>

#include <set>
#include <string>

#include "hlua/SessionTestSupport.h"
#include "hlua/declare/LuaEntries.h"
#include "hlua/declare/LuaMedia.h"
#include "hlua/declare/LuaQ3D.h"
#include "q3d/core/base/Object3D.h"
#include "q3d/textures/Anisotropy.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/ClassInfo.h"

namespace {

namespace entries = hlua::declare::entries;

class DeclarationEntries : public qntest::SessionTest {};

// The class entries of the Lib tables read their classes' registrations:
// each names a registered class that can be made, and an entry that states
// its constructor's parameters itself (an exception) states something the
// registration does not say.
TEST_F(DeclarationEntries, EachEntryReadsARegisteredClass) {
  hlua::declare::LuaQ3D::getDeclaration(rt::Dynamic());
  hlua::declare::LuaMedia::getDeclaration(manager, make("entries"));
  std::set<std::string> seen;
  for (const entries::Declared& d : entries::declaredEntries()) {
    seen.insert(d.className);
    EXPECT_TRUE(d.registered) << d.className << " is not a registered class that can be made";
    EXPECT_FALSE(d.restates) << d.className << " states the parameters its registration gives";
  }
  EXPECT_TRUE(seen.count("q3d.events.Object3DEvent"));
  EXPECT_TRUE(seen.count("nme.events.MouseEvent"));
}

// The kinds read off the registration are the C++ parameters' kinds; an
// exception stating other kinds is told from one restating them.
TEST(DeclarationEntriesCheck, RegisteredParametersFollowTheCxxTypes) {
  struct Case {
    const char* cls;
    std::vector<entries::Param> params;
  };
  const Case cases[] = {
      {"q3d.events.Object3DEvent", {entries::T(), entries::O<q3d::core::base::Object3D>()}},
      {"q3d.primitives.CubeGeometry",
       {entries::N(), entries::N(), entries::N(), entries::I(), entries::I(), entries::I(), entries::B()}},
      {"q3d.materials.TextureMaterial",
       {entries::O<q3d::textures::Texture2DBase>(), entries::B(), entries::B(), entries::B(),
        entries::E<q3d::textures::Anisotropy>()}},
      {"nme.display.GraphicsPath", {entries::IL(), entries::NL(), entries::T()}},
  };
  for (const Case& c : cases) {
    const rt::ClassInfo* cls = rt::ClassInfo::byName(c.cls);
    ASSERT_NE(cls, nullptr) << c.cls;
    EXPECT_TRUE(entries::sameParams(entries::registeredParams(*cls), c.params)) << c.cls;
  }
  const rt::ClassInfo* event = rt::ClassInfo::byName("q3d.events.Object3DEvent");
  ASSERT_NE(event, nullptr);
  EXPECT_FALSE(entries::sameParams(entries::registeredParams(*event), {entries::T(), entries::A()}));
  EXPECT_FALSE(entries::sameParams(entries::registeredParams(*event), {entries::T()}));
  EXPECT_FALSE(entries::sameParams(entries::registeredParams(*event),
                                   {entries::T(), entries::needed(entries::O<q3d::core::base::Object3D>())}));
}

}  // namespace
