// Internal steps of the 3D engine are reachable by name, so a script can
// call them on an object that was just made, with nil for every argument.
// Each of these used to end the program; now each fails with an error the
// script can catch.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Object.h"
#include "rt/Reflect.h"

namespace {

struct Case {
  const char* cls;
  const char* member;
};

const Case kCases[] = {
    {"q3d.animators.states.VertexClipState", "notifyPlaybackComplete"},
    {"q3d.bounds.AxisAlignedBoundingBox", "updateBoundingRenderable"},
    {"q3d.bounds.BoundingSphere", "updateBoundingRenderable"},
    {"q3d.core.managers.Mouse3DManager", "onMouseDown"},
    {"q3d.core.managers.Mouse3DManager", "onMouseOver"},
    {"q3d.core.managers.Touch3DManager", "onTouchBegin"},
    {"q3d.core.managers.Touch3DManager", "onTouchMove"},
    {"q3d.core.managers.Touch3DManager", "onTouchEnd"},
    {"q3d.loaders.parsers.MD2Parser", "resolveDependencyFailure"},
    {"q3d.loaders.parsers.MD2Parser", "readFrameName"},
    {"q3d.loaders.parsers.OBJParser", "applyMaterial"},
    {"q3d.materials.compilation.ShaderCompiler", "compileProjectionCode"},
};

TEST(NilArguments, InternalStepsOfAFreshObjectFailInsteadOfCrashing) {
  for (const Case& c : kCases) {
    const rt::ClassInfo* info = rt::ClassInfo::byName(c.cls);
    ASSERT_NE(info, nullptr) << c.cls;
    std::shared_ptr<rt::Object> o;
    try {
      o = info->createInstance(rt::DynamicArgs());
    } catch (...) {
      std::vector<rt::Dynamic> nils(static_cast<std::size_t>(info->constructorArity()));
      o = info->createInstance(rt::DynamicArgs(nils.data(), nils.size()));
    }
    ASSERT_NE(o, nullptr) << c.cls;
    const rt::Member* m = info->find(c.member);
    ASSERT_NE(m, nullptr) << c.cls << "." << c.member;
    std::vector<rt::Dynamic> nils(static_cast<std::size_t>(std::max(m->arity, 0)));
    EXPECT_ANY_THROW(m->invoke(o.get(), rt::DynamicArgs(nils.data(), nils.size()))) << c.cls << "." << c.member;
  }
}

rt::Dynamic make(const char* cls) { return rt::Dynamic::fromObject(rt::ClassInfo::byName(cls)->createInstance(rt::DynamicArgs())); }

rt::Dynamic call(const rt::Dynamic& o, const char* name, std::vector<rt::Dynamic> args) {
  return rt::Reflect::callMethod(o, rt::Reflect::field(o, name), rt::DynamicArgs(args.data(), args.size()));
}

rt::Dynamic array(std::vector<rt::Dynamic> items) {
  auto a = std::make_shared<rt::Array>();
  a->items = std::move(items);
  return rt::Dynamic::fromObject(a);
}

// Steps whose arguments the engine trusts when it calls them itself: by
// name, what they cannot use is refused before it is read.
TEST(NilArguments, StepsRefuseArgumentsThatNameNothing) {
  rt::Dynamic face = make("q3d.loaders.parsers.FaceVO");
  rt::Reflect::setField(face, "b", rt::Dynamic(5));
  EXPECT_THROW(call(make("q3d.loaders.parsers.Max3DSParser"), "applySmoothGroups",
                    {array({make("q3d.loaders.parsers.VertexVO")}), array({face})}),
               rt::Error);
  EXPECT_THROW(call(make("q3d.loaders.parsers.OBJParser"), "translateVertexData",
                    {make("q3d.loaders.parsers.MaterialGroup"), rt::Dynamic(0)}),
               rt::Error);
  EXPECT_THROW(call(make("q3d.animators.SkeletonAnimator"), "updateCondensedMatrices",
                    {array({rt::Dynamic(0), rt::Dynamic(0), rt::Dynamic(0)}), rt::Dynamic(1 << 30)}),
               rt::Error);
}

}  // namespace
