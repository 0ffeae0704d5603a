// The methods of one pass: their slots, the effect list, and the one
// "ShaderInvalidated" of the set-up for every change of a method's code.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "q3d/events/ShadingMethodEvent.h"
#include "q3d/materials/methods/ShaderMethodSetup.h"
#include "rt/Error.h"

namespace {

using namespace q3d::materials::methods;
using q3d::events::ShadingMethodEvent;

// Gives each test a fresh set-up whose invalidation events are counted by a listener. The tests
// wrap a change in eventsOf, which zeroes the counter, runs the change and returns the number of
// events it caused. They hold on to methods with their own shared pointers, so that a method which
// has left the set-up can still be made to fire.
class ShaderMethodSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setup = std::make_shared<ShaderMethodSetup>();
    // The forwarded event must name the set-up as its target, not the method whose code changed.
    setup->addEventListener(ShadingMethodEvent::SHADER_INVALIDATED, [this](ShadingMethodEvent& e) {
      ++events;
      EXPECT_EQ(e.target.get(), setup.get());
    });
  }
  int eventsOf(const std::function<void()>& f) {
    events = 0;
    f();
    return events;
  }

  std::shared_ptr<ShaderMethodSetup> setup;
  int events = 0;
};

TEST_F(ShaderMethodSetupTest, StartsWithTheFourDefaultMethodsAndTheirRecords) {
  ASSERT_TRUE(setup->_normalMethod && setup->_ambientMethod && setup->_diffuseMethod && setup->_specularMethod);
  EXPECT_TRUE(setup->_normalMethodVO && setup->_ambientMethodVO && setup->_diffuseMethodVO && setup->_specularMethodVO);
  EXPECT_FALSE(setup->_shadowMethod || setup->_colorTransformMethod);
  EXPECT_EQ(setup->_diffuseMethodVO->texturesIndex, 0);
  EXPECT_TRUE(setup->_diffuseMethodVO->useLightFallOff);
  // Only the effect list is counted, so four filled slots still give 0.
  EXPECT_EQ(setup->get_numMethods(), 0);
}

TEST_F(ShaderMethodSetupTest, AMethodsInvalidationReachesListenersOnceUntilItLeaves) {
  auto diffuse = setup->_diffuseMethod;
  EXPECT_EQ(eventsOf([&] { diffuse->invalidateShaderProgram(); }), 1);
  auto effect = std::make_shared<ColorTransformMethod>();
  setup->addMethod(effect);
  EXPECT_EQ(eventsOf([&] { effect->invalidateShaderProgram(); }), 1);
  auto transform = std::make_shared<ColorTransformMethod>();
  setup->set_colorTransformMethod(transform);
  EXPECT_EQ(eventsOf([&] { transform->invalidateShaderProgram(); }), 1);

  // Three ways to leave: replaced in a slot, taken off the list, and a slot cleared. Each must
  // detach the listener, or the old method would go on invalidating this set-up.
  setup->set_diffuseMethod(std::make_shared<BasicDiffuseMethod>());
  setup->removeMethod(effect);
  setup->set_colorTransformMethod(nullptr);
  EXPECT_EQ(eventsOf([&] {
              diffuse->invalidateShaderProgram();
              effect->invalidateShaderProgram();
              transform->invalidateShaderProgram();
            }),
            0);
}

TEST_F(ShaderMethodSetupTest, SlotSettersInvalidateAsEachSlotDoes) {
  auto oldRecord = setup->_normalMethodVO;
  // A null normal method is ignored, and the record stays. The specular and shadow slots accept
  // null instead.
  EXPECT_EQ(eventsOf([&] { setup->set_normalMethod(nullptr); }), 0);
  EXPECT_EQ(setup->_normalMethodVO, oldRecord);
  EXPECT_EQ(eventsOf([&] { setup->set_normalMethod(std::make_shared<BasicNormalMethod>()); }), 1);
  EXPECT_NE(setup->_normalMethodVO, oldRecord);

  EXPECT_EQ(eventsOf([&] { setup->set_specularMethod(nullptr); }), 1);
  EXPECT_FALSE(setup->_specularMethodVO);
  // The shadow slot was already empty, yet setting null still counts as a change.
  EXPECT_EQ(eventsOf([&] { setup->set_shadowMethod(nullptr); }), 1);
  EXPECT_FALSE(setup->_shadowMethodVO);

  auto same = setup->_ambientMethod;
  auto record = setup->_ambientMethodVO;
  // Setting the method that is already there still invalidates and makes a new record, so a record
  // pointer must not be kept across a setter call.
  EXPECT_EQ(eventsOf([&] { setup->set_ambientMethod(same); }), 1);
  EXPECT_NE(setup->_ambientMethodVO, record);
  EXPECT_EQ(eventsOf([&] { same->invalidateShaderProgram(); }), 1);  // listened to once, not twice

  auto a = std::make_shared<ColorTransformMethod>(), b = std::make_shared<ColorTransformMethod>();
  // This slot invalidates only when it goes from empty to filled or back: null to a gives 1, a to
  // a and a to b give 0, b to null gives 1.
  EXPECT_EQ(eventsOf([&] { setup->set_colorTransformMethod(a); }), 1);
  EXPECT_EQ(eventsOf([&] { setup->set_colorTransformMethod(a); }), 0);
  EXPECT_EQ(eventsOf([&] { setup->set_colorTransformMethod(b); }), 0);
  EXPECT_EQ(eventsOf([&] { setup->set_colorTransformMethod(nullptr); }), 1);
}

