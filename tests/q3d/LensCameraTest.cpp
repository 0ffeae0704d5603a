// Lenses and cameras against hand-computed values: the projection in its
// full and off-centre forms, the frustum corners and planes, projection,
// unprojection and rays.

#include <gtest/gtest.h>

#include <cmath>

#include "nme/events/Event.h"
#include "q3d/bounds/NullBounds.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/FreeMatrixLens.h"
#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "q3d/core/math/Plane3D.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/entities/TextureProjector.h"
#include "q3d/events/LensEvent.h"
#include "q3d/textures/RenderTexture.h"

namespace {

using nme::geom::Vector3D;
using q3d::cameras::Camera3D;
using q3d::cameras::lenses::FreeMatrixLens;
using q3d::cameras::lenses::PerspectiveLens;

std::shared_ptr<Vector3D> vec(double x, double y, double z) { return std::make_shared<Vector3D>(x, y, z); }

void expectVec(const Vector3D& v, double x, double y, double z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-9) << what;
  EXPECT_NEAR(v.y, y, 1e-9) << what;
  EXPECT_NEAR(v.z, z, 1e-9) << what;
}

TEST(Lens, DefaultPerspectiveMatrixAndCorners) {
  auto lens = std::make_shared<PerspectiveLens>();
  const auto& r = lens->get_matrix()->raw();
  const double s3 = std::sqrt(3.0);
  const double expected[16] = {s3, 0, 0, 0, 0, s3, 0, 0, 0, 0, 150.0 / 149, 1, 0, 0, -3000.0 / 149, 0};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(r[static_cast<std::size_t>(i)], expected[i], 1e-12) << "raw " << i;
  EXPECT_NEAR(lens->get_focalLength(), s3, 1e-12);
  const auto& c = lens->get_frustumCorners();
  const double n = 20 / s3, f = 1000 * s3;
  const double corners[24] = {-n, -n, 20, n, -n, 20, n, n, 20, -n, n, 20,
                              -f, -f, 3000, f, -f, 3000, f, f, 3000, -f, f, 3000};
  for (int i = 0; i < 24; ++i) EXPECT_NEAR(c[static_cast<std::size_t>(i)], corners[i], 1e-9) << "corner value " << i;
  lens->set_focalLength(2);
  EXPECT_NEAR(lens->get_fieldOfView(), std::atan(0.5) * 360 / M_PI, 1e-12);
}

TEST(Lens, ChangesAreAnnouncedOnceAndReadLazily) {
  auto lens = std::make_shared<PerspectiveLens>();
  int events = 0;
  lens->addEventListener(q3d::events::LensEvent::MATRIX_CHANGED, [&](nme::events::Event&) { ++events; });
  lens->get_matrix();
  lens->set_near(20);  // unchanged
  lens->set_fieldOfView(60);
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(lens->_matrixInvalid);
  lens->set_near(10);
  EXPECT_EQ(events, 1);
  // The corners are those of the last rebuild until the matrix is read.
  EXPECT_NEAR(lens->get_frustumCorners()[2], 20, 1e-12);
  lens->get_matrix();
  EXPECT_NEAR(lens->get_frustumCorners()[2], 10, 1e-12);
  lens->updateScissorRect(0, 0, 0, 0);  // no equality test here
  EXPECT_EQ(events, 2);
}

// A scissor that is part of the viewport makes the off-centre form; its
// depth runs from 0 at the near plane to 1 at the far plane like the full
// form, so nothing between near and about twice near is clipped.
TEST(Lens, OffCentreFormKeepsTheDepthRangeOfTheFullForm) {
  auto lens = std::make_shared<PerspectiveLens>();
  lens->set_aspectRatio(400.0 / 300);
  lens->updateViewport(0, 0, 800, 600);
  lens->updateScissorRect(400, 300, 400, 300);
  const auto& r = lens->get_matrix()->raw();
  const double n = 20, f = 3000;
  EXPECT_NEAR(r[10], f / (f - n), 1e-12);
  EXPECT_NEAR(r[14], -n * f / (f - n), 1e-9);
  // The view's own frustum lands in the bottom-right quarter of the
  // viewport: its top-right edge at normalised (1, 0), its bottom-left
  // edge at (0, −1).
  const double yMax = n * std::tan(M_PI / 6), xMax = yMax * 400 / 300;
  auto ndc = [&](double x, double y) {
    auto v = lens->get_matrix()->transformVector(vec(x * 50 / n, y * 50 / n, 50));
    return std::make_pair(v->x / v->w, v->y / v->w);
  };
  EXPECT_NEAR(ndc(xMax, yMax).first, 1, 1e-12);
  EXPECT_NEAR(ndc(xMax, yMax).second, 0, 1e-12);
  EXPECT_NEAR(ndc(-xMax, -yMax).first, 0, 1e-12);
  EXPECT_NEAR(ndc(-xMax, -yMax).second, -1, 1e-12);
  // Points on the near and far planes land at clip depth 0 and 1.
  auto nearPoint = lens->get_matrix()->transformVector(vec(0, 0, n));
  auto farPoint = lens->get_matrix()->transformVector(vec(0, 0, f));
  EXPECT_NEAR(nearPoint->z / nearPoint->w, 0, 1e-12);
  EXPECT_NEAR(farPoint->z / farPoint->w, 1, 1e-12);
  // The full viewport at the origin is the full form again.
  lens->updateScissorRect(0, 0, 800, 600);
  EXPECT_EQ(lens->get_matrix()->raw()[8], 0);
}

