/*
 * Builds small 3DS files in memory, runs them through Max3DSParser and checks the assets or the
 * error that come out. The helpers nest from the inside outwards: Bytes writes numbers and
 * strings, chunk puts an id and a length in front of them, and file places the finished chunks
 * under one root. A LoadRun then takes the bytes, and the tests read its completion flag, error
 * text and assets. The last test reads a stored fixture instead of built bytes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "LoaderTestSupport.h"
#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/entities/Mesh.h"
#include "q3d/loaders/parsers/Max3DSParser.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/textures/BitmapTexture.h"

namespace {

using q3d::entities::Mesh;
using q3d::loaders::parsers::Max3DSParser;
using qntest::LoadRun;

// Little-endian 3DS pieces.
struct Bytes {
  std::string s;
  // The low byte goes first whatever the byte order of the host: 0x4110 is written as 10 41. Bits
  // above the sixteenth are dropped, so a count or id must stay below 65536.
  Bytes& u16(unsigned v) {
    s += char(v & 255), s += char(v >> 8 & 255);
    return *this;
  }
  Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& f32(float f) {
    std::uint32_t v;
    // Copies the bit pattern; a plain conversion to an integer would keep the value instead. 1.0f
    // is 0x3F800000 and is written as 00 00 80 3F.
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
  Bytes& str(const std::string& t) {
    s += t;
    s += '\0';
    return *this;
  }
  Bytes& raw(const std::string& t) {
    s += t;
    return *this;
  }
};

// The stored length counts the 6 header bytes too, so an empty chunk says 6. lengthDelta alters
// the stored number but not the bytes that follow, which is how the damaged files are made.
std::string chunk(unsigned id, const std::string& payload, long long lengthDelta = 0) {
  Bytes b;
  b.u16(id).u32(static_cast<std::uint32_t>(6 + payload.size() + lengthDelta));
  return b.s + payload;
}

std::string verts(std::initializer_list<std::array<float, 3>> vs) {
  Bytes b;
  b.u16(static_cast<unsigned>(vs.size()));
  for (auto& v : vs) b.f32(v[0]).f32(v[1]).f32(v[2]);
  return chunk(0x4110, b.s);
}

// A face takes 8 bytes: three corner indices and a zero word. The chunks in sub follow the last
// face inside the same chunk, so a reader finds them 2 + 8n bytes into the payload.
std::string faces(std::initializer_list<std::array<unsigned, 3>> fs, const std::string& sub = "") {
  Bytes b;
  b.u16(static_cast<unsigned>(fs.size()));
  for (auto& f : fs) b.u16(f[0]).u16(f[1]).u16(f[2]).u16(0);
  return chunk(0x4120, b.s + sub);
}

std::string object(const std::string& name, const std::string& meshChunks) {
  return chunk(0x4000, Bytes().str(name).s + chunk(0x4100, meshChunks));
}

std::string colour(unsigned id, float r, float g, float b) {
  return chunk(id, chunk(0x0010, Bytes().f32(r).f32(g).f32(b).s));
}

std::string file(const std::string& editor, const std::string& keyframer = "") {
  return chunk(0x4D4D, chunk(0x3D3D, editor) + (keyframer.empty() ? "" : chunk(0xB000, keyframer)));
}

LoadRun parse3ds(nme::app::Headless& app, const std::string& bytes, bool smoothing = false) {
  return LoadRun(app, qntest::bytesOf(bytes), std::make_shared<Max3DSParser>(smoothing));
}

// Needs a CompactSubGeometry as the first sub-geometry. Its list holds 13 numbers per vertex with
// x, y, z in front, so three vertices give 39 numbers, of which 9 are returned.
std::vector<double> positions(const Mesh& mesh) {
  auto sub = std::dynamic_pointer_cast<q3d::core::base::CompactSubGeometry>(mesh.get_geometry()->get_subGeometries()[0]);
  std::vector<double> out;
  auto data = sub->get_vertexData();
  for (std::size_t i = 0; i < data->size(); i += 13) out.insert(out.end(), {(*data)[i], (*data)[i + 1], (*data)[i + 2]});
  return out;
}

TEST(Max3DSParser, RecognisesFilesByExtensionAndMark) {
  EXPECT_TRUE(Max3DSParser::supportsType("3DS"));
  EXPECT_FALSE(Max3DSParser::supportsType("obj"));
  EXPECT_TRUE(Max3DSParser::supportsData(rt::Dynamic::fromObject(qntest::bytesOf("MM\x10\0"))));
  EXPECT_FALSE(Max3DSParser::supportsData(rt::Dynamic::fromObject(qntest::bytesOf("MN\x10\0"))));
  // One byte is too short for the two-letter mark and must give false rather than an error.
  EXPECT_FALSE(Max3DSParser::supportsData(rt::Dynamic::fromObject(qntest::bytesOf("M"))));
}

TEST(Max3DSParser, BuildsMaterialsAndMeshesInTheEngineAxes) {
  nme::app::Headless app(32, 32);
  std::string material =
      chunk(0xAFFF, chunk(0xA000, Bytes().str("red").s) + colour(0xA020, 1.0f, 0.5f, 0.0f) +
                        colour(0xA010, 2.0f, 0.0f, 0.0f) + chunk(0xA081, ""));
  // The chunk inside the face list ties faces to a material by name: "red", one face, face number
  // 0. The three UV pairs match the three vertices.
  std::string cube = object("tri", verts({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}) +
                                       faces({{0, 1, 2}}, chunk(0x4130, Bytes().str("red").u16(1).u16(0).s)) +
                                       chunk(0x4140, Bytes().u16(3).f32(0.25f).f32(0.25f).f32(0).f32(0).f32(1).f32(1).s));
  LoadRun run = parse3ds(app, file(material + cube + object("light", chunk(0x4600, "xx"))));
  ASSERT_TRUE(run.complete) << run.error;
  // The object "light" has neither vertices nor faces, so it adds no asset.
  EXPECT_EQ(run.types(), (std::vector<std::string>{"material", "geometry", "mesh"}));
  auto mat = std::dynamic_pointer_cast<q3d::materials::ColorMaterial>(run.assets[0]);
  ASSERT_TRUE(mat);
  EXPECT_EQ(mat->get_name(), "red");
  // 0.5 * 255 is 127.5 and is cut down to 127 (0x7F), not rounded up to 128.
  EXPECT_EQ(mat->get_color(), 0xFF7F00u);
  EXPECT_EQ(mat->get_ambientColor(), 0xFF0000u);  // 2.0 clamps to 255, no carry
  EXPECT_TRUE(mat->get_bothSides());
  EXPECT_EQ(run.assets[1]->get_name(), "tri_geom");
  auto mesh = std::dynamic_pointer_cast<Mesh>(run.assets[2]);
  EXPECT_EQ(mesh->get_name(), "tri");
  EXPECT_EQ(mesh->get_material(), mat);
  // The engine has y and z swapped against the file, so (1, 2, 3) arrives as (1, 3, 2). That swap
  // mirrors the shape, hence the face 0, 1, 2 has to become 0, 2, 1 to keep its front side.
  EXPECT_EQ(positions(*mesh), (std::vector<double>{1, 3, 2, 4, 6, 5, 7, 9, 8}));
  auto sub = mesh->get_geometry()->get_subGeometries()[0];
  EXPECT_EQ(*sub->get_indexData(), (std::vector<std::uint32_t>{0, 2, 1}));
}

TEST(Max3DSParser, PlacesObjectsByLocalAxesAndPivot) {
  nme::app::Headless app(32, 32);
  Bytes axes;
  // Three unit axes followed by the origin (5, 6, 7).
  for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 5.f, 6.f, 7.f}) axes.f32(v);
  std::string moved = object("m", verts({{5, 6, 7}, {6, 6, 7}, {5, 7, 7}}) + faces({{0, 1, 2}}) + chunk(0x4160, axes.s));
  LoadRun run = parse3ds(app, file(moved));
  ASSERT_TRUE(run.complete) << run.error;
  auto mesh = run.all<Mesh>().at(0);
  EXPECT_EQ(positions(*mesh), (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0, 1}));  // T^-1 applied
  // The origin is swapped like the vertices, so y of the transform is the file's z, 7.
  EXPECT_EQ(mesh->get_transform()->get_rawData()[12], 5);
  EXPECT_EQ(mesh->get_transform()->get_rawData()[13], 7);
  // A pivot moves the geometry against it; a singular matrix counts as none.
  Bytes flat;
  for (int i = 0; i < 12; ++i) flat.f32(0);
  // The node carries the name "p", which links its pivot (1, 2, 3) to the object of that name.
  std::string node = chunk(0xB002, chunk(0xB010, Bytes().str("p").u16(0).u16(0).u16(0xFFFF).s) +
                                       chunk(0xB013, Bytes().f32(1).f32(2).f32(3).s));
  LoadRun pivoted =
      parse3ds(app, file(object("p", verts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + faces({{0, 1, 2}}) + chunk(0x4160, flat.s)),
                         node));
  ASSERT_TRUE(pivoted.complete) << pivoted.error;
  // The first vertex (0, 0, 0) minus the pivot is (-1, -2, -3), and swapping y and z gives (-1,
  // -3, -2).
  EXPECT_EQ(positions(*pivoted.all<Mesh>().at(0)), (std::vector<double>{-1, -3, -2, 0, -3, -2, -1, -3, -1}));
}

TEST(Max3DSParser, SplitsVerticesBySmoothingGroups) {
  nme::app::Headless app(32, 32);
  auto square = [](std::uint32_t g1, std::uint32_t g2) {
    return object("sq", verts({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) +
                            faces({{0, 1, 2}, {0, 2, 3}}, chunk(0x4150, Bytes().u32(g1).u32(g2).s)));
  };
  struct Case {
    std::uint32_t g1, g2;
    bool smoothing;
    int vertices;
  };
  // The two triangles share corners 0 and 2. Groups with a common bit keep 4 vertices; groups 1
  // and 2 have none, so both corners are doubled, giving 6. Group 0 joins with nothing, not even
  // another 0. With smoothing off the groups are ignored.
  const Case cases[] = {{1, 1, true, 4}, {1, 2, true, 6}, {0, 0, true, 6}, {1, 2, false, 4}};
  for (const Case& c : cases) {
    LoadRun run = parse3ds(app, file(square(c.g1, c.g2)), c.smoothing);
    ASSERT_TRUE(run.complete) << run.error;
    EXPECT_EQ(run.all<Mesh>().at(0)->get_geometry()->get_subGeometries()[0]->get_numVertices(), c.vertices)
        << c.g1 << "/" << c.g2 << " smoothing " << c.smoothing;
  }
}

TEST(Max3DSParser, RefusesDamagedFiles) {
  nme::app::Headless app(32, 32);
  std::string good = object("t", verts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + faces({{0, 1, 2}}));
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // The first three cases falsify a length, the others have true lengths around bad content. An
  // empty chunk with -4 stores 6 - 4 = 2, less than its own header.
  const Case cases[] = {
      {"chunk shorter than its header", chunk(0x4D4D, chunk(0x3D3D, "", -4)), "has length 2"},
      {"chunk past its parent", chunk(0x4D4D, chunk(0x3D3D, good, 1000)), "outside its block"},
      {"chunk past the data", chunk(0x4D4D, good, 50), "outside its block"},
      {"count beyond its chunk", file(object("t", chunk(0x4110, Bytes().u16(60000).s))), "vertex list"},
      {"face on a missing vertex", file(object("t", verts({{0, 0, 0}}) + faces({{0, 1, 2}}))), "has a face on vertex"},
      {"mesh data outside an object", file(verts({{0, 0, 0}})), "outside an object"},
      {"unterminated name", chunk(0x4D4D, chunk(0x4000, "abc")), "string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadRun run = parse3ds(app, c.bytes);
    EXPECT_FALSE(run.complete);
    EXPECT_NE(run.error.find(c.message), std::string::npos) << run.error;
  }
}

TEST(Max3DSParser, KeepsEachTextureMapOfAFile) {
  nme::app::Headless app(32, 32);
  // Colour and specular map on the same file: the colour map keeps its texture.
  auto map = [](unsigned id) { return chunk(id, chunk(0xA300, Bytes().str("skin.png").s)); };
  std::string material = chunk(0xAFFF, chunk(0xA000, Bytes().str("m").s) + map(0xA200) + map(0xA204));
  auto context = std::make_shared<q3d::loaders::misc::AssetLoaderContext>();
  // Supplies the image from memory under the name used in both maps.
  context->mapUrlToData("skin.png", rt::Dynamic::fromObject(qntest::bytesOf(qntest::pngOf(4, 4))));
  LoadRun run(app, qntest::bytesOf(file(material)), std::make_shared<Max3DSParser>(), context);
  ASSERT_TRUE(run.complete) << run.error;
  auto mat = run.all<q3d::materials::TextureMaterial>().at(0);
  auto textures = run.all<q3d::textures::BitmapTexture>();
  ASSERT_EQ(textures.size(), 2u);  // one per map
  // Either texture is accepted, since the order of the two assets is not part of the rule.
  EXPECT_TRUE(mat->get_texture() == textures[0] || mat->get_texture() == textures[1]);
}

TEST(Max3DSParser, ReadsKeptRealFile) {
  nme::app::Headless app(32, 32);
  auto context = std::make_shared<q3d::loaders::misc::AssetLoaderContext>();
  context->set_includeDependencies(false);
  LoadRun run(app, qntest::fixture("cube_with_diffuse_texture.3DS"), std::make_shared<Max3DSParser>(), context);
  ASSERT_TRUE(run.complete) << run.error;
  auto meshes = run.all<Mesh>();
  ASSERT_EQ(meshes.size(), 1u);
  // Six sides of two triangles each.
  EXPECT_EQ(meshes[0]->get_geometry()->get_subGeometries()[0]->get_numTriangles(), 12);
  EXPECT_TRUE(std::dynamic_pointer_cast<q3d::materials::TextureMaterial>(meshes[0]->get_material()));
}

}  // namespace
