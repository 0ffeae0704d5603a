/*
 * Feeds small OBJ and MTL texts, a few kept files and one large generated grid to the OBJ parser,
 * and checks the geometry, meshes and materials that come out. Most tests run a whole load through
 * the parseObj helper or a LoadRun, then look at the run's completion flag, error text and
 * collected assets. Vertex checks go through verticesOf, which copies the first sub-geometry's
 * buffers so that they can be read by vertex number. The last test drives a parser subclass
 * directly and uses a controlled clock to see how parsing is cut into time slices.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "LoaderTestSupport.h"
#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/entities/Mesh.h"
#include "q3d/loaders/misc/ResourceDependency.h"
#include "q3d/loaders/parsers/OBJParser.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/materials/TextureMultiPassMaterial.h"
#include "nme/Lib.h"
#include "nme/backend/window/headless/HeadlessWindow.h"
#include "rt/Trace.h"

namespace {

using q3d::core::base::CompactSubGeometry;
using q3d::core::base::Geometry;
using q3d::entities::Mesh;
using q3d::loaders::parsers::OBJParser;
using qntest::LoadRun;

// The two options travel by different routes: scale goes to the parser's constructor, the material
// mode to the loader context. Each call makes a new parser and context, so nothing carries over
// between the cases of a table.
LoadRun parseObj(nme::app::Headless& app, const std::string& text, int materialMode = 0, double scale = 1) {
  auto context = std::make_shared<q3d::loaders::misc::AssetLoaderContext>();
  context->set_materialMode(materialMode);
  return LoadRun(app, qntest::bytesOf(text), std::make_shared<OBJParser>(scale), context);
}

// The vertices of a geometry's first sub-geometry: 13 values each.
struct Vertices {
  // Thirteen doubles per vertex: position at 0 to 2, normal at 3 to 5, uv at 9 and 10. The uv of
  // vertex 1 therefore starts at 13 + 9 = 22. The remaining slots are not read by these tests.
  std::vector<double> data;
  std::vector<std::uint32_t> indices;
  std::size_t count() const { return data.size() / 13; }
  std::array<double, 3> pos(std::size_t i) const { return {data[13 * i], data[13 * i + 1], data[13 * i + 2]}; }
  std::array<double, 3> normal(std::size_t i) const { return {data[13 * i + 3], data[13 * i + 4], data[13 * i + 5]}; }
  std::array<double, 2> uv(std::size_t i) const { return {data[13 * i + 9], data[13 * i + 10]}; }
};

// Needs at least one sub-geometry, since at(0) throws on an empty list, and that one must be a
// CompactSubGeometry. The const_cast is there to call get_subGeometries through a const reference;
// nothing is modified. Both buffers are copied, so the result does not depend on the geometry
// staying alive.
Vertices verticesOf(const Geometry& g) {
  auto sub = std::dynamic_pointer_cast<CompactSubGeometry>(const_cast<Geometry&>(g).get_subGeometries().at(0));
  return {*sub->get_vertexData(), *sub->get_indexData()};
}

// Each spelling of the same three lines must give the same vertex: z and the normal's z change
// sign, and v becomes 1 - v, so 0.75 reads back as 0.25.
TEST(OBJParser, ReadsCoordinatesInTheEngineAxes) {
  nme::app::Headless app(32, 32);
  struct Case {
    const char* lines;
    std::array<double, 3> pos, normal;
    std::array<double, 2> uv;
  };
  const Case cases[] = {
      {"v 1 2 3\nvn 0 0 1\nvt 0.25 0.75\n", {1, 2, -3}, {0, 0, -1}, {0.25, 0.25}},
      {"v 1 2 3 1\nvn 0 0 1\nvt 0.25 0.75 0\n", {1, 2, -3}, {0, 0, -1}, {0.25, 0.25}},  // fourth values ignored
      {"v   1 2 3\nvn  0  0  1\nvt 0.25 0.75\n", {1, 2, -3}, {0, 0, -1}, {0.25, 0.25}},  // runs of spaces
      {"v 1 2 \\\n   3\nvn 0 0 1\nvt 0.25 0.75\n", {1, 2, -3}, {0, 0, -1}, {0.25, 0.25}},  // continued line
      {"v 1 2 3\r\nvn 0 0 1\r\nvt 0.25 0.75\r\n", {1, 2, -3}, {0, 0, -1}, {0.25, 0.25}},
      {"v 1 2 3\rvn 0 0 1\rvt 0.25 0.75\r", {1, 2, -3}, {0, 0, -1}, {0.25, 0.25}},
      {"v +1.0e0 2 3\nvn 0 0 1\nvt 0.25 0.75\n", {1, 2, -3}, {0, 0, -1}, {0.25, 0.25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    // The added lines must end the way the case's own lines do. The case with bare carriage
    // returns would otherwise contain a line feed and no longer test that form alone.
    std::string sep = std::string(c.lines).find('\n') == std::string::npos ? "\r" : "\n";
    // A face needs three positions, so two more are added after the one under test. All three
    // corners name uv 1 and normal 1, the only ones in the text.
    std::string text = std::string(c.lines) + "v 9 9 9" + sep + "v 8 8 8" + sep + "f 1/1/1 2/1/1 3/1/1" + sep;
    LoadRun run = parseObj(app, text);
    ASSERT_TRUE(run.complete) << run.error;
    auto g = run.all<Geometry>().at(0);
    Vertices v = verticesOf(*g);
    // Corner 1 comes first in the fan: (1, 0, 2).
    EXPECT_EQ(v.pos(1), c.pos);
    // Exact comparison works here because 0.25, 0.75 and the whole numbers have exact binary
    // forms.
    EXPECT_EQ(v.normal(1), c.normal);
    EXPECT_EQ(v.uv(1), c.uv);
  }
}

// Expected indices follow from emitting corner 1 before corner 0 in each triangle. For "f 1 2 3 4"
// the first triangle stores entries 2, 1, 3 as vertices 0, 1, 2. The second takes corners 3, 1, 4,
// which reuses vertices 2 and 1 and adds 3, giving 2, 1, 3. A two-corner face adds neither
// vertices nor indices.
TEST(OBJParser, FansPolygonsAndSharesCornersThatNameTheSameEntries) {
  nme::app::Headless app(32, 32);
  const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
  struct Case {
    std::string text;
    std::size_t vertices;
    std::vector<std::uint32_t> indices;
  };
  const Case cases[] = {
      {quad + "f 1 2 3 4\n", 4, {0, 1, 2, 2, 1, 3}},
      {quad + "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3\nf 3/3 2/2 4/4\n", 4, {0, 1, 2, 0, 2, 3}},
      // The same relative text names other entries later on: no sharing.
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf -3 -2 -1\nv 0 1 0\nv 2 2 0\nv 3 3 0\nf -3 -2 -1\n", 6, {0, 1, 2, 3, 4, 5}},
      // The same entries written differently share one vertex.
      {quad + "f 1 2 3\nf 1/ 3 4\n", 4, {0, 1, 2, 2, 1, 3}},
      {quad + "f 1 2\nf 1 2 3\n", 3, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LoadRun run = parseObj(app, c.text);
    ASSERT_TRUE(run.complete) << run.error;
    Vertices v = verticesOf(*run.all<Geometry>().at(0));
    EXPECT_EQ(v.count(), c.vertices);
    EXPECT_EQ(v.indices, c.indices);
  }
  // A group with only two-corner faces gives no geometry and no mesh.
  LoadRun lines = parseObj(app, quad + "f 1 2\n");
  EXPECT_TRUE(lines.complete);
  EXPECT_TRUE(lines.assets.empty());
}

TEST(OBJParser, RefusesFacesThatNameMissingEntries) {
  nme::app::Headless app(32, 32);
  const char* const faces[] = {"f 1 2 9", "f 0 1 2", "f 1 2 -4", "f 1/7 2/1 3/1", "f 1//5 2//1 3//1", "f x 2 3"};
  for (const char* face : faces) {
    SCOPED_TRACE(face);
    LoadRun run = parseObj(app, std::string("v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvn 0 0 1\n") + face + "\n");
    EXPECT_FALSE(run.complete);
    EXPECT_NE(run.error.find("OBJ line 6"), std::string::npos) << run.error;
    EXPECT_TRUE(run.assets.empty());
  }
}

// One face has uvs and normals and the other has neither. Positions 1 and 3 occur in both faces
// but are not shared, hence 3 + 3 = 6 vertices. Vertex 4 belongs to the second face.
TEST(OBJParser, MixedCornerFormsPadUvsAndDeriveNormals) {
  nme::app::Headless app(32, 32);
  LoadRun run = parseObj(app, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.5 0.5\nvn 0 0 1\n"
                              "f 1/1/1 2/1/1 3/1/1\nf 1 3 4\n");
  ASSERT_TRUE(run.complete) << run.error;
  auto g = run.all<Geometry>().at(0);
  auto sub = std::dynamic_pointer_cast<CompactSubGeometry>(g->get_subGeometries()[0]);
  EXPECT_EQ(sub->get_numTriangles(), 2);
  Vertices v = verticesOf(*g);
  EXPECT_EQ(v.count(), 6u);                            // corners without a uv are vertices of their own
  EXPECT_EQ(v.uv(4), (std::array<double, 2>{0, 0}));  // ... with (0, 0)
  // The whole shape lies in the plane z = 0, so a derived normal must point straight along z. The
  // absolute value leaves its direction open.
  for (std::size_t i = 0; i < v.count(); ++i) EXPECT_NEAR(std::abs(v.normal(i)[2]), 1.0, 1e-9);  // derived
}

// The object name wins over the group name, so two groups under object "a" give two meshes both
// called "a". With no object the group name is used, and with neither the name is "mesh". Empty
// text is a successful load without meshes.
TEST(OBJParser, NamesMeshesByObjectAndGroupAndHonoursScaleAndMode) {
  nme::app::Headless app(32, 32);
  const std::string tri = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\n";
  struct Case {
    std::string text;
    std::vector<std::string> meshes;
  };
  const Case cases[] = {
      {tri + "o a\ng b\nf 1 2 3\ng c\nf 1 2 3\n", {"a", "a"}},
      {tri + "g b\nf 1 2 3\n", {"b"}},
      {tri + "f 1 2 3\n", {"mesh"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    LoadRun run = parseObj(app, c.text);
    ASSERT_TRUE(run.complete);
    std::vector<std::string> names;
    for (const auto& m : run.all<Mesh>()) names.push_back(m->get_name());
    EXPECT_EQ(names, c.meshes) << c.text;
  }
  LoadRun scaled = parseObj(app, tri + "f 1/ 2//1 3\n", 2, 2.0);
  ASSERT_TRUE(scaled.complete) << scaled.error;
  // Vertex 0 is the face's second corner, at (1, 0, 0), which scale 2 moves to (2, 0, 0).
  EXPECT_EQ(verticesOf(*scaled.all<Geometry>()[0]).pos(0), (std::array<double, 3>{2, 0, 0}));
  auto mesh = scaled.all<Mesh>()[0];
  // Material mode 2, the third argument of parseObj above, selects the multi-pass kind.
  EXPECT_TRUE(std::dynamic_pointer_cast<q3d::materials::TextureMultiPassMaterial>(mesh->get_material()));
  EXPECT_EQ(scaled.types(), (std::vector<std::string>{"geometry", "mesh"}));
}

// Colour channels are clamped to 0..1, multiplied by 255 and cut down to whole numbers: 0.5 gives
// 127.5 and so 0x7F. A Kd with fewer than three values, or with one that is no number, makes no
// material at all. Tr counts the other way from d, so Tr 0.25 means alpha 0.75.
TEST(OBJParser, ReadsMaterialLibraries) {
  struct Case {
    const char* mtl;
    bool colour;
    unsigned diffuse;
    double alpha;
  };
  const Case cases[] = {
      {"newmtl m\nKd 1 0 0\n", true, 0xFF0000, 1},
      {"newmtl m\nKd 0.5 0.5 0.5\n", true, 0x7F7F7F, 1},
      {"newmtl m\nKd 2 -1 0.5\n", true, 0xFF007F, 1},  // clamped, no carry
      {"newmtl m\nKd 1 1\n", false, 0, 1},
      {"newmtl m\nKd 1 x 1\n", false, 0, 1},
      {"newmtl m\nKd 1 1 1\nd 0.5\n", true, 0xFFFFFF, 0.5},
      {"newmtl m\nKd 1 1 1\nTr 0.25\n", true, 0xFFFFFF, 0.75},  // transparency, not opacity
      {"newmtl m\nKd 1 1 1\nd 1\nTr 1\n", true, 0xFFFFFF, 1},   // d wins
      {"newmtl m\r\nKd 0 0 1\r\n", true, 0x0000FF, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mtl);
    auto parser = std::make_shared<OBJParser>();
    // parseMtl is called directly, with no load running, so the colour material can be inspected
    // before any mesh uses it.
    parser->parseMtl(c.mtl);
    ASSERT_EQ(parser->_materialLoaded.size(), c.colour ? 1u : 0u);
    if (!c.colour) continue;
    auto cm = std::dynamic_pointer_cast<q3d::materials::ColorMaterial>(parser->_materialLoaded[0]->cm);
    ASSERT_TRUE(cm);
    EXPECT_EQ(cm->get_color(), c.diffuse);
    EXPECT_DOUBLE_EQ(cm->get_alpha(), c.alpha);
    EXPECT_EQ(parser->_materialLoaded[0]->materialID, "m");
  }
  // Texture maps: options skipped, backslashes turned, ids apart from "mtl".
  auto parser = std::make_shared<OBJParser>();
  // The -s and -o options are dropped while the space inside the file name stays; "-bm 2" is kept
  // as part of the url. Spaces are removed from the material name in the id, and a nameless newmtl
  // becomes "def000". The "map:" prefix keeps a material called "mtl" distinct from a library's
  // own id.
  parser->parseMtl("newmtl mtl\nKd 1 1 1\nmap_Kd -s 1 1 1 -o 0 0 0 my file.png\n"
                  "newmtl my red\nmap_Kd dir\\skin.jpg\nnewmtl\nmap_Kd -bm 2 b.png\n");
  ASSERT_EQ(parser->get_dependencies().size(), 3u);
  EXPECT_EQ(parser->get_dependencies()[0]->get_id(), "map:mtl");
  EXPECT_EQ(parser->get_dependencies()[0]->get_request()->url, "my file.png");
  EXPECT_EQ(parser->get_dependencies()[1]->get_id(), "map:myred");
  EXPECT_EQ(parser->get_dependencies()[1]->get_request()->url, "dir/skin.jpg");
  EXPECT_EQ(parser->get_dependencies()[2]->get_id(), "map:def000");
  EXPECT_EQ(parser->get_dependencies()[2]->get_request()->url, "-bm 2 b.png");
  EXPECT_TRUE(parser->_materialLoaded.empty());  // texture requests only
}

// Five groups cover a colour material used twice, a textured one used twice, and a name the
// library lacks. Library and image are both supplied from memory under the urls the texts name.
TEST(OBJParser, AppliesLibraryMaterialsAndAnnouncesEachTexturedOne) {
  nme::app::Headless app(32, 32);
  auto context = std::make_shared<q3d::loaders::misc::AssetLoaderContext>();
  context->mapUrlToData("lib.mtl", rt::Dynamic::fromObject(qntest::bytesOf(
                                       "newmtl red\nKd 1 0 0\nnewmtl skin\nmap_Kd skin.png\nKs 1 1 1\nNs 500\nd 0.5\n")));
  context->mapUrlToData("skin.png", rt::Dynamic::fromObject(qntest::bytesOf(qntest::pngOf(2, 2))));
  const std::string text = "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\n"
                           "g a\nusemtl red\nf 1 2 3\ng b\nusemtl red\nf 1 2 3\n"
                           "g c\nusemtl skin\nf 1 2 3\ng d\nusemtl skin\nf 1 2 3\ng e\nusemtl none\nf 1 2 3\n";
  LoadRun run(app, qntest::bytesOf(text), std::make_shared<OBJParser>(), context);
  ASSERT_TRUE(run.complete) << run.error;
  auto meshes = run.all<Mesh>();
  ASSERT_EQ(meshes.size(), 5u);
  EXPECT_EQ(meshes[0]->get_material(), meshes[1]->get_material());  // one shared colour material
  auto c = std::dynamic_pointer_cast<q3d::materials::TextureMaterial>(meshes[2]->get_material());
  ASSERT_TRUE(c);
  EXPECT_DOUBLE_EQ(c->get_alpha(), 0.5);
  EXPECT_TRUE(c->get_specularMethod());
  // The fallback name joins the usemtl name and the mesh name with "~".
  EXPECT_EQ(meshes[4]->get_material()->get_name(), "none~e");  // no library material: name left as made
  std::vector<std::string> materials;
  for (const auto& e : run.log.only("materialComplete")) materials.push_back(e);
  // The shared red material appears once, under b, while the textured one appears for both of its
  // meshes. The unmatched material of e is not announced.
  EXPECT_EQ(materials, (std::vector<std::string>{"materialComplete:b", "materialComplete:c", "materialComplete:d"}));
}

TEST(OBJParser, ReadsKeptRealFiles) {
  nme::app::Headless app(32, 32);
  q3d::loaders::parsers::Parsers::enableAllBundled();  // chosen by content
  struct Case {
    const char* file;
    std::size_t meshes;
    int triangles;
  };
  const Case cases[] = {{"box.obj", 1, 12}, {"cube_usemtl.obj", 1, 12}, {"concave_polygon.obj", 1, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto context = std::make_shared<q3d::loaders::misc::AssetLoaderContext>();
    // Swaps the last three letters, so "box.obj" asks for "box.mtl".
    std::string mtl = std::string(c.file).substr(0, std::string(c.file).size() - 3) + "mtl";
    context->mapUrlToData(mtl, rt::Dynamic::fromObject(qntest::fixture(mtl)));
    // A null parser leaves the choice to the loader, which is why the bundled parsers are enabled
    // first.
    LoadRun run(app, qntest::fixture(c.file), nullptr, context);
    ASSERT_TRUE(run.complete) << run.error;
    auto meshes = run.all<Mesh>();
    ASSERT_EQ(meshes.size(), c.meshes);
    int triangles = 0;
    for (const auto& sub : meshes[0]->get_geometry()->get_subGeometries()) triangles += sub->get_numTriangles();
    EXPECT_EQ(triangles, c.triangles);
  }
}

// Counts the parse steps and what each left of its slice.
class SlicedOBJ : public OBJParser {
 public:
  struct Step {
    bool translating;  // the text was read before the step began
    bool done;
    std::uint32_t used;  // ms of the slice the step took
  };
  std::vector<Step> steps;

  bool proceedParsing() override {
    // Must be worked out before the base call, which moves the read position on. Judged
    // afterwards, the step that finishes reading the text would count as a building step.
    const bool translating = _startedParsing && _charIndex >= _stringLength;
    const bool done = OBJParser::proceedParsing();
    const auto now = static_cast<std::uint32_t>(nme::Lib::getTimer());
    steps.push_back(Step{translating, done, now - _lastFrameTime});
    return done;
  }
};

TEST(OBJParser, ALargeModelIsReadAndBuiltOverManySlices) {
  nme::app::Headless app(32, 32);
  // A grid of 300 x 300 positions in quads: 178,802 triangles over more
  // vertices than one sub-geometry holds.
  constexpr int N = 300;
  std::string text;
  text.reserve(6u << 20);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
  text += "g grid\n";
  for (int y = 0; y + 1 < N; ++y)
    for (int x = 0; x + 1 < N; ++x) {
      // OBJ indices start at 1. The face goes round the cell's edge: a, its right neighbour, the
      // one above that, then the one above a.
      const int a = y * N + x + 1;
      text += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + N + 1) + " " +
              std::to_string(a + N) + "\n";
    }
  // Every time check costs a millisecond of the loop's clock, so a step
  // that checks its budget often enough ends its slice within it.
  int checks = 0;
  rt::setTraceHandler([&](const rt::Dynamic& v, const rt::PosInfos&) {
    // Other trace messages pass through without moving the clock, so only budget checks cost time.
    if (v.toString().rfind("hasTime:", 0) != 0) return;
    ++checks;
    app.backend().waitUntil(app.time() + 0.001);
  });
  auto parser = std::make_shared<SlicedOBJ>();
  parser->bazinga = true;
  std::vector<std::shared_ptr<Mesh>> meshes;
  parser->addEventListener("meshComplete", [&](q3d::events::Asset3DEvent& e) {
    meshes.push_back(std::dynamic_pointer_cast<Mesh>(e.get_asset()));
  });
  bool failed = false;
  parser->addEventListener("parseError", [&](nme::events::Event&) { failed = true; });
  // The second argument is the slice budget in milliseconds, which the 30 and 60 limits below rest
  // on.
  parser->parseAsync(rt::Dynamic::fromObject(qntest::bytesOf(text)), 30);
  // Stopping on failure as well keeps a parse error from running on to the limit.
  qntest::runUntil(app, [&] { return parser->get_parsingComplete() || failed; }, 100000);
  // The handler refers to locals of this test, so it is removed before the first assertion that
  // could return early.
  rt::setTraceHandler(nullptr);
  ASSERT_TRUE(parser->get_parsingComplete());

  const auto& steps = parser->steps;
  ASSERT_GT(steps.size(), 2u);
  int translating = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Each step but the last gave its slice back because its budget was
    // spent, and none ran on past twice its budget.
    EXPECT_EQ(steps[i].done, i + 1 == steps.size()) << "step " << i;
    if (i + 1 < steps.size()) {
      EXPECT_GE(steps[i].used, 30u) << "step " << i;
    }
    EXPECT_LE(steps[i].used, 60u) << "step " << i;
    translating += steps[i].translating;
  }
  // Building the geometry is cut into slices too.
  EXPECT_GE(translating, 2);
  // More checks than steps shows that the budget is looked at within steps, not just once in each.
  EXPECT_GT(checks, static_cast<int>(steps.size()));

  ASSERT_EQ(meshes.size(), 1u);
  const auto& subs = meshes[0]->get_geometry()->get_subGeometries();
  // The grid's 90,000 positions exceed the 65,535 vertices allowed in one sub-geometry, so two are
  // needed.
  ASSERT_EQ(subs.size(), 2u);
  int triangles = 0, vertices = 0;
  for (const auto& sub : subs) {
    triangles += sub->get_numTriangles();
    vertices += sub->get_numVertices();
    EXPECT_LE(sub->get_numVertices(), 65535);
  }
  EXPECT_EQ(triangles, 2 * (N - 1) * (N - 1));
  // Not an exact count, because a position used on both sides of the split is stored in both
  // sub-geometries.
  EXPECT_GE(vertices, N * N);
}

}  // namespace
