// Light pickers: lights sorted by kind and by shadow casting, "change" when
// the groups change, probe weights by inverse squared distance.

#include <gtest/gtest.h>

#include <cmath>

#include "nme/events/Event.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/entities/Mesh.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/events/LensEvent.h"
#include "q3d/events/LightEvent.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/LightProbe.h"
#include "q3d/lights/PointLight.h"
#include "q3d/lights/shadowmaps/ShadowMapperBase.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "rt/Error.h"

namespace {

using namespace q3d::lights;
using q3d::materials::lightpickers::LightPickerBase;
using q3d::materials::lightpickers::StaticLightPicker;

// The listener keeps a pointer to this counter, so the counter must stay at the address where it
// was built for as long as the dispatcher may send CHANGE.
struct ChangeCounter {
  explicit ChangeCounter(nme::events::EventDispatcher& d) {
    d.addEventListener(nme::events::Event::CHANGE, [this](nme::events::Event&) { ++count; });
  }
  int count = 0;
};

std::shared_ptr<PointLight> castingPoint() {
  auto l = std::make_shared<PointLight>();
  l->set_castsShadows(true);
  return l;
}

TEST(LightPickerTest, LightsAreSortedByKindAndCastingInTheGivenOrder) {
  auto empty = std::make_shared<StaticLightPicker>();
  ChangeCounter changes(*empty);
  EXPECT_EQ(empty->get_numPointLights() + empty->get_numLightProbes(), 0);
  EXPECT_TRUE(empty->get_lightProbeWeights().empty());
  EXPECT_EQ(empty->get_assetType(), "lightPicker");
  EXPECT_EQ(empty->get_name(), "null");

  auto p1 = castingPoint();
  auto d1 = std::make_shared<DirectionalLight>();
  auto p2 = std::make_shared<PointLight>();
  auto probe1 = std::make_shared<LightProbe>(), probe2 = std::make_shared<LightProbe>();
  // Taken in order: p1 casts, d1 and p2 do not, and the probes form a group of their own. All
  // these groups fill in one call, which gives one change event and not one per light.
  empty->set_lights({p1, d1, p2, probe1, probe2});
  EXPECT_EQ(empty->get_castingPointLights(), (StaticLightPicker::PointLightList{p1}));
  EXPECT_EQ(empty->get_directionalLights(), (StaticLightPicker::DirectionalLightList{d1}));
  EXPECT_EQ(empty->get_pointLights(), (StaticLightPicker::PointLightList{p2}));
  EXPECT_EQ(empty->get_lightProbes(), (StaticLightPicker::ProbeList{probe1, probe2}));
  EXPECT_EQ(empty->get_numPointLights(), 1);
  EXPECT_EQ(empty->get_numCastingPointLights(), 1);
  EXPECT_EQ(empty->get_numDirectionalLights(), 1);
  EXPECT_EQ(empty->get_numCastingDirectionalLights(), 0);
  EXPECT_EQ(empty->get_numLightProbes(), 2);
  // Two probes fill one block of four. The weights stay 0 until collectLights works them out for a
  // renderable.
  EXPECT_EQ(empty->get_lightProbeWeights(), std::vector<double>(4, 0.0));
  EXPECT_EQ(empty->get_allPickedLights().size(), 5u);
  EXPECT_EQ(changes.count, 1);

  // Other lights, the same numbers of each kind: no event, the weights kept.
  auto d2 = std::make_shared<DirectionalLight>();
  // Group sizes decide about the event, not which lights are in the groups: the new set again has
  // 1 casting point, 1 directional, 1 point and 2 probes, so the count stays at 1.
  empty->set_lights({castingPoint(), d2, std::make_shared<PointLight>(), std::make_shared<LightProbe>(),
                     std::make_shared<LightProbe>()});
  EXPECT_EQ(changes.count, 1);
  EXPECT_EQ(empty->get_directionalLights()[0], d2);
  // The old lights are no longer heard.
  p2->set_castsShadows(true);
  EXPECT_EQ(changes.count, 1);

  // Nine probes: weights in whole blocks of four.
  StaticLightPicker::LightList probes;
  for (int i = 0; i < 9; ++i) probes.push_back(std::make_shared<LightProbe>());
  empty->set_lights(probes);
  // Nine probes need three blocks, since two hold only eight: 3 * 4 = 12.
  EXPECT_EQ(empty->get_lightProbeWeights().size(), 12u);
  EXPECT_EQ(changes.count, 2);

  // A null entry is refused with the lights before it sorted.
  EXPECT_THROW(empty->set_lights({d1, nullptr, p1}), rt::Error);
  // d1 comes before the null and is kept, p1 comes after it and is not reached. The nine probes
  // are gone too: a refused call does not bring the former set back.
  EXPECT_EQ(empty->get_directionalLights(), (StaticLightPicker::DirectionalLightList{d1}));
  EXPECT_EQ(empty->get_lights().size(), 1u);
}

TEST(LightPickerTest, ShadowSwitchesMoveLightsBetweenGroupsAndAnnounceChange) {
  auto p1 = std::make_shared<PointLight>(), p2 = std::make_shared<PointLight>();
  auto d1 = std::make_shared<DirectionalLight>();
  auto picker = std::make_shared<StaticLightPicker>(StaticLightPicker::LightList{p1, p2, d1});
  ChangeCounter changes(*picker);
  int lightEvents = 0;
  p1->addEventListener(q3d::events::LightEvent::CASTS_SHADOW_CHANGE, [&](q3d::events::LightEvent&) { ++lightEvents; });

  // The switch makes the shadow mapper, sends the light's own event and leads the picker to
  // regroup and send change: plain {p1, p2} becomes casting {p1} and plain {p2}.
  p1->set_castsShadows(true);
  EXPECT_EQ(lightEvents, 1);
  EXPECT_TRUE(p1->get_shadowMapper());
  EXPECT_EQ(p1->get_shadowMapper()->get_light(), p1);
  EXPECT_EQ(picker->get_castingPointLights(), (StaticLightPicker::PointLightList{p1}));
  EXPECT_EQ(picker->get_pointLights(), (StaticLightPicker::PointLightList{p2}));
  EXPECT_EQ(picker->get_numCastingPointLights(), 1);
  EXPECT_EQ(picker->get_numPointLights(), 1);
  EXPECT_EQ(changes.count, 1);
  p1->set_castsShadows(true);  // unchanged: nothing
  EXPECT_EQ(lightEvents, 1);
  EXPECT_EQ(changes.count, 1);

  // This handle keeps the mapper alive once the light lets go of it, so that its disposal can
  // still be read.
  auto mapper = p1->get_shadowMapper();
  p1->set_castsShadows(false);
  EXPECT_TRUE(mapper->get_disposed());
  EXPECT_FALSE(p1->get_shadowMapper());
  // p1 stood first before it cast shadows; regrouping appends, so a light switched on and off
  // again loses its old place.
  EXPECT_EQ(picker->get_pointLights(), (StaticLightPicker::PointLightList{p2, p1}));  // to the end
  EXPECT_EQ(changes.count, 2);

  d1->set_castsShadows(true);
  EXPECT_EQ(picker->get_castingDirectionalLights(), (StaticLightPicker::DirectionalLightList{d1}));
  EXPECT_EQ(picker->get_numDirectionalLights(), 0);
  EXPECT_EQ(changes.count, 3);

  // A probe has no shadow mapper: it refuses with the reason and stays as
  // it was.
  auto probe = std::make_shared<LightProbe>();
  try {
    probe->set_castsShadows(true);
    ADD_FAILURE() << "a probe took castsShadows";
  } catch (const rt::Error& e) {
    EXPECT_TRUE(e.value().as<q3d::errors::AbstractMethodError>()) << e.what();
    EXPECT_NE(std::string(e.what()).find("light probe casts no shadows"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(probe->get_castsShadows());
}

// A mesh whose first sub-mesh is the renderable at the mesh's place.
struct Placed {
  explicit Placed(double x, double y, double z) {
    mesh = std::make_shared<q3d::entities::Mesh>();
    mesh->set_x(x);
    mesh->set_y(y);
    mesh->set_z(z);
    // The sub-mesh gets a bare pointer to its parent, so the mesh has to be made first and live as
    // long as the sub-mesh.
    sub = std::make_shared<q3d::core::base::SubMesh>(nullptr, mesh.get());
  }
  std::shared_ptr<q3d::entities::Mesh> mesh;
  std::shared_ptr<q3d::core::base::SubMesh> sub;
};

std::shared_ptr<LightProbe> probeAt(double x, double y, double z) {
  auto p = std::make_shared<LightProbe>();
  p->set_x(x);
  p->set_y(y);
  p->set_z(z);
  return p;
}

TEST(LightPickerTest, ProbeWeightsFollowTheInverseSquaredDistance) {
  Placed object(0, 0, 0);
  struct Case {
    std::vector<std::array<double, 3>> probes;
    std::vector<double> weights;
  };
  // A probe at squared distance 0 counts with 5e7 in place of an infinite inverse; the other one,
  // 3 away, counts with 1/9. The second weight is then about 2.2e-9, which a tolerance of 1e-12
  // still tells apart from 0.
  const double atProbe = 5e7 / (5e7 + 1.0 / 9);
  // Each weight is the probe's inverse squared distance over the sum of them all. For 1 and 4 that
  // is 1 / 1.25 = 0.8 and 0.25 / 1.25 = 0.2; for 3, 3 and 4 the sum is 11/12, giving 4/11, 4/11
  // and 3/11.
  for (const Case& c : {
           Case{{{{10, 0, 0}}}, {1}},
           Case{{{{1, 0, 0}}, {{0, 2, 0}}}, {0.8, 0.2}},         // squared distances 1 and 4
           Case{{{{0, 0, 0}}, {{0, 0, 3}}}, {atProbe, 1 - atProbe}},  // the object stands at the first
           Case{{{{1, 1, 1}}, {{-1, -1, -1}}, {{0, 0, 2}}}, {4.0 / 11, 4.0 / 11, 3.0 / 11}},  // 3, 3 and 4
       }) {
    StaticLightPicker::LightList lights;
    for (const auto& p : c.probes) lights.push_back(probeAt(p[0], p[1], p[2]));
    StaticLightPicker picker(lights);
    picker.collectLights(object.sub.get(), nullptr);
    for (std::size_t i = 0; i < c.weights.size(); ++i)
      EXPECT_NEAR(picker.get_lightProbeWeights()[i], c.weights[i], 1e-12) << c.probes.size() << " probes, " << i;
  }
}

TEST(LightPickerTest, WeightsBeyondTheProbesAndWithoutProbesAreLeftAlone) {
  Placed object(0, 0, 1);
  LightPickerBase bare;
  bare.collectLights(object.sub.get(), nullptr);  // no probes: nothing to do
  EXPECT_TRUE(bare.get_lightProbeWeights().empty());

  StaticLightPicker picker({probeAt(0, 0, 0), probeAt(0, 0, 2), probeAt(0, 0, 5)});
  // Marks eight entries so that a write past the third one would show. The squared distances from
  // z = 1 are 1, 1 and 16, and the first three entries are replaced by weights that add up to 1.
  picker._lightProbeWeights.assign(8, 7.0);
  picker.collectLights(object.sub.get(), nullptr);
  EXPECT_NEAR(picker.get_lightProbeWeights()[0] + picker.get_lightProbeWeights()[1] + picker.get_lightProbeWeights()[2],
              1.0, 1e-12);
  for (std::size_t i = 3; i < 8; ++i) EXPECT_EQ(picker.get_lightProbeWeights()[i], 7.0);
  // A renderable of no entity is refused.
  q3d::core::base::SubMesh orphan;
  EXPECT_THROW(picker.collectLights(&orphan, nullptr), rt::Error);
}

TEST(LightTest, FactorsFollowTheTermsAndDirectionsAimTheLight) {
  DirectionalLight light;
  light.set_diffuse(0.5);
  light.set_color(0xFF8000);
  // 0xFF8000 has green 0x80 = 128, scaled by the diffuse strength: 128 / 255 * 0.5, about 0.251.
  // The specular factors do not take the diffuse strength, so red stays at 255 / 255 = 1.
  EXPECT_DOUBLE_EQ(light._diffuseG, 128.0 / 255 * 0.5);
  EXPECT_DOUBLE_EQ(light._specularR, 1);
  EXPECT_EQ(light._ambientR, 0);
  EXPECT_EQ(light.set_ambient(1.5), 1);
  EXPECT_EQ(light.set_specular(-1), 0);
  auto dir = light.get_sceneDirection();
  EXPECT_NEAR(dir->x, 0, 1e-9);
  EXPECT_NEAR(dir->y, -std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(dir->z, std::sqrt(0.5), 1e-9);
  EXPECT_EQ(light.get_assetType(), "light");

  PointLight point;
  EXPECT_DOUBLE_EQ(point.fallOffFactor(), 1 / 1.9e9);
  // Radius and fall-off push each other: the fall-off is not left below the new radius, and a
  // fall-off lowered below the radius takes the radius down with it, to 0 for -1.
  EXPECT_EQ(point.set_radius(120000), 120000);
  EXPECT_EQ(point.get_fallOff(), 120000);
  // Radius and fall-off meet: the factor stays finite for the shaders.
  EXPECT_TRUE(std::isfinite(point.fallOffFactor()));
  EXPECT_GT(point.fallOffFactor(), 1e5);
  point.set_fallOff(-1);
  EXPECT_EQ(point.get_radius(), 0);
}

TEST(LightTest, CamerasOwnTheirLensAndRefuseNone) {
  q3d::cameras::Camera3D camera;
  auto lens = camera.get_lens();
  ASSERT_TRUE(lens);
  EXPECT_EQ(std::dynamic_pointer_cast<q3d::cameras::lenses::PerspectiveLens>(lens)->get_fieldOfView(), 60);
  EXPECT_THROW(camera.set_lens(nullptr), rt::Error);
  EXPECT_EQ(camera.get_lens(), lens);
  // The default lens: √3 on the diagonal, depth 0 at near and 1 at far.
  const auto& raw = lens->get_matrix()->raw();
  // 1 / tan(60° / 2) = √3. The depth terms give (150 z - 3000) / (149 z), which is 0 at z = 20 and
  // 1 at z = 3000.
  EXPECT_NEAR(raw[0], std::sqrt(3.0), 1e-12);
  EXPECT_NEAR(raw[10], 150.0 / 149, 1e-12);
  EXPECT_NEAR(raw[14], -3000.0 / 149, 1e-12);
  int changed = 0;
  camera.addEventListener(q3d::events::LensEvent::MATRIX_CHANGED, [&](nme::events::Event&) { ++changed; });
  lens->set_aspectRatio(800.0 / 600);
  // NaN differs from every number, itself included, so a mere test for a changed value would let
  // it through; it must leave both the ratio and the event count as they are.
  lens->set_aspectRatio(std::nan(""));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(lens->get_aspectRatio(), 800.0 / 600);
}

}  // namespace
