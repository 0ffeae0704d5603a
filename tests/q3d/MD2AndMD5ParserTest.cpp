/*
 * Feeds files to the MD2, MD5 mesh and MD5 animation parsers and checks the assets or the error
 * text that comes out. MD2File writes a small binary from its fields, so a test can spoil one
 * field and leave the rest valid; the MD5 tests do much the same by replacing a piece of one good
 * text. LoadRun carries the bytes through a headless app, and tests of good files assert complete
 * before they take assets with at(0). Two kept real files are read as well, to compare counts.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>

#include "LoaderTestSupport.h"
#include "q3d/animators/SkeletonAnimationSet.h"
#include "q3d/animators/VertexAnimationSet.h"
#include "q3d/animators/data/Skeleton.h"
#include "q3d/animators/data/SkeletonPose.h"
#include "q3d/animators/nodes/SkeletonClipNode.h"
#include "q3d/animators/nodes/VertexClipNode.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SkinnedSubGeometry.h"
#include "q3d/entities/Mesh.h"
#include "q3d/loaders/parsers/MD2Parser.h"
#include "q3d/loaders/parsers/MD5AnimParser.h"
#include "q3d/loaders/parsers/MD5MeshParser.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/materials/utils/DefaultMaterialManager.h"

namespace {

using q3d::entities::Mesh;
using q3d::loaders::parsers::MD2Parser;
using q3d::loaders::parsers::MD5AnimParser;
using q3d::loaders::parsers::MD5MeshParser;
using qntest::LoadRun;

// ---- MD2 files made here: a triangle, one skin, named frames.
struct MD2File {
  std::vector<std::string> skins;
  // Names without their closing digits form the clips: stand and run. stand03 after run1 shows
  // that a clip is found again by name, not begun anew.
  std::vector<std::string> frameNames{"stand01", "stand02", "run1", "stand03"};
  int version = 8, skinW = 256, skinH = 128;
  int trisDelta = 0;  // added to the triangle count in the header
  // Counts the header states in place of the real ones (the data stays).
  std::optional<int> headerVerts, headerFrames;

  // Numbers are copied as they lie in memory, which on a little-endian machine is the byte order
  // MD2 uses.
  std::string bytes() const {
    auto i32 = [](std::string& s, std::int32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    auto i16 = [](std::string& s, std::int16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); };
    auto f32 = [](std::string& s, float v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    const int numVerts = 3, numST = 2, numTris = 1, numFrames = static_cast<int>(frameNames.size());
    // The header is the four letters and sixteen integers, 4 + 64 = 68 bytes. With two skins the
    // blocks follow at 68 + 128 = 196, 196 + 8 = 204 and 204 + 12 = 216; a frame takes 40 + 12 =
    // 52 bytes.
    int offSkins = 68, offST = offSkins + 64 * static_cast<int>(skins.size()), offTris = offST + 4 * numST,
        offFrames = offTris + 12 * numTris, frameSize = 40 + 4 * numVerts, end = offFrames + frameSize * numFrames;
    std::string s = "IDP2";
    for (int v : {version, skinW, skinH, frameSize, static_cast<int>(skins.size()), headerVerts.value_or(numVerts), numST,
                  numTris + trisDelta, 0, headerFrames.value_or(numFrames), offSkins, offST, offTris, offFrames, end, end})
      i32(s, v);
    // Names sit in fixed fields, 64 bytes here and 16 for frames. A longer one would make the
    // subtraction wrap round and the string constructor throw.
    for (const auto& skin : skins) s += skin + std::string(64 - skin.size(), '\0');
    i16(s, 128), i16(s, 64), i16(s, 0), i16(s, 0);
    for (int v : {0, 1, 2}) i16(s, static_cast<std::int16_t>(v));
    // Corners 1 and 2 share a texture coordinate but not a vertex, so the pairs (0,0), (1,1) and
    // (2,1) are all different and give three final vertices.
    for (int v : {0, 1, 1}) i16(s, static_cast<std::int16_t>(v));
    for (const auto& name : frameNames) {
      // Scale first, then offset: a stored byte stands for byte * scale + offset. The bytes 255,
      // 0, 128 written below thus read 117.5, 5 and 256.
      for (float v : {0.5f, 1.f, 2.f}) f32(s, v);
      for (float v : {-10.f, 5.f, 0.f}) f32(s, v);
      s += name + std::string(16 - name.size(), '\0');
      for (int v = 0; v < numVerts; ++v) s += std::string{char(255), char(0), char(128), char(0)};
    }
    return s;
  }
};

TEST(MD2Parser, BuildsTheMeshAndOneClipPerFrameName) {
  nme::app::Headless app(32, 32);
  auto context = std::make_shared<q3d::loaders::misc::AssetLoaderContext>();
  // Answers the request for the first skin from memory. The key has neither the folder nor .pcx,
  // because the parser asks for skin.jpg; the PNG bytes behind it are accepted.
  context->mapUrlToData("skin.jpg", rt::Dynamic::fromObject(qntest::bytesOf(qntest::pngOf(2, 2))));
  MD2File file;
  file.skins = {"models/tank/skin.pcx", "other.pcx"};
  LoadRun run(app, qntest::bytesOf(file.bytes()), std::make_shared<MD2Parser>(), context);
  ASSERT_TRUE(run.complete) << run.error;
  EXPECT_EQ(run.types(), (std::vector<std::string>{"animationNode", "animationNode", "animationSet", "texture",
                                                   "material", "geometry", "mesh"}));
  auto clips = run.all<q3d::animators::nodes::VertexClipNode>();
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0]->get_name(), "stand");
  EXPECT_EQ(clips[0]->get_frames().size(), 3u);  // stand03 returns to its clip
  EXPECT_EQ(clips[0]->get_durations()[0], 166u);
  auto mesh = run.all<Mesh>().at(0);
  EXPECT_EQ(mesh->get_material()->get_name(), "skin");
  EXPECT_NE(mesh->get_material(), q3d::materials::utils::DefaultMaterialManager::getDefaultMaterial());
  auto sub = std::dynamic_pointer_cast<q3d::core::base::CompactSubGeometry>(mesh->get_geometry()->get_subGeometries()[0]);
  // A final vertex per (vertex, texture coordinate) pair of the corners.
  EXPECT_EQ(sub->get_numVertices(), 3);
  auto data = sub->get_vertexData();
  // The decoded 117.5, 5, 256 with the last two swapped: the height is z in the file and y in the
  // engine.
  EXPECT_EQ((std::array<double, 3>{(*data)[0], (*data)[1], (*data)[2]}), (std::array<double, 3>{117.5, 256, 5}));
  EXPECT_DOUBLE_EQ((*data)[9], 0.5);  // (128, 64) on 256 x 128
  EXPECT_DOUBLE_EQ((*data)[10], 0.5);
}

TEST(MD2Parser, NamesSkinsWithoutTheirFolders) {
  nme::app::Headless app(32, 32);
  struct Case {
    const char* skin;
    bool ignorePath;
    const char* name;
  };
  // The .pcx ending is cut off, the .PNG one stays. Blanks and hyphens fall out of the last name:
  // "my skin-1" becomes "myskin1".
  const Case cases[] = {{"models/tank/skin.pcx", true, "skin"},
                        {"models/tank/skin.pcx", false, "models/tank/skin"},
                        {"players/Skin.PNG", true, "Skin.PNG"},  // the folder goes for .png names as well
                        {"../../etc/my skin-1.pcx", true, "myskin1"}};
  for (const Case& c : cases) {
    MD2File file;
    file.skins = {c.skin};
    auto context = std::make_shared<q3d::loaders::misc::AssetLoaderContext>();
    context->set_includeDependencies(false);
    LoadRun run(app, qntest::bytesOf(file.bytes()), std::make_shared<MD2Parser>(std::nullopt, c.ignorePath), context);
    ASSERT_TRUE(run.complete) << run.error;
    EXPECT_EQ(run.all<Mesh>().at(0)->get_material()->get_name(), c.name) << c.skin;
  }
}

TEST(MD2Parser, RefusesHeadersTheFileCannotHold) {
  nme::app::Headless app(32, 32);
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  MD2File v7;
  v7.version = 7;
  MD2File noSkinWidth;
  noSkinWidth.skinW = 0;
  MD2File manyTris;
  manyTris.trisDelta = 100000;
  MD2File noFrames;
  noFrames.frameNames.clear();
  std::string truncated = MD2File().bytes();
  truncated.resize(truncated.size() - 10);
  // Frames times frame size passes 2^63: the product must not wrap into a
  // size the file seems to hold.
  MD2File hugeFrames;
  // A frame would take 40 + 4 * 1768841517 = 7075366108 bytes; times 1814391667 frames that is
  // about 1.28e19, above 2^63, about 9.22e18.
  hugeFrames.headerVerts = 1768841517;
  hugeFrames.headerFrames = 1814391667;
  const Case cases[] = {
      {"version", v7.bytes(), "version 7"},
      {"skin size", noSkinWidth.bytes(), "skin size"},
      {"triangle count", manyTris.bytes(), "triangles"},
      {"no frames", noFrames.bytes(), "no vertices, triangles or frames"},
      {"truncated", truncated, "frames"},
      {"frames past 64 bits", hugeFrames.bytes(), "frames (1814391667 at"},
      {"short", "IDP2\x08", "shorter than its header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadRun run(app, qntest::bytesOf(c.bytes), std::make_shared<MD2Parser>());
    EXPECT_FALSE(run.complete);
    // A load that ran out of frames without settling would leave the error empty, and this search
    // would fail.
    EXPECT_NE(run.error.find(c.message), std::string::npos) << run.error;
  }
}

TEST(MD2Parser, ReadsKeptRealFile) {
  nme::app::Headless app(32, 32);
  auto context = std::make_shared<q3d::loaders::misc::AssetLoaderContext>();
  context->set_includeDependencies(false);
  LoadRun run(app, qntest::fixture("faerie.md2"), std::make_shared<MD2Parser>(), context);
  ASSERT_TRUE(run.complete) << run.error;
  EXPECT_EQ(run.all<Mesh>().at(0)->get_geometry()->get_subGeometries()[0]->get_numTriangles(), 654);
  auto set = run.all<q3d::animators::VertexAnimationSet>().at(0);
  EXPECT_GT(set->get_animations().size(), 5u);
}

// ---- MD5
const char* const MD5_MESH = R"(MD5Version 10
commandline "made here"
numJoints 2
numMeshes 1
joints {
	"root" -1 ( 0 0 0 ) ( 0 0 0 ) // top
	"arm" 0 ( 1 2 3 ) ( 0 0 0 )
}
mesh {
	shader "skin"
	numverts 3
	vert 0 ( 0 0 ) 0 1
	vert 1 ( 1 0 ) 1 2
	vert 2 ( 0 1 ) 3 1
	numtris 1
	tri 0 0 1 2
	numweights 4
	weight 0 0 1 ( 0 0 0 )
	weight 1 0 0.5 ( 1 0 0 )
	weight 2 1 0.5 ( 1 0 0 )
	weight 3 1 1 ( 0 1 0 )
}
)";

// The unnamed result is built directly in the caller's variable, so the pointer its listeners hold
// stays right.
LoadRun parseMd5Mesh(nme::app::Headless& app, const std::string& text) {
  return LoadRun(app, qntest::bytesOf(text), std::make_shared<MD5MeshParser>());
}

TEST(MD5MeshParser, BuildsSkinnedGeometrySkeletonAndSet) {
  nme::app::Headless app(32, 32);
  LoadRun run = parseMd5Mesh(app, MD5_MESH);
  ASSERT_TRUE(run.complete) << run.error;
  EXPECT_EQ(run.types(), (std::vector<std::string>{"geometry", "mesh", "skeleton", "animationSet"}));
  auto skeleton = run.all<q3d::animators::data::Skeleton>().at(0);
  ASSERT_EQ(skeleton->joints.size(), 2u);
  EXPECT_EQ(skeleton->joints[1]->name, "arm");
  EXPECT_EQ(skeleton->joints[1]->parentIndex, 0);
  auto set = run.all<q3d::animators::SkeletonAnimationSet>().at(0);
  // Vertex 1 has the most weights, two, and this sets the number of slots for each vertex.
  EXPECT_EQ(set->get_jointsPerVertex(), 2);
  auto sub = std::dynamic_pointer_cast<q3d::core::base::SkinnedSubGeometry>(
      run.all<Mesh>().at(0)->get_geometry()->get_subGeometries().at(0));
  ASSERT_TRUE(sub);
  // Two slots per vertex, holding three times the joint number: vertex 1 uses joints 0 and 1,
  // stored as 0 and 3. Vertices 0 and 2 have a single weight, and their second slot is filled with
  // index 0 and weight 0.
  EXPECT_EQ(*sub->get_jointIndexData(), (std::vector<std::uint32_t>{0, 0, 0, 3, 3, 0}));
  EXPECT_EQ(*sub->get_jointWeightsData(), (std::vector<double>{1, 0, 0.5, 0.5, 1, 0}));
}

TEST(MD5MeshParser, ReportsTokenErrorsAndBrokenReferences) {
  nme::app::Headless app(32, 32);
  // Replaces the first match. The piece has to occur in the text, or replace throws out_of_range
  // and the test stops.
  auto with = [](const std::string& from, const std::string& to) {
    std::string t = MD5_MESH;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  struct Case {
    std::string text;
    const char* message;
  };
  // A bracket counts only as a token of its own, so "(1" is refused. The shortened text ends right
  // after the line "numweights 4", before the first weight.
  const Case cases[] = {
      {with("MD5Version 10", "MD5Version 11"), "Unknown version number encountered!"},
      {with("MD5Version 10", "MD5Version ten"), "int type expected"},
      {with("numMeshes 1", "numMeshes 1\nbogus"), "Unknown keyword at line "},
      {with("( 1 2 3 )", "(1 2 3 )"), "( expected"},
      {with("\"arm\"", "arm"), "\" expected"},
      {with("weight 3 1 1", "weight 3 5 1"), "names joint 5 of 2"},  // a weight on a missing joint
      {with("vert 2 (", "vert 7 ("), "vertex 7 at line"},           // beyond numverts
      {with("tri 0 0 1 2", "tri 0 0 1 9"), "names vertex 9"},
      {with("numverts 3", "numverts 2000000000"), "more than the file holds"},
      {std::string(MD5_MESH).substr(0, std::string(MD5_MESH).find("numweights 4") + 13), "Unexpected end of file"},
      {"MD5Version 10\n", "no mesh block"},
  };
  for (const Case& c : cases) {
    LoadRun run = parseMd5Mesh(app, c.text);
    EXPECT_FALSE(run.complete);
    EXPECT_NE(run.error.find(c.message), std::string::npos) << c.message << " / " << run.error;
    // An error late in the text must not leave earlier assets announced.
    EXPECT_TRUE(run.assets.empty());
  }
}

TEST(MD5MeshParser, ReadsKeptRealFile) {
  nme::app::Headless app(32, 32);
  LoadRun run(app, qntest::fixture("SimpleCube.md5mesh"), std::make_shared<MD5MeshParser>());
  ASSERT_TRUE(run.complete) << run.error;
  EXPECT_EQ(run.all<Mesh>().at(0)->get_geometry()->get_subGeometries().at(0)->get_numTriangles(), 12);
  EXPECT_EQ(run.all<q3d::animators::data::Skeleton>().at(0)->joints.size(), 3u);
}

// Frame 1 comes before frame 0, so frames have to be placed by number. The flag 1 of arm says that
// x alone is animated, read from component 0 of each frame; its other values come from the base
// frame.
const char* const MD5_ANIM = R"(MD5Version 10
commandline ""
numFrames 2
numJoints 2
frameRate 24
numAnimatedComponents 1
hierarchy {
	"root" -1 0 0
	"arm" 0 1 0 // moves in x
}
bounds {
	( 0 0 0 ) ( 1 1 1 )
	( 0 0 0 ) ( 1 1 1 )
}
baseframe {
	( 1 2 3 ) ( 0 0 0 )
	( 1 2 3 ) ( 0 0 0 )
}
frame 1 {
	7
}
frame 0 {
	5
}
)";

TEST(MD5AnimParser, BuildsOneClipOfPosesInEngineAxes) {
  nme::app::Headless app(32, 32);
  LoadRun run(app, qntest::bytesOf(MD5_ANIM), std::make_shared<MD5AnimParser>());
  ASSERT_TRUE(run.complete) << run.error;
  auto clip = run.all<q3d::animators::nodes::SkeletonClipNode>().at(0);
  ASSERT_EQ(clip->get_frames().size(), 2u);
  // 1000 / 24 = 41.67 milliseconds, cut to 41.
  EXPECT_EQ(clip->get_durations()[0], 41u);
  const auto& root = *clip->get_frames()[0]->jointPoses[0];
  // The root takes the turn into the engine's axes: (x, y, z) becomes (-y, z, x), so 1, 2, 3
  // becomes -2, 3, 1.
  EXPECT_NEAR(root.translation->x, -2, 1e-9);
  EXPECT_NEAR(root.translation->y, 3, 1e-9);
  EXPECT_NEAR(root.translation->z, 1, 1e-9);
  EXPECT_NEAR(root.orientation->x, 0.5, 1e-9);
  EXPECT_NEAR(root.orientation->w, -0.5, 1e-9);
  // A child joint is given relative to its parent, so it is mirrored in x but not turned again.
  const auto& arm0 = *clip->get_frames()[0]->jointPoses[1];
  const auto& arm1 = *clip->get_frames()[1]->jointPoses[1];
  EXPECT_NEAR(arm0.translation->x, -5, 1e-9);  // frame 0 holds 5, mirrored
  EXPECT_NEAR(arm1.translation->x, -7, 1e-9);
  // The file leaves out w; from x = y = z = 0 and length 1 its size is 1, and the sign here is
  // negative.
  EXPECT_NEAR(arm0.orientation->w, -1, 1e-9);
}

TEST(MD5AnimParser, DefaultsTheRateAndRefusesMissingRecords) {
  nme::app::Headless app(32, 32);
  auto with = [](const std::string& from, const std::string& to) {
    std::string t = MD5_ANIM;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  // Without the line the clip gets the same duration as at 24 frames a second.
  LoadRun noRate(app, qntest::bytesOf(with("frameRate 24\n", "")), std::make_shared<MD5AnimParser>());
  ASSERT_TRUE(noRate.complete) << noRate.error;
  EXPECT_EQ(noRate.all<q3d::animators::nodes::SkeletonClipNode>().at(0)->get_durations()[0], 41u);
  struct Case {
    std::string text;
    const char* message;
  };
  // numFrames still says 2 when frame 0 is cut out, so the gap is noticed. The added hand is the
  // third record, number 2 counted from 0, against numJoints 2.
  const Case cases[] = {
      {with("frame 0 {\n\t5\n}", ""), "frame 0 is missing"},
      {with("frameRate 24", "frameRate 0"), "gives no frame duration"},
      {with("numFrames 2", "numFrames 900000000"), "more than the file holds"},
      {with("\t\"arm\" 0 1 0 // moves in x\n", "\t\"arm\" 0 1 0\n\t\"hand\" 1 0 0\n"), "hierarchy record 2"},
      {with("numJoints 2\n", "") , "hierarchy before numJoints"},
      // No components to read, and something other than "}" in the block:
      // it can never be consumed.
      {"MD5Version 10\nnumFrames 1\nframe 0 {\nx\n}\n", "} expected"},
      {"MD5Version 10\nnumFrames 1\nframe 0 {\n", "end of file"},
  };
  for (const Case& c : cases) {
    LoadRun run(app, qntest::bytesOf(c.text), std::make_shared<MD5AnimParser>());
    EXPECT_FALSE(run.complete);
    EXPECT_NE(run.error.find(c.message), std::string::npos) << c.message << " / " << run.error;
  }
}

}  // namespace