TEST(Lens, FreeMatrixLensKeepsWhatItIsGiven) {
  auto lens = std::make_shared<FreeMatrixLens>();
  const auto& r = lens->get_matrix()->raw();
  EXPECT_NEAR(r[0], std::sqrt(3.0), 1e-12);
  for (double c : lens->get_frustumCorners()) EXPECT_EQ(c, 0);
  int events = 0;
  lens->addEventListener(q3d::events::LensEvent::MATRIX_CHANGED, [&](nme::events::Event&) { ++events; });
  lens->set_near(1);
  lens->set_aspectRatio(std::nan(""));
  EXPECT_EQ(events, 0);
  EXPECT_NEAR(lens->get_matrix()->raw()[0], std::sqrt(3.0), 1e-12);
  auto m = std::make_shared<nme::geom::Matrix3D>();
  m->appendScale(2, 3, 4);
  lens->set_matrix(m);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(lens->get_matrix(), m);
  EXPECT_EQ(m->raw()[5], 3);
  auto copy = std::dynamic_pointer_cast<FreeMatrixLens>(lens->clone());
  EXPECT_NE(copy->get_matrix(), m);
  EXPECT_EQ(copy->get_matrix()->raw()[10], 4);
  EXPECT_THROW(lens->unproject(0, 0, 1), rt::Error);
}

TEST(Camera, NewCameraFrustumPlanesAndConversions) {
  auto camera = std::make_shared<Camera3D>();
  EXPECT_EQ(camera->get_z(), -1000);
  EXPECT_NE(dynamic_cast<q3d::bounds::NullBounds*>(camera->get_bounds().get()), nullptr);
  const double h = std::sqrt(3.0) / 2;
  const double planes[6][4] = {{h, 0, 0.5, -500}, {-h, 0, 0.5, -500}, {0, h, 0.5, -500},
                               {0, -h, 0.5, -500}, {0, 0, 1, -980},  {0, 0, -1, -2000}};
  const auto& list = camera->get_frustumPlanes();
  ASSERT_EQ(list.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const auto& p = *list[static_cast<std::size_t>(i)];
    EXPECT_NEAR(p.a, planes[i][0], 1e-9) << "plane " << i;
    EXPECT_NEAR(p.b, planes[i][1], 1e-9) << "plane " << i;
    EXPECT_NEAR(p.c, planes[i][2], 1e-9) << "plane " << i;
    EXPECT_NEAR(p.d, planes[i][3], 1e-6) << "plane " << i;
  }
  auto origin = camera->project(vec(0, 0, 0));
  expectVec(*origin, 0, 0, 1000, "projected origin");
  EXPECT_NEAR(origin->w, 1000, 1e-9);
  EXPECT_LT(camera->project(vec(0, 10, 0))->y, 0);  // above the axis is up on the screen
  expectVec(*camera->unproject(0, 0, 1000), 0, 0, 0, "unprojected");
  expectVec(*camera->getRay(0, 0, 1), 0, 0, 1, "ray");
  // A corner of the screen at depth d lies at d·tan(30°) off the axis.
  expectVec(*camera->unproject(1, -1, 500), 500 / std::sqrt(3.0), 500 / std::sqrt(3.0), -500, "corner");

  // Moving the camera refreshes the same plane objects.
  const auto* first = list[0].get();
  camera->set_z(0);
  EXPECT_EQ(camera->get_frustumPlanes()[0].get(), first);
  EXPECT_NEAR(camera->get_frustumPlanes()[4]->d, 20, 1e-6);
}