TEST_F(ShaderMethodSetupTest, ReplacingAMethodCopiesTheOldSettings) {
  setup->_diffuseMethod->set_diffuseColor(0x336699);
  setup->_diffuseMethod->set_alphaThreshold(0.4);
  setup->_ambientMethod->set_ambient(0.25);
  setup->_specularMethod->set_gloss(12);
  // The replacements get no settings of their own, so the values checked below can only have been
  // copied by the slot setters.
  auto diffuse = std::make_shared<BasicDiffuseMethod>();
  auto ambient = std::make_shared<BasicAmbientMethod>();
  auto specular = std::make_shared<BasicSpecularMethod>();
  setup->set_diffuseMethod(diffuse);
  setup->set_ambientMethod(ambient);
  setup->set_specularMethod(specular);
  EXPECT_EQ(diffuse->get_diffuseColor(), 0x336699u);
  EXPECT_DOUBLE_EQ(diffuse->get_alphaThreshold(), 0.4);
  EXPECT_DOUBLE_EQ(ambient->get_ambient(), 0.25);
  EXPECT_DOUBLE_EQ(specular->get_gloss(), 12);
}

TEST_F(ShaderMethodSetupTest, EffectListOrderAndLookups) {
  auto e1 = std::make_shared<ColorTransformMethod>(), e2 = std::make_shared<ColorTransformMethod>(),
       e3 = std::make_shared<ColorTransformMethod>(), e4 = std::make_shared<ColorTransformMethod>();
  setup->addMethod(e1);
  setup->addMethod(e2);
  setup->addMethod(e3);
  // The list goes from e1 e2 e3 to e1 e2 e4 e3.
  setup->addMethodAt(e4, -1);  // before the last
  EXPECT_EQ(setup->getMethodAt(2), e4);
  EXPECT_EQ(setup->getMethodAt(3), e3);
  setup->addMethodAt(e1, 10);  // appended; e1 is now in twice
  EXPECT_EQ(setup->get_numMethods(), 5);
  // An index equal to the length returns null and does not throw.
  EXPECT_EQ(setup->getMethodAt(5), nullptr);
  EXPECT_EQ(setup->getMethodAt(4), e1);
  // Only the first e1 goes, which leaves e2 e4 e3 e1.
  setup->removeMethod(e1);
  EXPECT_TRUE(setup->hasMethod(e1));
  EXPECT_EQ(setup->getMethodAt(0), e2);
  EXPECT_EQ(eventsOf([&] { setup->removeMethod(std::make_shared<ColorTransformMethod>()); }), 0);
  // The null is refused before the list or the listeners are touched, so the count stays 4.
  EXPECT_EQ(eventsOf([&] { EXPECT_THROW(setup->addMethod(nullptr), rt::Error); }), 0);
  EXPECT_EQ(setup->get_numMethods(), 4);
}

TEST_F(ShaderMethodSetupTest, DisposeDetachesAndEndsTheList) {
  auto effect = std::make_shared<ColorTransformMethod>();
  setup->addMethod(effect);
  auto diffuse = setup->_diffuseMethod;
  setup->dispose();
  EXPECT_EQ(eventsOf([&] {
              diffuse->invalidateShaderProgram();
              effect->invalidateShaderProgram();
            }),
            0);
  // True only for the null reference error; another rt::Error or a normal return gives false.
  auto fails = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const rt::Error& e) {
      return e.message() == rt::NULL_OBJECT_REFERENCE;
    }
    return false;
  };
  EXPECT_TRUE(fails([&] { setup->get_numMethods(); }));
  // Disposal is not repeatable: a second call fails as any use of the ended list does.
  EXPECT_TRUE(fails([&] { setup->dispose(); }));
}

TEST(ShaderMethodSetupLifetime, MethodsOutlivingTheSetUpStopForwarding) {
  auto diffuse = std::make_shared<BasicDiffuseMethod>();
  {
    // The set-up lives on the stack of an inner block, so its destructor alone has to detach the
    // listener; dispose() is not called.
    ShaderMethodSetup setup;
    setup.set_diffuseMethod(diffuse);
  }
  diffuse->invalidateShaderProgram();  // no listener left pointing at the set-up
  EXPECT_FALSE(diffuse->hasEventListener(ShadingMethodEvent::SHADER_INVALIDATED));
}

}  // namespace
