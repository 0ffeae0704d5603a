/*
 * Checks the geometry types against results worked out by hand: 2D and 3D matrices, rectangles,
 * colour transforms and vectors. Most tests build a value, apply operations in a fixed order and
 * compare the fields, because the order of composition is part of what is checked. Several look at
 * identity as well as value, since a Matrix3D keeps the raw list it is given and writes its
 * results into it. The reflection tests reach the same classes by name, to cover default
 * arguments, array conversion and missing objects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nme/geom/ColorTransform.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Matrix3D.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "nme/geom/Vector3D.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

using namespace nme::geom;

namespace {
constexpr double kEps = 1e-9;

// Compares in raw list order, which is column by column with the translation at 12 to 14. Only as
// many elements as expected holds are checked, so a short list leaves the rest unchecked.
void expectRaw(const Matrix3D& m, std::initializer_list<double> expected, double eps = 1e-9) {
  std::size_t i = 0;
  for (double e : expected) {
    EXPECT_NEAR(m[static_cast<int>(i)], e, eps) << "element " << i;
    ++i;
  }
}
}  // namespace

TEST(Geom, MatrixConcatInvertAndPoints) {
  // Scale by 2, then translate by (10, 0): (1, 1) -> (12, 2).
  auto m = std::make_shared<Matrix>();
  m->scale(2, 2);
  m->concat(std::make_shared<Matrix>(1, 0, 0, 1, 10, 0));
  auto p = m->transformPoint(std::make_shared<Point>(1, 1));
  EXPECT_DOUBLE_EQ(p->x, 12);
  EXPECT_DOUBLE_EQ(p->y, 2);
  // The delta form leaves out the translation: 1 * 2 = 2, not 12.
  EXPECT_DOUBLE_EQ(m->deltaTransformPoint(std::make_shared<Point>(1, 1))->x, 2);

  // A quarter turn maps x onto y.
  auto r = std::make_shared<Matrix>();
  r->rotate(M_PI / 2);
  auto q = r->transformPoint(std::make_shared<Point>(1, 0));
  EXPECT_NEAR(q->x, 0, kEps);
  EXPECT_NEAR(q->y, 1, kEps);

  // (a=2, b=1, c=1, d=1, tx=3, ty=4): det 1, inverse (1, -1, -1, 2, 1, -5).
  Matrix a(2, 1, 1, 1, 3, 4);
  Matrix inv = a.inverted();
  EXPECT_NEAR(inv.a, 1, kEps);
  EXPECT_NEAR(inv.b, -1, kEps);
  EXPECT_NEAR(inv.c, -1, kEps);
  EXPECT_NEAR(inv.d, 2, kEps);
  // The inverse translation is c * ty - d * tx = 4 - 3 = 1 and b * tx - a * ty = 3 - 8 = -5, each
  // divided by the determinant 1.
  EXPECT_NEAR(inv.tx, 1, kEps);
  EXPECT_NEAR(inv.ty, -5, kEps);
  Matrix id = a.then(inv);
  EXPECT_NEAR(id.a, 1, kEps);
  EXPECT_NEAR(id.c, 0, kEps);
  EXPECT_NEAR(id.tx, 0, kEps);

  // The gradient box: 1638.4 px of gradient space span the box.
  auto g = std::make_shared<Matrix>();
  g->createGradientBox(200, 100, 0, 10, 20);
  EXPECT_NEAR(g->a, 200 / 1638.4, kEps);
  EXPECT_NEAR(g->d, 100 / 1638.4, kEps);
  // The translation is the centre of the box, not its corner: 10 + 200 / 2 = 110 and 20 + 100 / 2
  // = 70.
  EXPECT_NEAR(g->tx, 110, kEps);
  EXPECT_NEAR(g->ty, 70, kEps);
}

TEST(Geom, MatrixDefaultsThroughReflection) {
  const rt::ClassInfo* cls = rt::ClassInfo::byName("nme.geom.Matrix");
  ASSERT_NE(cls, nullptr);
  // Only the first two constructor arguments are given; c and d must come from the defaults 0 and
  // 1 that the class information supplies.
  rt::Dynamic two[] = {rt::Dynamic(2), rt::Dynamic(3)};
  auto m = rt::Type::createInstance(*cls, two).as<Matrix>();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->a, 2);
  EXPECT_EQ(m->b, 3);
  EXPECT_EQ(m->c, 0);
  EXPECT_EQ(m->d, 1);
  auto ct = rt::Type::createInstance(*rt::ClassInfo::byName("nme.geom.ColorTransform"), {}).as<ColorTransform>();
  EXPECT_TRUE(ct->isIdentity());
  auto v = rt::Type::createInstance(*rt::ClassInfo::byName("nme.geom.Vector3D"), {}).as<Vector3D>();
  EXPECT_EQ(v->w, 0);
}

TEST(Geom, RectangleSetOperations) {
  auto a = std::make_shared<Rectangle>(0, 0, 10, 10);
  auto b = std::make_shared<Rectangle>(5, 5, 10, 10);
  auto i = a->intersection(b);
  EXPECT_EQ(*i, Rectangle(5, 5, 5, 5)) << i->toString();
  auto u = a->union_(b);
  EXPECT_EQ(u->width, 15);
  EXPECT_EQ(u->height, 15);
  EXPECT_TRUE(a->intersects(b));
  EXPECT_FALSE(a->intersects(std::make_shared<Rectangle>(10, 0, 5, 5)));  // touching edges only
  EXPECT_TRUE(a->contains(0, 0));
  // The left and top edges belong to the rectangle, the right edge does not.
  EXPECT_FALSE(a->contains(10, 5));
  // An empty rectangle does not widen a union.
  EXPECT_EQ(*a->union_(std::make_shared<Rectangle>(100, 100, 0, 0)), *a);
  // Moving the left edge keeps the right one in place, so the width shrinks from 10 to 8.
  a->set_left(2);
  EXPECT_EQ(a->x, 2);
  EXPECT_EQ(a->width, 8);
  EXPECT_EQ(a->get_right(), 10);
}

TEST(Geom, ColorTransformConcatAppliesTheArgumentFirst) {
  // t1: x * 0.5 + 10; t2: x * 2 + 4. t1.concat(t2) = t1(t2(x)) = x + 12.
  auto t1 = std::make_shared<ColorTransform>(0.5, 1, 1, 1, 10, 0, 0, 0);
  auto t2 = std::make_shared<ColorTransform>(2, 1, 1, 1, 4, 0, 0, 0);
  t1->concat(t2);
  EXPECT_DOUBLE_EQ(t1->redMultiplier, 1);
  // The argument's offset passes through this multiplier: 4 * 0.5 + 10 = 12. The opposite order
  // would give 10 * 2 + 4 = 24.
  EXPECT_DOUBLE_EQ(t1->redOffset, 12);
  auto c = std::make_shared<ColorTransform>();
  // Setting a colour zeroes the colour multipliers and puts the colour into the offsets, so apply
  // replaces the RGB of its input and keeps the alpha, here 0x80.
  c->set_color(0x336699);
  EXPECT_EQ(c->get_color(), 0x336699);
  EXPECT_EQ(c->redMultiplier, 0);
  EXPECT_EQ(c->apply(0x80FFFFFF), 0x80336699u);
}

TEST(Geom, Vector3DOperations) {
  auto a = std::make_shared<Vector3D>(1, 0, 0, 5);
  auto b = std::make_shared<Vector3D>(0, 1, 0);
  auto c = a->crossProduct(b);
  EXPECT_EQ(c->z, 1);
  // The w of a result does not follow from the operands, which have 5 and 0: a cross product sets
  // 1 and a sum sets 0.
  EXPECT_EQ(c->w, 1);
  EXPECT_EQ(a->add(b)->w, 0);
  EXPECT_NEAR(Vector3D::angleBetween(a, b), M_PI / 2, kEps);
  auto v = std::make_shared<Vector3D>(3, 0, 4, 7);
  // The return value is the length before scaling, sqrt(9 + 16) = 5, which makes x 3 / 5.
  EXPECT_DOUBLE_EQ(v->normalize(), 5);
  EXPECT_DOUBLE_EQ(v->x, 0.6);
  EXPECT_DOUBLE_EQ(v->w, 7);  // w is left alone
  auto zero = std::make_shared<Vector3D>();
  // A zero vector has no direction; it must stay zero instead of turning into NaN through a
  // division by its length.
  zero->normalize();
  EXPECT_EQ(zero->x, 0);
  EXPECT_FALSE(std::isnan(zero->y));
  auto copy = std::make_shared<Vector3D>(0, 0, 0, 9);
  copy->copyFrom(std::make_shared<Vector3D>(1, 2, 3, 4));
  // Only x, y and z are copied, so the target keeps its own w.
  EXPECT_EQ(copy->w, 9);
  EXPECT_DOUBLE_EQ(Vector3D::distance(std::make_shared<Vector3D>(1, 1, 1), std::make_shared<Vector3D>(4, 5, 1)), 5);
}

TEST(Geom, Matrix3DKeepsItsListAndComposesInOrder) {
  auto list = std::make_shared<Matrix3D::Raw>(Matrix3D::Raw{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1});
  Matrix3D m(list);
  (*list)[12] = 7;
  EXPECT_EQ(m[12], 7);  // the very list
  // A raw list without 16 elements is not used; the matrix becomes the identity.
  Matrix3D wrong(Matrix3D::Raw{1, 2, 3});
  expectRaw(wrong, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

  // append: translate after scale. Point (1, 1, 1): scale 2 -> (2, 2, 2), then +(10, 0, 0).
  auto s = std::make_shared<Matrix3D>();
  s->appendScale(2, 2, 2);
  s->appendTranslation(10, 0, 0);
  auto p = s->transformVector(std::make_shared<Vector3D>(1, 1, 1));
  EXPECT_DOUBLE_EQ(p->x, 12);
  EXPECT_DOUBLE_EQ(p->y, 2);
  // The point counts as having w = 1, so the translation applies although the vector was built
  // without a w.
  EXPECT_DOUBLE_EQ(p->w, 1);
  // prepend: the translation acts first: (1 + 10) * 2 = 22.
  auto t = std::make_shared<Matrix3D>();
  t->appendScale(2, 2, 2);
  t->prependTranslation(10, 0, 0);
  EXPECT_DOUBLE_EQ(t->transformVector(std::make_shared<Vector3D>(1, 1, 1))->x, 22);
  EXPECT_DOUBLE_EQ(t->deltaTransformVector(std::make_shared<Vector3D>(1, 1, 1))->x, 2);

  // 90 degrees about z takes x to y; about y takes z to x.
  auto r = std::make_shared<Matrix3D>();
  r->appendRotation(90, Vector3D::get_Z_AXIS());
  auto q = r->transformVector(std::make_shared<Vector3D>(1, 0, 0));
  EXPECT_NEAR(q->x, 0, kEps);
  EXPECT_NEAR(q->y, 1, kEps);
  auto ry = std::make_shared<Matrix3D>();
  ry->appendRotation(90, Vector3D::get_Y_AXIS());
  EXPECT_NEAR(ry->transformVector(std::make_shared<Vector3D>(0, 0, 1))->x, 1, kEps);
  // With a pivot at (1, 0, 0), the origin turns to (1, -1, 0).
  auto rp = std::make_shared<Matrix3D>();
  // Relative to the pivot the origin is (-1, 0, 0); the quarter turn makes that (0, -1, 0), and
  // adding the pivot back gives (1, -1, 0).
  rp->appendRotation(90, Vector3D::get_Z_AXIS(), std::make_shared<Vector3D>(1, 0, 0));
  auto o = rp->transformVector(std::make_shared<Vector3D>(0, 0, 0));
  EXPECT_NEAR(o->x, 1, kEps);
  EXPECT_NEAR(o->y, -1, kEps);

  // Products land in the matrix's own list, also when it is its own factor.
  auto own = std::make_shared<Matrix3D::Raw>(Matrix3D::Raw{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1});
  auto sq = std::make_shared<Matrix3D>(own);
  // Both factors are the same object, so the product must not read elements it has already
  // overwritten. The x translation becomes 1 * 2 + 1 = 3, and after the prepend below 3 * 4 + 3 =
  // 15.
  sq->append(sq);
  EXPECT_EQ(sq->rawList(), own);
  expectRaw(*sq, {4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4, 0, 3, 6, 9, 1});
  sq->prepend(sq);
  expectRaw(*sq, {16, 0, 0, 0, 0, 16, 0, 0, 0, 0, 16, 0, 15, 30, 45, 1});
  ASSERT_TRUE(sq->invert());
  EXPECT_EQ(sq->rawList(), own);
  EXPECT_DOUBLE_EQ((*own)[0], 1.0 / 16);
}

// M · M⁻¹ and M⁻¹ · M are the identity for matrices whose every term of
// the inverse counts: turned about a slanted axis and a pivot, scaled
// unevenly, sheared and moved, and one with a projective bottom row.
TEST(Geom, Matrix3DInverseTimesTheMatrixIsTheIdentity) {
  std::vector<Matrix3D> cases;
  {
    Matrix3D m;
    m.appendScale(2, 0.5, 3);
    m.appendRotation(37, std::make_shared<Vector3D>(1, 2, -3), std::make_shared<Vector3D>(4, -1, 2));
    m.appendTranslation(-7, 11, 5);
    m.prependRotation(-71, std::make_shared<Vector3D>(-2, 1, 1));
    cases.push_back(m);
  }
  // Shear in every column, and a translation.
  cases.emplace_back(Matrix3D::Raw{1.5, 0.3, -0.7, 0, 0.4, 2.2, 0.9, 0, -1.1, 0.6, 0.8, 0, 3, -4, 5, 1});
  // The fourth element of each column is not 0, 0, 0, 1 here, so an inverse that assumes an affine
  // matrix would fail.
  cases.emplace_back(Matrix3D::Raw{2, 0.5, -1, 0.25, 0.3, -1.5, 0.7, -0.4, 1.2, 0.8, 2.5, 0.6, -3, 4, 1.5, 2});
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const Matrix3D& m = cases[n];
    // The copy needs a list of its own: invert works in place, and m is still needed as the other
    // factor.
    Matrix3D inverse(m);
    ASSERT_TRUE(inverse.invert()) << "case " << n;
    const Matrix3D* factors[2][2] = {{&m, &inverse}, {&inverse, &m}};
    for (auto [a, b] : factors) {
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
          double sum = 0;
          // Element (r, c) sits at c * 4 + r, so this is row r of a times column c of b. It is
          // written out here so that the check does not depend on append or prepend.
          for (int k = 0; k < 4; ++k) sum += (*a)[k * 4 + r] * (*b)[c * 4 + k];
          EXPECT_NEAR(sum, r == c ? 1 : 0, 1e-12) << "case " << n << ", row " << r << ", column " << c;
        }
      }
    }
  }
}

TEST(Geom, Matrix3DInvertDeterminantAndCopies) {
  // Scale (2, 4, 5) then translate (1, 2, 3): determinant 40, inverse known.
  Matrix3D m(Matrix3D::Raw{2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5, 0, 1, 2, 3, 1});
  EXPECT_DOUBLE_EQ(m.get_determinant(), 40);
  ASSERT_TRUE(m.invert());
  // The scales become 1/2, 1/4 and 1/5, and the translation is negated and scaled by them: -1/2,
  // -2/4 and -3/5.
  expectRaw(m, {0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.2, 0, -0.5, -0.5, -0.6, 1});
  // The second column is twice the first, so the determinant is 0 and no inverse exists.
  Matrix3D singular(Matrix3D::Raw{1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1});
  EXPECT_FALSE(singular.invert());
  EXPECT_EQ(singular[1], 2);  // unchanged

  Matrix3D n(Matrix3D::Raw{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  auto v = std::make_shared<Vector3D>();
  // Row 2 takes every fourth element starting at index 2, while column 3 further down is the run
  // from 12 to 15.
  n.copyRowTo(2, v);
  EXPECT_EQ(v->x, 2);
  EXPECT_EQ(v->y, 6);
  EXPECT_EQ(v->z, 10);
  EXPECT_EQ(v->w, 14);
  n.copyColumnTo(3, v);
  EXPECT_EQ(v->x, 12);
  EXPECT_EQ(v->w, 15);
  Matrix3D::Raw out(3, -1);
  // Writing 16 values from index 2 grows the list from 3 to 18 elements and leaves those before
  // the index alone.
  n.copyRawDataTo(out, 2, true);
  ASSERT_EQ(out.size(), 18u);
  EXPECT_EQ(out[0], -1);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 4);  // transposed: row 0 first
  n.transpose();
  EXPECT_EQ(n[1], 4);

  std::vector<double> pts{1, 0, 0, 0, 1, 0};
  Matrix3D tr;
  tr.appendTranslation(5, 6, 7);
  // Input and output are the same vector, so each point must be read in full before its result is
  // written.
  tr.transformVectors(pts, pts);
  EXPECT_EQ(pts, (std::vector<double>{6, 6, 7, 5, 7, 7}));
}

TEST(Geom, Matrix3DDecomposeAndRecompose) {
  // Euler x = 0.3, y = 0.5, z = 0.7; scale (2, 3, 4); translation (1, 2, 3).
  double x = 0.3, y = 0.5, z = 0.7;
  // The order is translation, rotation, scale, for recompose as well as for the result of
  // decompose.
  std::vector<Vector3DPtr> comps{std::make_shared<Vector3D>(1, 2, 3), std::make_shared<Vector3D>(x, y, z),
                                 std::make_shared<Vector3D>(2, 3, 4)};
  Matrix3D m;
  ASSERT_TRUE(m.recompose(comps));
  // Column 0 is (cy·cz, cy·sz, −sy) times the x scale.
  EXPECT_NEAR(m[0], std::cos(y) * std::cos(z) * 2, kEps);
  EXPECT_NEAR(m[1], std::cos(y) * std::sin(z) * 2, kEps);
  EXPECT_NEAR(m[2], -std::sin(y) * 2, kEps);
  EXPECT_NEAR(m[6], std::sin(x) * std::cos(y) * 3, kEps);
  EXPECT_NEAR(m[10], std::cos(x) * std::cos(y) * 4, kEps);
  EXPECT_EQ(m[14], 3);
  auto back = m.decompose();
  EXPECT_NEAR(back[1]->x, x, 1e-9);
  EXPECT_NEAR(back[1]->y, y, 1e-9);
  EXPECT_NEAR(back[1]->z, z, 1e-9);
  EXPECT_NEAR(back[2]->y, 3, 1e-9);
  EXPECT_EQ(back[0]->z, 3);

  // A quarter turn about y as a quaternion: (0, sin 45°, 0, cos 45°).
  Matrix3D ry;
  ry.appendRotation(90, Vector3D::get_Y_AXIS());
  // The argument picks the form of the rotation: 2 gives a quaternion, 0 an axis with the angle in
  // w, and none gives Euler angles. Angles come back in radians, although appendRotation takes
  // degrees.
  auto q = ry.decompose(2)[1];
  EXPECT_NEAR(q->x, 0, kEps);
  EXPECT_NEAR(q->y, std::sqrt(0.5), kEps);
  EXPECT_NEAR(q->w, std::sqrt(0.5), kEps);
  auto aa = ry.decompose(0)[1];
  EXPECT_NEAR(aa->y, 1, kEps);
  EXPECT_NEAR(aa->w, M_PI / 2, kEps);
  Matrix3D back2;
  // The form must match the one used to decompose, or the quaternion would be read as angles.
  back2.recompose(ry.decompose(2), 2);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(back2[i], ry[i], 1e-9);

  // interpolate halfway between the identity and a quarter turn: an eighth.
  auto half = Matrix3D::interpolate(std::make_shared<Matrix3D>(), std::make_shared<Matrix3D>(ry), 0.5);
  EXPECT_NEAR(half->decompose(0)[1]->w, M_PI / 4, 1e-9);
}

TEST(Geom, Matrix3DReflectedCopiesWriteIntoTheGivenList) {
  auto m = std::make_shared<Matrix3D>();
  m->appendTranslation(1, 2, 3);
  auto list = std::make_shared<rt::Array>(std::vector<rt::Dynamic>(16, rt::Dynamic(0)));
  // The call must fill the array passed in, not a converted copy. With only one argument, writing
  // starts at index 0 without transposing, so the y translation lands at 13.
  rt::Dynamic(m).get("copyRawDataTo")(rt::Dynamic::fromObject(list));
  EXPECT_EQ(list->get(13).asFloat(), 2);
  rt::Dynamic comps = rt::Dynamic(m).get("decompose")();
  ASSERT_TRUE(comps.isArray());
  EXPECT_EQ(comps.asArray()->get(0).get("y").asFloat(), 2);
}

// A missing point, or a value of another kind (which converts to none),
// raises the null-reference error before anything is read through it.
TEST(Geom, MissingPointsAndVectorsAreRefusedBeforeTheyAreRead) {
  // Goes through reflection because the arguments must be dynamic: values of the wrong kind could
  // not be passed to the typed methods directly.
  auto call = [](const char* cls, const char* method, std::vector<rt::Dynamic> args) {
    rt::Dynamic o = rt::Type::createInstance(*rt::ClassInfo::byName(cls), {});
    return rt::Reflect::callMethod(o, rt::Reflect::field(o, method), rt::DynamicArgs(args.data(), args.size()));
  };
  struct Case {
    const char* cls;
    const char* method;
    std::vector<rt::Dynamic> args;
  };
  const rt::Dynamic point = rt::Type::createInstance(*rt::ClassInfo::byName("nme.geom.Point"), {});
  const Case cases[] = {
      {"nme.geom.Rectangle", "containsPoint", {rt::Dynamic()}},
      {"nme.geom.Rectangle", "inflatePoint", {rt::Dynamic()}},
      {"nme.geom.Rectangle", "offsetPoint", {rt::Dynamic("a text")}},
      {"nme.geom.Rectangle", "containsPoint", {rt::Dynamic(1.5)}},
      {"nme.geom.Matrix3D", "pointAt", {}},
      {"nme.geom.Matrix3D", "pointAt", {point}},
  };
  for (const Case& c : cases) {
    try {
      call(c.cls, c.method, c.args);
      ADD_FAILURE() << c.cls << "." << c.method << " took no point";
    } catch (const rt::Error& e) {
      // The message is compared too, so an rt::Error raised for some other reason does not pass.
      EXPECT_STREQ(e.what(), rt::NULL_OBJECT_REFERENCE) << c.cls << "." << c.method;
    }
  }
  EXPECT_THROW(Point::distance(std::make_shared<Point>(1, 2), nullptr), rt::Error);
  EXPECT_THROW(Point::distance(nullptr, std::make_shared<Point>(1, 2)), rt::Error);
}