TEST(Camera, FollowsItsLensAndRefusesNone) {
  auto camera = std::make_shared<Camera3D>();
  auto old = camera->get_lens();
  int matrixEvents = 0, lensEvents = 0;
  camera->addEventListener(q3d::events::LensEvent::MATRIX_CHANGED, [&](nme::events::Event&) { ++matrixEvents; });
  camera->addEventListener("lensChanged", [&](nme::events::Event&) { ++lensEvents; });
  old->set_far(100);
  EXPECT_EQ(matrixEvents, 1);
  EXPECT_NEAR(camera->get_frustumPlanes()[5]->d, 900, 1e-6);
  auto other = std::make_shared<FreeMatrixLens>();
  camera->set_lens(other);
  camera->set_lens(other);
  EXPECT_EQ(lensEvents, 1);
  old->set_far(200);  // no longer heard
  EXPECT_EQ(matrixEvents, 1);
  EXPECT_THROW(camera->set_lens(nullptr), rt::Error);
  EXPECT_THROW(camera->getRay(0, 0, 1), rt::Error);
}

// A projector spreads its texture over what lies ahead of it: a point on
// its axis lands in the middle of its clip space, wherever the projector
// or its parent went and whatever its lens became.
TEST(TextureProjector, ProjectsAlongItsAxisAfterEveryChange) {
  auto parent = std::make_shared<q3d::containers::ObjectContainer3D>();
  auto projector = std::make_shared<q3d::entities::TextureProjector>(
      std::make_shared<q3d::textures::RenderTexture>(512, 256));
  parent->addChild(projector);
  EXPECT_DOUBLE_EQ(projector->get_aspectRatio(), 2);
  EXPECT_DOUBLE_EQ(projector->get_fieldOfView(), 60);
  EXPECT_DOUBLE_EQ(projector->get_rotationX(), -90);
  EXPECT_EQ(projector->get_assetType(), "textureProjector");

  // Clip x and y of a scene point, and of the point 100 ahead on the axis.
  auto clip = [&](const Vector3D& p) {
    auto c = projector->get_viewProjection()->transformVector(vec(p.x, p.y, p.z));
    return std::make_pair(c->x / c->w, c->y / c->w);
  };
  auto ahead = [&] {
    auto at = projector->get_scenePosition();
    auto f = projector->get_forwardVector();
    return Vector3D(at->x + 100 * f->x, at->y + 100 * f->y, at->z + 100 * f->z);
  };
  auto centred = [&](const char* after) {
    auto [x, y] = clip(ahead());
    EXPECT_NEAR(x, 0, 1e-9) << after;
    EXPECT_NEAR(y, 0, 1e-9) << after;
  };
  centred("new");
  const auto* cached = projector->get_viewProjection().get();
  EXPECT_EQ(projector->get_viewProjection().get(), cached) << "one matrix, handed out again";

  const Vector3D before = ahead();
  parent->set_x(30);
  EXPECT_NE(clip(before).first, 0) << "the old point is off the axis now";
  centred("the parent moved");
  projector->set_rotationY(20);
  centred("the projector turned");

  // Off the axis by 20 at distance 100: tan(half the field of view) scales it.
  auto side = [&] {
    auto p = ahead();
    auto r = projector->get_rightVector();
    return Vector3D(p.x + 20 * r->x, p.y + 20 * r->y, p.z + 20 * r->z);
  };
  const double x60 = clip(side()).first;
  EXPECT_NEAR(std::abs(x60), 0.2 / std::tan(M_PI / 6) / 2, 1e-9);
  projector->set_fieldOfView(90);
  EXPECT_NEAR(std::abs(clip(side()).first), 0.2 / 2, 1e-9) << "a wider lens";
  projector->set_aspectRatio(1);
  EXPECT_NEAR(std::abs(clip(side()).first), 0.2, 1e-9) << "a squarer lens";
  EXPECT_EQ(projector->get_viewProjection().get(), cached);

  projector->set_texture(std::make_shared<q3d::textures::RenderTexture>(1024, 256));
  EXPECT_DOUBLE_EQ(projector->get_aspectRatio(), 1) << "the ratio comes from the first texture only";
  EXPECT_THROW(q3d::entities::TextureProjector(nullptr), rt::Error);
}

}  // namespace
