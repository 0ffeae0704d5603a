/*
 * Checks the Lib.Q3D table that Lua scripts use to reach the 3D engine, from two sides. The first
 * tests build the declaration tree in C++, walk it and compare every class, constructor arity and
 * function with a fixed list. The others go through a Lua session: tables of expressions, written
 * with Q for Lib.Q3D, pin the defaults, conversions and error texts, and whole scripts load a
 * model, play its clip and use a second thread. Scripts report through print, so those tests read
 * the console and clear it where older output could satisfy a check.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "hlua/DefaultLuaVars.h"
#include "hlua/ExpressionCases.h"
#include "hlua/declare/LuaQ3D.h"
#include "nme/display/BitmapData.h"
#include "nme/utils/ByteArray.h"
#include "q3d/Q3D.h"
#include "q3d/animators/VertexAnimationSet.h"
#include "q3d/materials/methods/EnvMapMethod.h"
#include "q3d/textfield/BitmapFont.h"
#include "q3d/controllers/FirstPersonController.h"
#include "q3d/controllers/HoverController.h"
#include "q3d/events/Object3DEvent.h"
#include "q3d/library/assets/Asset3DType.h"
#include "q3d/loaders/parsers/ParserDataFormat.h"
#include "q3d/primitives/CubeGeometry.h"
#include "rt/ClassInfo.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"

namespace {

using qntest::Cases;

// Every node of a tree with its dotted path, parents before children.
void walk(const rt::Dynamic& node, const std::string& path,
          const std::function<void(const std::string&, const rt::Dynamic&)>& visit) {
  // The root is visited too, with an empty path. It has no `_` entry, so describe gives an empty
  // line for it and the tree test drops it.
  visit(path, node);
  // Anything that is not a record is a leaf. The empty path of the root adds no dot, so its
  // children are plain "Cameras" and theirs "Cameras.Camera3D".
  if (const rt::Record* r = node.asRecord())
    for (const auto& [key, child] : r->entries()) walk(child, path.empty() ? key : path + "." + key, visit);
}

// Without a dot rfind gives npos, and adding 1 wraps it to 0, so the whole text comes back. For
// "Cameras.Camera3D" the dot is at 7 and the text from 8 on is "Camera3D".
std::string lastName(const std::string& dotted) { return dotted.substr(dotted.rfind('.') + 1); }

// A node as one line: its path and what it is. Records show the kinds of
// their `_` and `new`; classes and enumerations their full names.
std::string describe(const std::string& path, const rt::Dynamic& node) {
  // A class answers with its name; any other value, such as an enumeration, has no class to ask
  // and falls back on its own text.
  auto typeName = [](const rt::Dynamic& v) -> std::string {
    if (const rt::ClassInfo* c = v.asClass()) return c->name();
    return v.toString();
  };
  if (const rt::Record* r = node.asRecord()) {
    // Either entry may be absent: constant tables lack `_`, and classes that scripts cannot
    // construct lack `new`.
    rt::Dynamic cls = r->get("_"), ctor = r->get("new");
    if (cls.isNull()) return "";  // a package or constant table: its children show it
    std::string line = path + " _=" + typeName(cls);
    // The suffix appears only with a constructor, so Library.Asset3DLibrary ends after its class
    // name while Cameras.Camera3D ends in new/1. A changed parameter count therefore changes the
    // line.
    if (ctor.isFunction()) line += " new/" + std::to_string(ctor.asFunction()->arity());
    return line;
  }
  if (node.isFunction()) return path + " fn/" + std::to_string(node.asFunction()->arity());
  // The space followed by a quotation mark is what the tree test searches for to drop text
  // constants, so the two must stay in step.
  if (node.isString()) return path + " \"" + node.asString() + "\"";
  // What remains stands in the tree directly, without a record around it, as Text.HAlign does with
  // its enumeration.
  return path + " bare=" + typeName(node);
}

// Compares the tree with a list written out by hand, then checks separately that each class sits
// under its own name, which catches a wrong pairing that was copied into the list as well.
TEST(LuaQ3DTree, EveryEntryHoldsTheClassOfItsNameAndAConstructorOfItsArity) {
  std::vector<std::string> lines;
  walk(hlua::declare::LuaQ3D::getDeclaration(rt::Dynamic()), "", [&](const std::string& path, const rt::Dynamic& v) {
    std::string key = lastName(path);
    // The line of the parent record already reports both entries, so listing them again would only
    // double it.
    if (key == "_" || key == "new") return;
    std::string line = describe(path, v);
    // Packages and constant tables give an empty line, and text constants are covered by the Lua
    // cases further down. Functions stay in, such as the two precision accessors.
    if (!line.empty() && line.find(" \"") == std::string::npos) lines.push_back(line);
  });
  // The order counts, because two vectors are compared element by element: a class added to the
  // declaration needs its line at the place where the walk meets it. A record that has both a
  // class and functions, such as Utils.Cast, comes first and its functions follow.
  std::vector<std::string> expected = {
      "Bounds.BoundingSphere _=q3d.bounds.BoundingSphere new/0",
      "Tools.Helpers.ParticleGeometryHelper _=q3d.tools.helpers.ParticleGeometryHelper",
      "Tools.Helpers.SpriteSheetHelper _=q3d.tools.helpers.SpriteSheetHelper new/0",
      "Tools.Helpers.Data.ParticleGeometryTransform _=q3d.tools.helpers.data.ParticleGeometryTransform new/0",
      "Cameras.Camera3D _=q3d.cameras.Camera3D new/1",
      "Cameras.Lenses.PerspectiveLens _=q3d.cameras.lenses.PerspectiveLens new/1",
      "Containers.Scene3D _=q3d.containers.Scene3D new/0",
      "Containers.ObjectContainer3D _=q3d.containers.ObjectContainer3D new/0",
      "Containers.View3D _=hlua.LuaView3D new/0",
      "Events.Asset3DEvent _=q3d.events.Asset3DEvent new/3",
      "Events.MouseEvent3D _=q3d.events.MouseEvent3D new/1",
      "Events.AnimationStateEvent _=q3d.events.AnimationStateEvent new/4",
      "Events.Object3DEvent _=q3d.events.Object3DEvent new/2",
      "Events.LoaderEvent _=q3d.events.LoaderEvent new/4",
      "Events.AnimatorEvent _=q3d.events.AnimatorEvent new/2",
      "Loaders.Loader3D _=q3d.loaders.Loader3D new/2",
      "Loaders.Parsers.Max3DSParser _=q3d.loaders.parsers.Max3DSParser new/1",
      "Loaders.Parsers.MD5AnimParser _=q3d.loaders.parsers.MD5AnimParser new/2",
      "Loaders.Parsers.MD2Parser _=q3d.loaders.parsers.MD2Parser new/2",
      "Loaders.Parsers.MD5MeshParser _=q3d.loaders.parsers.MD5MeshParser new/2",
      "Loaders.Parsers.OBJParser _=q3d.loaders.parsers.OBJParser new/1",
      "Loaders.Misc.AssetLoaderContext _=q3d.loaders.misc.AssetLoaderContext new/2",
      "Loaders.Misc.ResourceDependency _=q3d.loaders.misc.ResourceDependency new/6",
      "Animators.UVAnimationSet _=q3d.animators.UVAnimationSet new/0",
      "Animators.ParticleAnimator _=q3d.animators.ParticleAnimator new/1",
      "Animators.VertexAnimator _=q3d.animators.VertexAnimator new/1",
      "Animators.SkeletonAnimationSet _=q3d.animators.SkeletonAnimationSet new/1",
      "Animators.SkeletonAnimator _=q3d.animators.SkeletonAnimator new/3",
      "Animators.ParticleAnimationSet _=q3d.animators.ParticleAnimationSet new/3",
      "Animators.VertexAnimationSet _=q3d.animators.VertexAnimationSet new/2",
      "Animators.SpriteSheetAnimator _=q3d.animators.SpriteSheetAnimator new/1",
      "Animators.UVAnimator _=q3d.animators.UVAnimator new/1",
      "Animators.SpriteSheetAnimationSet _=q3d.animators.SpriteSheetAnimationSet new/0",
      "Animators.Data.Skeleton _=q3d.animators.data.Skeleton new/0",
      "Animators.Data.SpriteSheetAnimationFrame _=q3d.animators.data.SpriteSheetAnimationFrame new/5",
      "Animators.Data.UVAnimationFrame _=q3d.animators.data.UVAnimationFrame new/5",
      "Animators.Data.SkeletonJoint _=q3d.animators.data.SkeletonJoint new/0",
      "Animators.Data.ParticlePropertiesMode bare=q3d.animators.data.ParticlePropertiesMode",
      "Animators.Nodes.ParticlePositionNode _=q3d.animators.nodes.ParticlePositionNode new/2",
      "Animators.Nodes.ParticleBezierCurveNode _=q3d.animators.nodes.ParticleBezierCurveNode new/3",
      "Animators.Nodes.ParticleFollowNode _=q3d.animators.nodes.ParticleFollowNode new/3",
      "Animators.Nodes.SpriteSheetClipNode _=q3d.animators.nodes.SpriteSheetClipNode new/0",
      "Animators.Nodes.UVClipNode _=q3d.animators.nodes.UVClipNode new/0",
      "Animators.Nodes.ParticleColorNode _=q3d.animators.nodes.ParticleColorNode new/9",
      "Animators.Nodes.ParticleScaleNode _=q3d.animators.nodes.ParticleScaleNode new/7",
      "Animators.Nodes.ParticleVelocityNode _=q3d.animators.nodes.ParticleVelocityNode new/2",
      "Animators.Nodes.ParticleBillboardNode _=q3d.animators.nodes.ParticleBillboardNode new/1",
      "Config.OpenGL_ES.get_FRAGMENT_PRECISION_HIGH fn/0",
      "Config.OpenGL_ES.set_FRAGMENT_PRECISION_HIGH fn/1",
      "Controllers.HoverController _=q3d.controllers.HoverController new/12",
      "Controllers.FirstPersonController _=q3d.controllers.FirstPersonController new/7",
      "Controllers.LookAtController _=q3d.controllers.LookAtController new/2",
      "Library.Asset3DLibrary _=q3d.library.Asset3DLibrary",
      "Lights.DirectionalLight _=q3d.lights.DirectionalLight new/3",
      "Lights.ShadowMaps.NearDirectionalShadowMapper _=q3d.lights.shadowmaps.NearDirectionalShadowMapper new/1",
      "Lights.LightProbe _=q3d.lights.LightProbe new/2",
      "Lights.PointLight _=q3d.lights.PointLight new/0",
      "Core.Managers.Mouse3DManager _=q3d.core.managers.Mouse3DManager new/0",
      "Core.Managers.Touch3DManager _=q3d.core.managers.Touch3DManager new/0",
      "Core.Base.Object3D _=q3d.core.base.Object3D new/0",
      "Core.Math.PlaneClassification bare=q3d.core.math.PlaneClassification",
      "Core.Math.Plane3D _=q3d.core.math.Plane3D new/4",
      "Core.Pick.RaycastPicker _=q3d.core.pick.RaycastPicker new/1",
      "Core.Pick.ShaderPicker _=q3d.core.pick.ShaderPicker new/0",
      "Core.Pick.PickingCollider _=q3d.core.pick.PickingCollider new/1",
      "Core.Pick.PickingColliderType bare=q3d.core.pick.PickingColliderType",
      "Core.Pick.PickingCollisionVO _=q3d.core.pick.PickingCollisionVO new/1",
      "Core.Pick.PickingType bare=q3d.core.pick.PickingType",
      "Core.Sort.RenderableMergeSort _=q3d.core.sort.RenderableMergeSort new/0",
      "Core.Render.BackgroundImageRenderer _=q3d.core.render.BackgroundImageRenderer new/1",
      "Core.Traverse.EntityCollector _=q3d.core.traverse.EntityCollector new/0",
      "Core.Data.RenderableListItem _=q3d.core.data.RenderableListItem new/0",
      "Core.Data.EntityListItem _=q3d.core.data.EntityListItem new/0",
      "Text.VAlign bare=q3d.textfield.VAlign",
      "Text.BitmapFont _=q3d.textfield.BitmapFont new/2",
      "Text.TextField _=q3d.textfield.TextField new/8",
      "Text.HAlign bare=q3d.textfield.HAlign",
      "Primitives.CubeGeometry _=q3d.primitives.CubeGeometry new/7",
      "Primitives.SphereGeometry _=q3d.primitives.SphereGeometry new/4",
      "Primitives.LineSegment _=q3d.primitives.LineSegment new/5",
      "Primitives.PlaneGeometry _=q3d.primitives.PlaneGeometry new/6",
      "Primitives.WireframeSphere _=q3d.primitives.WireframeSphere new/5",
      "Primitives.TorusGeometry _=q3d.primitives.TorusGeometry new/5",
      "Primitives.SkyBox _=q3d.primitives.SkyBox new/1",
      "Primitives.Data.Segment _=q3d.primitives.data.Segment new/6",
      "Primitives.CylinderGeometry _=q3d.primitives.CylinderGeometry new/9",
      "Stereo.Methods.AnaglyphStereoRenderMethod _=q3d.stereo.methods.AnaglyphStereoRenderMethod new/0",
      "Stereo.Methods.SBSStereoRenderMethod _=q3d.stereo.methods.SBSStereoRenderMethod new/0",
      "Stereo.Methods.InterleavedStereoRenderMethod _=q3d.stereo.methods.InterleavedStereoRenderMethod new/0",
      "Stereo.StereoCamera3D _=q3d.stereo.StereoCamera3D new/1",
      "Stereo.StereoView3D _=hlua.LuaStereoView3D new/4",
      "Utils.Cast _=q3d.utils.Cast",
      "Utils.Cast.bitmapData fn/1",
      "Utils.Cast.bitmapTexture fn/1",
      "Textures.BitmapTexture _=q3d.textures.BitmapTexture new/2",
      "Textures.Anisotropy bare=q3d.textures.Anisotropy",
      "Textures.BitmapCubeTexture _=q3d.textures.BitmapCubeTexture new/6",
      "Textures.PlanarReflectionTexture _=q3d.textures.PlanarReflectionTexture new/0",
      "Materials.LightPickers.StaticLightPicker _=q3d.materials.lightpickers.StaticLightPicker new/1",
      "Materials.TextureMaterial _=q3d.materials.TextureMaterial new/5",
      "Materials.ColorMaterial _=q3d.materials.ColorMaterial new/2",
      "Materials.TextureMultiPassMaterial _=q3d.materials.TextureMultiPassMaterial new/5",
      "Materials.Methods.TerrainDiffuseMethod _=q3d.materials.methods.TerrainDiffuseMethod new/3",
      "Materials.Methods.HardShadowMapMethod _=q3d.materials.methods.HardShadowMapMethod new/1",
      "Materials.Methods.FresnelSpecularMethod _=q3d.materials.methods.FresnelSpecularMethod new/2",
      "Materials.Methods.SimpleWaterNormalMethod _=q3d.materials.methods.SimpleWaterNormalMethod new/2",
      "Materials.Methods.EnvMapMethod _=q3d.materials.methods.EnvMapMethod new/2",
      "Materials.Methods.SoftShadowMapMethod _=q3d.materials.methods.SoftShadowMapMethod new/3",
      "Materials.Methods.FilteredShadowMapMethod _=q3d.materials.methods.FilteredShadowMapMethod new/1",
      "Materials.Methods.NearShadowMapMethod _=q3d.materials.methods.NearShadowMapMethod new/2",
      "Materials.Methods.FogMethod _=q3d.materials.methods.FogMethod new/3",
      "Materials.Methods.PlanarReflectionMethod _=q3d.materials.methods.PlanarReflectionMethod new/2",
      "Materials.SpriteSheetMaterial _=q3d.materials.SpriteSheetMaterial new/6",
      "Extrusions.Elevation _=q3d.extrusions.Elevation new/10",
      "Debug.Q3DFPS _=q3d.debug.Q3DFPS new/5",
      "Entities.Sprite3D _=q3d.entities.Sprite3D new/3",
      "Entities.Mesh _=q3d.entities.Mesh new/2",
      "Entities.SegmentSet _=q3d.entities.SegmentSet new/0",
  };
  // An expectation rather than an assertion, so a difference in the list does not keep the names
  // below from being checked.
  EXPECT_EQ(lines, expected);
  // Runs over the lines found, not the expected ones, so an entry missing from the list still has
  // its class name compared.
  for (const std::string& line : lines) {
    // The path ends at the first space: "Cameras.Camera3D _=q3d.cameras.Camera3D new/1" gives
    // "Cameras.Camera3D".
    std::string path = line.substr(0, line.find(' '));
    // The 3 skips the space, the underscore and the equals sign, leaving "q3d.cameras.Camera3D
    // new/1" in the same example.
    std::string cls = line.find(" _=") != std::string::npos ? line.substr(line.find(" _=") + 3) : "";
    // Lines marked fn or bare carry no class of this form, so there is no name to compare.
    if (cls.empty()) continue;
    // Cuts off the arity. Where no constructor follows, find gives npos and the text is kept
    // whole.
    cls = cls.substr(0, cls.find(' '));
    std::string key = lastName(path);
    // The two views are the exceptions: scripts get the hlua classes LuaView3D and LuaStereoView3D
    // in their place, so the last part of the class name differs from the key.
    if (key == "View3D" || key == "StereoView3D") EXPECT_EQ(cls, "hlua.Lua" + key) << path;
    else EXPECT_EQ(lastName(cls), key) << path;
  }
}

// Guards against a tree shared between callers, where one script's change to a package would show
// up in another's.
TEST(LuaQ3DTree, EachCallBuildsItsOwnTree) {
  rt::Dynamic a = hlua::declare::LuaQ3D::getDeclaration(rt::Dynamic());
  rt::Dynamic b = hlua::declare::LuaQ3D::getDeclaration(rt::Dynamic());
  // Only the first tree is changed. The lookup in the second one below has to come back null,
  // which it could not do if both held the same Cameras record.
  rt::Reflect::setField(a.get("Cameras"), "Extra", 1);
  EXPECT_FALSE(a.get("Cameras").same(b.get("Cameras")));
  EXPECT_TRUE(b.get("Cameras").get("Extra").isNull());
  // Separate outer records could still share what lies deeper, so the constructor function two
  // levels down is compared as well.
  EXPECT_FALSE(a.get("Cameras").get("Camera3D").get("new").same(b.get("Cameras").get("Camera3D").get("new")));
}

// Supplies the session, the console and the project table used below; the tree tests above need
// none of them and are plain tests.
class LuaQ3D : public qntest::ExpressionTest {};

// C++ values as Lua shows them joined by spaces: numbers as %.14g, with
// Lua's texts for infinities, and booleans as words.
struct LuaText {
  std::string text;
  // The constructors are implicit so that a braced list can mix kinds. This one has to exist for
  // texts such as "nil": without it a string literal would convert to bool and print as "true".
  LuaText(const char* t) : text(t) {}
  // Needed apart from the int version, since a bool would otherwise be promoted to int and come
  // out as 1 or 0 where Lua prints a word.
  LuaText(bool b) : text(b ? "true" : "false") {}
  // Whole numbers print without a decimal point, the same as a double such as 60.0 does below.
  LuaText(int i) : text(std::to_string(i)) {}
  LuaText(double d) {
    // Handled before formatting because the C library may spell an infinity as "inf" or
    // "infinity". The controller limits are passed through here in both signs.
    if (std::isinf(d)) {
      text = d < 0 ? "-inf" : "inf";
      return;
    }
    // Fourteen digits with a sign, a point and an exponent such as e-308 take 21 characters, so 32
    // leaves room for the terminator.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14g", d);
    text = buf;
  }
};

// Mirrors table.concat with a space or a chain of .. ' ' .. on the Lua side: "nil", 0.5 and true
// give "nil 0.5 true". The order of the values must follow the order in the Lua expression.
std::string luaTexts(std::initializer_list<LuaText> values) {
  std::string out;
  for (const LuaText& v : values) out += (out.empty() ? "" : " ") + v.text;
  return out;
}

// The constant tables hold the engine's own texts, read off its classes.
TEST_F(LuaQ3D, ConstantTablesHoldTheEnginesTexts) {
  using q3d::events::Object3DEvent;
  using q3d::library::assets::Asset3DType;
  using q3d::loaders::parsers::ParserDataFormat;
  // A class record offers its constants both directly and through `_`, so both ways are read.
  // ParserDataFormat and Asset3DType have no `_`, which is why the tree list does not show them.
  // Enumeration values whose text is not fixed here are only compared with nil or with each other.
  expectAll({
      {"Q.Events.Object3DEvent.VISIBLITY_UPDATED", Object3DEvent::VISIBLITY_UPDATED},
      {"Q.Events.Object3DEvent.SCENETRANSFORM_CHANGED", Object3DEvent::SCENETRANSFORM_CHANGED},
      {"Q.Events.Object3DEvent._.POSITION_CHANGED", Object3DEvent::POSITION_CHANGED},
      {"Q.Loaders.Parsers.ParserDataFormat.PLAIN_TEXT .. Q.Loaders.Parsers.ParserDataFormat.BINARY",
       std::string(ParserDataFormat::PLAIN_TEXT) + ParserDataFormat::BINARY},
      {"Q.Loaders.Parsers.ParserDataFormat._", "nil"},
      {"Q.Library.Assets.Asset3DType._", "nil"},
      {"Q.Library.Assets.Asset3DType.ANIMATION_NODE .. Q.Library.Assets.Asset3DType.SKELETON_POSE",
       std::string(Asset3DType::ANIMATION_NODE) + Asset3DType::SKELETON_POSE},
      {"Q.Library.Asset3DLibrary.new", "nil"},
      {"Q.Tools.Helpers.ParticleGeometryHelper.new", "nil"},
      {"Q.Tools.Helpers.ParticleGeometryHelper._.MAX_VERTEX", "65535"},
      {"Q.Animators.Data.ParticlePropertiesMode.LOCAL_DYNAMIC", "2"},
      {"Q.Core.Math.PlaneClassification.INTERSECT ~= Q.Core.Math.PlaneClassification.FRONT", "true"},
      {"Q.Text.HAlign.CENTER .. Q.Text.VAlign.BOTTOM", "centerbottom"},
      {"Q.Text.HAlign.isValid('right')", "true"},
      {"Q.Core.Pick.PickingColliderType.BEST_HIT ~= nil", "true"},
      {"Q.Textures.Anisotropy.ANISOTROPIC16X ~= nil", "true"},
  });
}

// The packages of cameras, containers, events and loaders: defaults for
// missing and nil arguments, conversions of values of the wrong kind.
TEST_F(LuaQ3D, CamerasEventsAndLoadersTakeTheirDefaults) {
  // An object of the wrong kind counts as missing, so a camera given 'a lens' still gets the 60
  // degree lens. Text is read up to the point where it stops being a number: '45deg' gives 45. A
  // flag given as 0 is false, although Lua itself treats 0 as true. Surplus arguments are ignored.
  // An Asset3DEvent without a previous name takes the name of its asset, and with neither it has
  // nil.
  expectAll({
      {"Q.Cameras.Lenses.PerspectiveLens.new(nil).fieldOfView", "60"},
      {"Q.Cameras.Lenses.PerspectiveLens.new(90, 'extra').fieldOfView", "90"},
      {"Q.Cameras.Lenses.PerspectiveLens.new('45deg').fieldOfView", "45"},
      {"Q.Cameras.Camera3D.new().z .. ' ' .. Q.Cameras.Camera3D.new().lens.fieldOfView", "-1000 60"},
      {"Q.Cameras.Camera3D.new('a lens').lens.fieldOfView", "60"},
      {"Q.Cameras.Camera3D.new(Q.Cameras.Lenses.PerspectiveLens.new(30)).lens.fieldOfView", "30"},
      {"Q.Containers.Scene3D.new().numChildren", "0"},
      {"Q.Containers.ObjectContainer3D.new().parent", "nil"},
      {"Q.Events.MouseEvent3D.new('click').bubbles and Q.Events.MouseEvent3D.new('click').cancelable", "true"},
      {"Q.Events.Object3DEvent.new('x').bubbles or Q.Events.Object3DEvent.new('x').cancelable", "false"},
      {"Q.Events.Object3DEvent.new(7, 'not an object').type .. tostring(Q.Events.Object3DEvent.new(7).object)",
       "7nil"},
      {"(function() local m = Q.Entities.Mesh.new() m.name = 'cube' return Q.Events.Asset3DEvent.new('x', m).assetPrevName end)()",
       "cube"},
      {"Q.Events.Asset3DEvent.new('x').assetPrevName", "nil"},
      {"Q.Events.Asset3DEvent.new('x', nil, 'old').assetPrevName", "old"},
      {"Q.Events.LoaderEvent.new('x', 'a.obj').url", "a.obj"},
      {"Q.Events.AnimatorEvent.new('start', 'no animator').animator", "nil"},
      {"Q.Loaders.Parsers.MD2Parser.new()._textureType .. ' ' .. tostring(Q.Loaders.Parsers.MD2Parser.new()._ignoreTexturePath)",
       "jpg true"},
      {"Q.Loaders.Parsers.MD2Parser.new('png', false)._textureType .. ' ' .. tostring(Q.Loaders.Parsers.MD2Parser.new('png', false)._ignoreTexturePath)",
       "png false"},
      {"Q.Loaders.Parsers.OBJParser.new().scale .. ' ' .. Q.Loaders.Parsers.OBJParser.new(2.5).scale", "1 2.5"},
      {"Q.Loaders.Loader3D.new()._useAssetLib", "true"},
      {"Q.Loaders.Loader3D.new(0)._useAssetLib", "false"},
      {"Q.Loaders.Misc.AssetLoaderContext.new().includeDependencies", "true"},
      {"'[' .. Q.Loaders.Misc.AssetLoaderContext.new().dependencyBaseUrl .. ']'", "[]"},
      {"Q.Loaders.Misc.ResourceDependency.new('dep').request.url", ""},
      {"Q.Loaders.Misc.ResourceDependency.new('dep').data", "nil"},
      {"Q.Loaders.Misc.ResourceDependency.new('dep').parentParser", "nil"},
      {"Q.Loaders.Misc.ResourceDependency.new('dep').retrieveAsRawData", "false"},
      {"Q.Loaders.Misc.ResourceDependency.new('dep').suppresAsset3DEvents", "false"},
  });
}

// Covers animation sets, animators, frames and particle nodes, including objects that cannot be
// built without a valid set or skeleton.
TEST_F(LuaQ3D, AnimatorsAndParticleNodesTakeTheirDefaults) {
  // Several rows join results without a separator: "63" is a data length of 6 by default and 3
  // after false, and "0211false" is mode 0, length 2, scales 1 and 1, and no cycle. A set of the
  // wrong class fails exactly as a missing one does, with a null reference. The map index is cut
  // to an integer, so 2.7 gives 2. An expression of the form x ~= nil and y shows y once x exists.
  expectAll({
      {"Q.Animators.VertexAnimationSet.new().numPoses .. Q.Animators.VertexAnimationSet.new().blendMode",
       std::to_string(q3d::animators::VertexAnimationSet::DEFAULT_NUM_POSES) + "absolute"},
      {"(function() local t = Q.Animators.ParticleAnimationSet.new().particleNodes[1]"
       " return tostring(t._usesDuration) .. tostring(t._usesLooping) .. tostring(t._usesDelay) end)()",
       "falsefalsefalse"},
      {"Q.Animators.ParticleAnimationSet.new(1, nil, true).particleNodes[1]._usesDelay", "true"},
      {"Q.Animators.ParticleAnimator.new()", "error: Null Object Reference"},
      {"Q.Animators.VertexAnimator.new(Q.Animators.UVAnimationSet.new())", "error: Null Object Reference"},
      {"Q.Animators.SkeletonAnimator.new(Q.Animators.SkeletonAnimationSet.new(), 'not a skeleton')",
       "error: Null Object Reference"},
      {"Q.Animators.SkeletonAnimator.new(Q.Animators.SkeletonAnimationSet.new(), Q.Animators.Data.Skeleton.new()) ~= nil",
       "true"},
      {"Q.Animators.UVAnimator.new() ~= nil and Q.Animators.SpriteSheetAnimator.new().fps", "10"},
      {"#Q.Animators.Data.Skeleton.new().joints", "0"},
      {"Q.Animators.Data.SkeletonJoint.new().parentIndex", "-1"},
      {"(function() local f = Q.Animators.Data.SpriteSheetAnimationFrame.new()"
       " return f.offsetU .. f.offsetV .. f.scaleU .. f.scaleV .. f.mapID end)()",
       "00110"},
      {"Q.Animators.Data.SpriteSheetAnimationFrame.new(0, 0, 1, 1, 2.7).mapID", "2"},
      {"Q.Animators.Data.UVAnimationFrame.new(nil, 0.5).offsetV", "0.5"},
      {"Q.Animators.Nodes.ParticlePositionNode.new().mode .. ' ' .. Q.Animators.Nodes.ParticlePositionNode.new()._position.length",
       "0 0"},
      {"Q.Animators.Nodes.ParticleFollowNode.new().dataLength .. Q.Animators.Nodes.ParticleFollowNode.new(false).dataLength",
       "63"},
      {"Q.Animators.Nodes.ParticleFollowNode.new().mode", "2"},
      {"(function() local n = Q.Animators.Nodes.ParticleScaleNode.new()"
       " return n.mode .. n.dataLength .. n._minScale .. n._maxScale .. tostring(n._usesCycle) end)()",
       "0211false"},
      {"(function() local n = Q.Animators.Nodes.ParticleColorNode.new()"
       " return tostring(n._usesMultiplier) .. tostring(n._usesOffset) .. tostring(n._usesCycle) .. n._cycleDuration end)()",
       "truetruefalse1"},
      {"Q.Animators.Nodes.ParticleColorNode.new()._startColor.redMultiplier", "1"},
      {"Q.Animators.Nodes.ParticleBillboardNode.new().priority", "4"},
  });
}

// Expected defaults of the controllers come from their C++ constants, so a change in the engine
// moves both sides together; lights, planes and list items are pinned to literal values.
TEST_F(LuaQ3D, ControllersLightsAndCoreTakeTheirDefaults) {
  using H = q3d::controllers::HoverController;
  using F = q3d::controllers::FirstPersonController;
  // A tilt of 120 comes out as 90, even when the seventh argument allows 150, so the limit passed
  // in does not widen the range for the starting angle. Zero steps become 1, while nil steps take
  // the default of 8. Components default one by one: the light direction is 0, -1, 1, printed as
  // "0-11", and giving only the first as 1 makes it "1-11". The plane row prints 0, 1, 0, 0 as
  // "0100".
  expectAll({
      {"(function() local c = Q.Controllers.HoverController.new()"
       " return table.concat({tostring(c.targetObject), c.panAngle, c.tiltAngle, c.distance, c.minTiltAngle,"
       " c.maxTiltAngle, c.minPanAngle, c.maxPanAngle, c.steps, c.yFactor, tostring(c.wrapPanAngle)}, ' ') end)()",
       luaTexts({"nil", H::DEFAULT_PAN_ANGLE, H::DEFAULT_TILT_ANGLE, H::DEFAULT_DISTANCE, H::DEFAULT_MIN_TILT_ANGLE,
                 H::DEFAULT_MAX_TILT_ANGLE, -H::NO_LIMIT, H::NO_LIMIT, H::DEFAULT_STEPS, H::DEFAULT_Y_FACTOR,
                 H::DEFAULT_WRAP_PAN_ANGLE})},
      {"Q.Controllers.HoverController.new(Q.Entities.Mesh.new(), Q.Containers.ObjectContainer3D.new(), 0, 120).tiltAngle",
       "90"},
      {"Q.Controllers.HoverController.new(nil, nil, 0, 120, 1000, -90, 150).tiltAngle", "90"},
      {"Q.Controllers.HoverController.new(nil, nil, 0, 90, 1000, -90, 90, nil, nil, 0).steps", "1"},
      {"Q.Controllers.HoverController.new(nil, nil, 0, 90, 1000, -90, 90, nil, nil, nil).steps", "8"},
      {"Q.Controllers.HoverController.new(nil, nil, 0, 90, 1000, -90, 90, -10, 10).maxPanAngle", "10"},
      {"Q.Controllers.HoverController.new('a text').targetObject", "nil"},
      {"(function() local c = Q.Controllers.FirstPersonController.new()"
       " return c.panAngle .. ' ' .. c.tiltAngle .. ' ' .. c.steps .. ' ' .. tostring(c.wrapPanAngle) end)()",
       luaTexts({F::DEFAULT_PAN_ANGLE, F::DEFAULT_TILT_ANGLE, F::DEFAULT_STEPS, F::DEFAULT_WRAP_PAN_ANGLE})},
      {"Q.Controllers.LookAtController.new().lookAtPosition.length", "0"},
      {"Q.Controllers.LookAtController.new().upAxis.y", "1"},
      {"(function() local d = Q.Lights.DirectionalLight.new().direction return d.x .. d.y .. d.z end)()", "0-11"},
      {"(function() local d = Q.Lights.DirectionalLight.new(1).direction return d.x .. d.y .. d.z end)()", "1-11"},
      {"Q.Lights.PointLight.new().radius .. ' ' .. Q.Lights.PointLight.new().fallOff", "90000 100000"},
      {"Q.Lights.LightProbe.new().diffuseMap", "nil"},
      {"(function() local p = Q.Core.Math.Plane3D.new(nil, 1) return p.a .. p.b .. p.c .. p.d end)()", "0100"},
      {"Q.Core.Math.Plane3D.new('x', 'y', 'z', '2.5').d", "2.5"},
      {"Q.Core.Pick.PickingCollisionVO.new(Q.Entities.Mesh.new()).entity ~= nil", "true"},
      {"Q.Core.Pick.PickingCollisionVO.new('not an entity').entity", "nil"},
      {"Q.Core.Base.Object3D.new().scaleX", "1"},
      {"(function() local i = Q.Core.Data.RenderableListItem.new() return table.concat({tostring(i.next),"
       " tostring(i.renderable), i.materialId, i.renderOrderId, i.zIndex, tostring(i.renderSceneTransform),"
       " tostring(i.cascaded)}, ' ') end)()",
       "nil nil 0 0 0 nil false"},
      {"(function() local i = Q.Core.Data.EntityListItem.new() return tostring(i.entity) .. ' ' .. tostring(i.next) end)()",
       "nil nil"},
  });
}

// The switch is a static of the engine, not part of a session, so its state carries over from row
// to row and from script to script.
TEST_F(LuaQ3D, ThePrecisionSwitchIsProgramWide) {
  // The rows depend on their order and on the switch being off at the start. The setter returns
  // the new state after cutting its argument to an integer: 1 gives true, 0.5 becomes 0 and gives
  // false, 2 gives true. The table thus ends with the switch on, which the next script relies on.
  expectAll({
      {"Q.Config.OpenGL_ES.get_FRAGMENT_PRECISION_HIGH()", "false"},
      {"Q.Config.OpenGL_ES.set_FRAGMENT_PRECISION_HIGH(1)", "true"},
      {"Q.Config.OpenGL_ES.set_FRAGMENT_PRECISION_HIGH(0.5)", "false"},
      {"Q.Config.OpenGL_ES.set_FRAGMENT_PRECISION_HIGH(2)", "true"},
  });
  // The rows above deal in the same words, so the console is emptied to make sure that the "true"
  // checked next comes from the second script.
  console.clear();
  run("print(Lib.Q3D.Config.OpenGL_ES.get_FRAGMENT_PRECISION_HIGH())", "second");
  EXPECT_TRUE(console.has("true")) << console.all();
  // Reads the engine's static directly, which shows that the setter reached it and did not merely
  // remember a value on the Lua side.
  EXPECT_TRUE(q3d::Q3D::GL_ES_FRAGMENT_PRECISION_HIGH);
  // A missing argument counts as false. This call also puts the switch back to its starting state
  // for whatever runs later in the same process.
  run("print(Lib.Q3D.Config.OpenGL_ES.set_FRAGMENT_PRECISION_HIGH())", "third");
  EXPECT_FALSE(q3d::Q3D::GL_ES_FRAGMENT_PRECISION_HIGH);
}

// Covers fonts, text fields, primitives and textures, where sizes matter: the bitmaps are chosen
// to pass or break one rule at a time.
TEST_F(LuaQ3D, TextPrimitivesAndTexturesTakeTheirDefaults) {
  using C = q3d::primitives::CubeGeometry;
  // A given 0 is kept and not replaced by a default, so the cylinder has a top radius of 0 beside
  // a bottom radius of 50. The line colour 3355443 is 0x333333. A width of 100 fails because it is
  // no power of 2, while 64 by 32 passes, so a plain texture need not be square. A cube face of
  // 512 by 256 fails for that reason alone. The third argument of Segment changes nothing: with a
  // vector or with nil the ends and colours agree. The key 'end' needs brackets because it is a
  // Lua keyword.
  expectAll({
      {"Q.Text.BitmapFont.new().name", q3d::textfield::BitmapFont::MINI},
      {"Q.Text.TextField.new()", "error: Null Object Reference"},
      {"(function() local t = Q.Text.TextField.new(nil, nil, nil, Q.Text.BitmapFont.new())"
       " return table.concat({t.mWidth, t.mHeight, tostring(t.mText), t.mFontSize, t.mColor, tostring(t.bold), t.mHAlign}, ' ') end)()",
       "0 0  12 0 false left"},
      {"(function() local c = Q.Primitives.CubeGeometry.new()"
       " return table.concat({c.width, c.height, c.depth, c.segmentsW, c.segmentsH, c.segmentsD, tostring(c.tile6)}, ' ') end)()",
       luaTexts({C::DEFAULT_SIZE, C::DEFAULT_SIZE, C::DEFAULT_SIZE, C::DEFAULT_SEGMENTS, C::DEFAULT_SEGMENTS,
                 C::DEFAULT_SEGMENTS, C::DEFAULT_TILE6})},
      {"Q.Primitives.CylinderGeometry.new(0).topRadius .. ' ' .. Q.Primitives.CylinderGeometry.new(0).bottomRadius",
       "0 50"},
      {"(function() local s = Q.Primitives.LineSegment.new()"
       " return tostring(s.start) .. tostring(s['end']) .. s.startColor .. ' ' .. s.endColor .. ' ' .. s.thickness end)()",
       "nilnil3355443 3355443 1"},
      {"(function() local V = Lib.Media.Geom.Vector3D local a, b = V.new(1, 2, 3), V.new(4, 5, 6)"
       " local s1 = Q.Primitives.Data.Segment.new(a, b, V.new(9, 9, 9), 255) local s2 = Q.Primitives.Data.Segment.new(a, b, nil, 255)"
       " return s1['end'].z == s2['end'].z and s1.startColor == s2.startColor and s1.index end)()",
       "-1"},
      {"Q.Textures.BitmapTexture.new()", "error: Null Object Reference"},
      {"Q.Textures.BitmapTexture.new(Lib.Media.Display.BitmapData.new(100, 64))",
       "error: Invalid bitmapData: Width and height must be power of 2 and cannot exceed 2048"},
      {"Q.Textures.BitmapTexture.new(Lib.Media.Display.BitmapData.new(64, 32)).generateMipmaps", "true"},
      {"(function() local B = Lib.Media.Display.BitmapData local f = B.new(512, 512)"
       " return Q.Textures.BitmapCubeTexture.new(f, f, f, f, f).size end)()",
       "error: Null Object Reference"},
      {"(function() local B = Lib.Media.Display.BitmapData local f = B.new(512, 512)"
       " return Q.Textures.BitmapCubeTexture.new(f, f, f, f, f, f).width end)()",
       "512"},
      {"(function() local B = Lib.Media.Display.BitmapData local f = B.new(512, 512)"
       " return Q.Textures.BitmapCubeTexture.new(f, f, B.new(512, 256), f, f, f) end)()",
       "error: BitmapData should have equal width and height!"},
  });
}

// Covers materials, meshes, sprites and the terrain built from a height map, with lists passed as
// Lua tables.
TEST_F(LuaQ3D, MaterialsEntitiesAndTerrainTakeTheirDefaults) {
  // The text 'x' is no anisotropy value, so the second material falls back on ANISOTROPIC2X like
  // the first; `repeat` is a Lua keyword and has to be read by brackets. An empty table of normals
  // is accepted as none at all, but one normal for two diffuse textures is refused because the
  // counts differ. The sprite row joins a width and a height of 0 into "00". The terrain needs its
  // height map, and omitting it ends in a null reference.
  expectAll({
      {"(function() local t = Q.Textures.BitmapTexture.new(Lib.Media.Display.BitmapData.new(64, 64))"
       " local m = Q.Materials.TextureMaterial.new(t) local n = Q.Materials.TextureMaterial.new(t, 1, 0, 1, 'x')"
       " return tostring(m.smooth) .. tostring(m['repeat']) .. tostring(m.mipmap) .. ' ' .. tostring(m.anisotropy == n.anisotropy)"
       " .. tostring(m.anisotropy == Q.Textures.Anisotropy.ANISOTROPIC2X) end)()",
       "truefalsetrue truetrue"},
      {"Q.Materials.TextureMultiPassMaterial.new().mipmap", "true"},
      {"Q.Materials.LightPickers.StaticLightPicker.new()", "error: Null Object Reference"},
      {"#Q.Materials.LightPickers.StaticLightPicker.new({Q.Lights.PointLight.new(), Q.Lights.DirectionalLight.new()}).lights",
       "2"},
      {"Q.Materials.SpriteSheetMaterial.new({})", "error: you must pass at least one bitmapdata into diffuses param!"},
      {"(function() local B = Lib.Media.Display.BitmapData local t = Q.Textures.BitmapTexture"
       " local a, b = t.new(B.new(32, 32)), t.new(B.new(32, 32))"
       " return Q.Materials.SpriteSheetMaterial.new({a, b}, {}).texture == a end)()",
       "true"},
      {"(function() local B = Lib.Media.Display.BitmapData local t = Q.Textures.BitmapTexture"
       " local a, b = t.new(B.new(32, 32)), t.new(B.new(32, 32))"
       " return Q.Materials.SpriteSheetMaterial.new({a, b}, {a}) end)()",
       "error: The amount of normals bitmapDatas must be same as the amount of diffuses param!"},
      {"(function() local e = Q.Extrusions.Elevation.new(Q.Materials.ColorMaterial.new(), Lib.Media.Display.BitmapData.new(8, 8))"
       " return table.concat({e.width, e.height, e.depth, e._segmentsW, e.segmentsH, e.maxElevation, e.minElevation,"
       " tostring(e.smoothedHeightMap)}, ' ') end)()",
       "1000 100 1000 30 30 255 0 nil"},
      {"Q.Extrusions.Elevation.new(Q.Materials.ColorMaterial.new())", "error: Null Object Reference"},
      {"Q.Entities.Mesh.new().geometry.subGeometries ~= nil and Q.Entities.Mesh.new().material ~= nil", "true"},
      {"Q.Entities.Sprite3D.new(Q.Materials.ColorMaterial.new()).width .. Q.Entities.Sprite3D.new().height", "00"},
      {"Q.Entities.SegmentSet.new().material ~= nil", "true"},
  });
}

// Covers the methods that plug into materials. Shadow methods need a light of a suitable kind, so
// most of their rows build one first.
TEST_F(LuaQ3D, ShadingMethodsTakeTheirDefaults) {
  // The sample count is kept between 1 and 32: 0 gives 1, 100 gives 32, and leaving it out gives
  // 5. After these calls the light reports that it casts shadows. A point light is refused by the
  // soft method with a null reference, yet accepted by the hard one. Terrain takes up to four
  // splatting layers, so five raise an error and two pass. The fog colour '4096px' is read as the
  // number 4096, and the default prints as 808080 in hexadecimal.
  expectAll({
      {"(function() local f = Q.Materials.Methods.FogMethod.new()"
       " return f.minDistance .. ' ' .. f.maxDistance .. ' ' .. string.format('%06x', f.fogColor) end)()",
       "0 0 808080"},
      {"Q.Materials.Methods.FogMethod.new(10, nil, '4096px').fogColor", "4096"},
      {"(function() local f = Q.Materials.Methods.FresnelSpecularMethod.new()"
       " return tostring(f.basedOnSurface) .. ' ' .. f.fresnelPower .. ' ' .. f.normalReflectance .. ' '"
       " .. tostring(f.baseMethod ~= nil) end)()",
       "true 5 0.028 true"},
      {"Q.Materials.Methods.EnvMapMethod.new().alpha .. ' ' .. tostring(Q.Materials.Methods.EnvMapMethod.new().envMap)",
       luaTexts({q3d::materials::methods::EnvMapMethod::DEFAULT_ALPHA, "nil"})},
      {"(function() local t = Q.Textures.BitmapTexture local B = Lib.Media.Display.BitmapData"
       " local a, b = t.new(B.new(8, 8)), t.new(B.new(8, 8))"
       " local w = Q.Materials.Methods.SimpleWaterNormalMethod.new(a, b)"
       " return tostring(w.normalMap == a) .. tostring(w.secondaryNormalMap == b) .. w.water2OffsetY end)()",
       "truetrue0"},
      {"(function() local s = Q.Materials.Methods.SoftShadowMapMethod local l = Q.Lights.DirectionalLight.new()"
       " return s.new(l, 0).numSamples .. ' ' .. s.new(l, 100).numSamples .. ' ' .. s.new(l).numSamples .. ' '"
       " .. tostring(l.castsShadows) end)()",
       "1 32 5 true"},
      {"Q.Materials.Methods.SoftShadowMapMethod.new(Q.Lights.PointLight.new())", "error: Null Object Reference"},
      {"Q.Materials.Methods.FilteredShadowMapMethod.new()", "error: Null Object Reference"},
      {"Q.Materials.Methods.HardShadowMapMethod.new()", "error: Null Object Reference"},
      {"(function() local m = Q.Materials.Methods.HardShadowMapMethod.new(Q.Lights.PointLight.new())"
       " return m.epsilon .. ' ' .. m.alpha end)()",
       "0.02 1"},
      {"Q.Materials.Methods.NearShadowMapMethod.new()", "error: Null Object Reference"},
      {"(function() local m = Q.Materials.ColorMaterial.new() local l = Q.Lights.DirectionalLight.new()"
       " m.shadowMethod = Q.Materials.Methods.FilteredShadowMapMethod.new(l) m.lightPicker = Q.Materials.LightPickers.StaticLightPicker.new({l})"
       " return m.shadowMethod.castingLight == l end)()",
       "true"},
      {"(function() local m = Q.Materials.TextureMultiPassMaterial.new() m.specularMethod = Q.Materials.Methods.FresnelSpecularMethod.new()"
       " return m.specularMethod.fresnelPower end)()",
       "5"},
      {"Q.Materials.Methods.TerrainDiffuseMethod.new()", "error: Null Object Reference"},
      {"(function() local t = Q.Textures.BitmapTexture.new(Lib.Media.Display.BitmapData.new(8, 8))"
       " return Q.Materials.Methods.TerrainDiffuseMethod.new({t, t, t, t, t}, t, {1, 1, 1, 1, 1}) end)()",
       "error: More than 4 splatting layers is not supported!"},
      {"(function() local t = Q.Textures.BitmapTexture.new(Lib.Media.Display.BitmapData.new(8, 8))"
       " return Q.Materials.Methods.TerrainDiffuseMethod.new({t, t}, t, {4, 8}) ~= nil end)()",
       "true"},
  });
}

// Covers views, stereo cameras, shadow mappers and the statistics display, with several objects
// that depend on each other being set up in the right order.
TEST_F(LuaQ3D, ViewsStereoShadowMappersAndDebugTakeTheirDefaults) {
  // View3D takes no arguments, so the scene passed in is ignored and the view has one of its own.
  // The coverage ratio stays between 0 and 1: 2 gives 1, -1 gives 0, and the default is 0.5.
  // NearShadowMapMethod looks at the shadow mapper of its light, so a NearDirectionalShadowMapper
  // must be assigned first. The stereo row stores its answer before dispose, so the check does not
  // read a disposed view. A flat texture is no cube texture, so the probe's diffuse map stays nil.
  expectAll({
      {"(function() local s = Q.Containers.Scene3D.new() local v = Q.Containers.View3D.new(s)"
       " return tostring(v.scene ~= s and v.scene ~= nil and v.camera ~= nil) .. ' ' .. v.profile .. ' ' .. v.contextIndex end)()",
       "true baseline -1"},
      {"(function() local m = Q.Lights.ShadowMaps.NearDirectionalShadowMapper"
       " return m.new(2).coverageRatio .. ' ' .. m.new(-1).coverageRatio .. ' ' .. m.new().coverageRatio end)()",
       "1 0 0.5"},
      {"(function() local l = Q.Lights.DirectionalLight.new() l.shadowMapper = Q.Lights.ShadowMaps.NearDirectionalShadowMapper.new()"
       " return Q.Materials.Methods.NearShadowMapMethod.new(Q.Materials.Methods.HardShadowMapMethod.new(l)).fadeRatio end)()",
       "0.1"},
      {"Q.Materials.Methods.NearShadowMapMethod.new(Q.Materials.Methods.HardShadowMapMethod.new(Q.Lights.DirectionalLight.new()))",
       "error: NearShadowMapMethod requires a light that has a NearDirectionalShadowMapper instance assigned to shadowMapper."},
      {"(function() local c = Q.Stereo.StereoCamera3D.new()"
       " return c.stereoOffset .. ' ' .. c.stereoFocus .. ' ' .. c.lens.fieldOfView .. ' ' .. tostring(c.leftCamera ~= nil) end)()",
       "0 1000 60 true"},
      {"(function() local v = Q.Stereo.StereoView3D.new() local ok = v.stereoRenderMethod ~= nil and v.scene ~= nil v.dispose()"
       " return ok end)()",
       "true"},
      {"Q.Stereo.StereoView3D.new(nil, Q.Cameras.Camera3D.new())", "error: StereoView3D must be used with StereoCamera3D"},
      {"(function() local f = Q.Debug.Q3DFPS.new(Q.Containers.View3D.new())"
       " return f.x .. ' ' .. f.y .. ' ' .. f.scaleX .. ' ' .. f.scaleY end)()",
       "10 10 4 4"},
      {"(function() local B = Lib.Media.Display.BitmapData local f = B.new(64, 64)"
       " local cube = Q.Textures.BitmapCubeTexture.new(f, f, f, f, f, f)"
       " local p = Q.Lights.LightProbe.new(Q.Textures.BitmapTexture.new(f), cube)"
       " return tostring(p.diffuseMap) .. ' ' .. tostring(p.specularMap == cube) .. ' ' .. tostring(Q.Primitives.SkyBox.new(cube).material ~= nil) end)()",
       "nil true true"},
      {"(function() local t = Q.Textures.PlanarReflectionTexture.new() local m = Q.Materials.Methods.PlanarReflectionMethod.new(t)"
       " return tostring(m.texture == t) .. ' ' .. m.alpha .. ' ' .. m.normalDisplacement end)()",
       "true 1 0"},
      {"Q.Core.Render.BackgroundImageRenderer.new('no proxy').stage3DProxy", "nil"},
  });
}

// The casts read images of the running project by file name, or decode
// bytes, before the engine's own cast.
TEST_F(LuaQ3D, CastsDecodeProjectFilesAndBytes) {
  // Both sides are powers of 2, as the texture cast further down would otherwise fail on size. The
  // single colour lets a pixel at any position prove that decoding worked.
  auto image = std::make_shared<nme::display::BitmapData>(256, 256, false, 0xFF3366);
  // PNG keeps colours exactly, so the pixel read back can be compared as ff3366 without a
  // tolerance.
  std::vector<std::uint8_t> png = image->encodeBytes(nme::display::BitmapData::PNG);
  int reads = 0;
  // Stands in for the running project, with getBytes as the only entry the casts should need. The
  // function refers to the locals above by reference, so it must not be called once this test body
  // has ended.
  project = rt::makeRecord({{"getBytes", rt::makeFunction(
                                             [&](rt::DynamicArgs a) -> rt::Dynamic {
                                               // Counted before the name is looked at, so a request
                                               // that ends in the error below is included in the
                                               // total.
                                               ++reads;
                                               std::string path = a.empty() ? "" : a[0].toString();
                                               // Each request wraps the image in a new ByteArray,
                                               // so no row can be affected by what an earlier one
                                               // did to the array it received.
                                               if (path == "sky.png")
                                                 return rt::Dynamic::fromObject(
                                                     std::make_shared<nme::utils::ByteArray>(png));
                                               // Two bytes that are no image. The row for this file
                                               // expects nil, so a failed decode is not an error,
                                               // unlike a file that cannot be found.
                                               if (path == "notes.txt")
                                                 return rt::Dynamic::fromObject(std::make_shared<nme::utils::ByteArray>(
                                                     std::vector<std::uint8_t>{'h', 'i'}));
                                               // The cast has to let this error through unchanged,
                                               // since the script is expected to see the same text.
                                               throw rt::Error("Path not found: " + path);
                                             },
                                             1)}});
  // Text goes through the project, while an object that already has the wanted type comes back as
  // the same one, which the == rows confirm. Other values, such as 12 or true, are refused with a
  // message that names the target type and the value. Nil and a missing argument give nil without
  // an error.
  expectAll({
      {"Q.Utils.Cast.bitmapData(nil)", "nil"},
      {"Q.Utils.Cast.bitmapTexture()", "nil"},
      {"Q.Utils.Cast.bitmapData('sky.png').width", "256"},
      {"string.format('%06x', Q.Utils.Cast.bitmapData('sky.png'):getPixel(3, 3))", "ff3366"},
      {"Q.Utils.Cast.bitmapData('notes.txt')", "nil"},
      {"Q.Utils.Cast.bitmapData('missing.png')", "error: Path not found: missing.png"},
      {"(function() local b = Lib.Media.Display.BitmapData.new(4, 4) return Q.Utils.Cast.bitmapData(b) == b end)()",
       "true"},
      {"(function() local t = Q.Utils.Cast.bitmapTexture('sky.png') return t.width .. tostring(t.generateMipmaps) end)()",
       "256true"},
      {"(function() local t = Q.Textures.BitmapTexture.new(Lib.Media.Display.BitmapData.new(4, 4))"
       " return Q.Utils.Cast.bitmapTexture(t) == t end)()",
       "true"},
      {"Q.Utils.Cast.bitmapData(12)", "error: Can't cast to BitmapData: 12"},
      {"Q.Utils.Cast.bitmapTexture(true)", "error: Can't cast to BitmapTexture: true"},
  });
  // Five rows name a file: sky.png three times, notes.txt and missing.png once each. The exact
  // count shows that nothing is cached between casts and that nil, objects, numbers and booleans
  // never reach the project.
  EXPECT_EQ(reads, 5);
}

// Two ways for the project to be of no use: there is none, or it is a table without getBytes. Each
// has its own error text.
TEST_F(LuaQ3D, CastsOfANameNeedAProjectThatReadsBytes) {
  for (const auto& [table, message] : std::vector<std::pair<rt::Dynamic, std::string>>{
           {rt::Dynamic(), "Null Object Reference"},
           {rt::makeRecord({{"getText", 1}}), "Null Function Pointer"},
       }) {
    // Set before the script runs, so that the cast finds this table and not the one of the
    // previous round.
    project = table;
    // Without this the second round could pass on a "nil" left by the first.
    console.clear();
    // The pcall turns the error into a printed false and message, and lets the script go on to the
    // second line. That line shows that casting nil works even when the project cannot read bytes.
    run("print(pcall(Lib.Q3D.Utils.Cast.bitmapData, 'sky.png'))"
        " print(Lib.Q3D.Utils.Cast.bitmapData(nil))");
    // Lua's print puts a tab between its arguments, here between pcall's false and the error text.
    EXPECT_TRUE(console.has("false\t" + message)) << console.all();
    EXPECT_TRUE(console.has("nil")) << console.all();
  }
}

// Reads a sample from the source tree named by QN_SOURCE_DIR. A file that cannot be opened gives
// an empty text and no error at this point, so a wrong path only shows later, when the script
// fails to load its model.
std::string sampleFile(const std::string& name) {
  // Binary mode keeps the bytes as they are, with no conversion of line endings on platforms that
  // do it.
  std::ifstream in(std::string(QN_SOURCE_DIR) + "/samples/3D/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A script loads the samples' model and its animation through loaders and
// parsers of its own, plays the clip and sees the joints move.
TEST_F(LuaQ3D, AScriptLoadsAModelAndPlaysItsAnimation) {
  // The names given here are the ones the script passes to Lib.Project.getText, leading slash
  // included.
  addFile("/Worm.md5mesh", sampleFile("Worm.md5mesh"));
  addFile("/Worm.md5anim", sampleFile("Worm.md5anim"));
  // Two loaders deliver their assets separately, so each listener stores what it recognises by
  // type and calls ready, which returns until mesh, skeleton, set and clip are all there. This
  // makes the order of arrival irrelevant. The clip gets its name before it joins the set, and is
  // then played by that name. Parsers are passed explicitly as the fourth argument, because the
  // data is text from the project with no file name to go by. The enterFrame listener prints three
  // matrix values per frame for the checks below.
  run(R"(
    local Q = Lib.Q3D
    local ASSET_COMPLETE = Q.Events.Asset3DEvent._.ASSET_COMPLETE
    local mesh, skeleton, set, clip
    local function ready()
      if not (mesh and skeleton and set and clip) then return end
      clip.name = "sway"
      set.addAnimation(clip)
      local animator = Q.Animators.SkeletonAnimator.new(set, skeleton)
      mesh.animator = animator
      animator.play(clip.name)
      print("playing", clip.name, #skeleton.joints, set.jointsPerVertex)
      Lib.Media.Display.stage.addEventListener("enterFrame", function()
        local m = animator.globalMatrices
        print(string.format("tip %.3f %.3f %.3f", m[25], m[26], m[27]))
      end)
    end
    local model = Q.Loaders.Loader3D.new(false)
    model.addEventListener(ASSET_COMPLETE, function(e)
      local kind = e.asset.assetType
      if kind == Q.Library.Assets.Asset3DType.MESH then mesh = e.asset
      elseif kind == Q.Library.Assets.Asset3DType.SKELETON then skeleton = e.asset
      elseif kind == Q.Library.Assets.Asset3DType.ANIMATION_SET then set = e.asset end
      ready()
    end)
    model.loadData(Lib.Project.getText("/Worm.md5mesh"), nil, nil, Q.Loaders.Parsers.MD5MeshParser.new())
    local motion = Q.Loaders.Loader3D.new(false)
    motion.addEventListener(ASSET_COMPLETE, function(e)
      if e.asset.assetType == Q.Library.Assets.Asset3DType.ANIMATION_NODE then clip = e.asset ready() end
    end)
    motion.loadData(Lib.Project.getText("/Worm.md5anim"), nil, nil, Q.Loaders.Parsers.MD5AnimParser.new())
  )");
  // Loading takes place over frames, so the application is stepped until the script reports, with
  // a limit of 200 to let a failed load end the test instead of hanging it.
  for (int i = 0; i < 200 && !console.has("playing"); ++i) app->stepFrames(1);
  // Stops here on failure, as the poses counted below exist only once the clip is playing.
  ASSERT_TRUE(console.has("playing")) << console.all();
  // The end of the line printed by ready, with its tabs: three joints in the skeleton and two
  // joints for each vertex.
  EXPECT_TRUE(console.has("\t3\t2")) << console.all();
  // The first letter is left out so that both "Error" and "error" are found.
  EXPECT_FALSE(console.has("rror")) << console.all();
  // A set keeps each pose once, so its size tells how many different positions were printed,
  // however many frames showed the same one.
  std::set<std::string> poses;
  for (int i = 0; i < 30; ++i) {
    app->stepFrames(1);
    // Lets real time pass between frames: the 30 rounds span at least 300 milliseconds, where
    // frames stepped back to back might show hardly any movement.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Only the part from "tip " on is kept, so anything the console puts in front of it cannot make
  // equal poses look different.
  for (const std::string& line : console.lines())
    if (line.find("tip ") != std::string::npos) poses.insert(line.substr(line.find("tip ")));
  // At least four different poses are required, compared at the three decimals the script prints,
  // so a single jump from the rest pose to the first frame is not enough.
  EXPECT_GT(poses.size(), 3u) << "the top joint turns as the clip plays:\n" << console.all();
}

// The engine lives on the main thread: a Lua thread's session has every key
// of Lib, but its Lib.Q3D refuses use, so nothing it could make is disposed
// from its thread.
TEST_F(LuaQ3D, OffTheMainThreadTheTableRefusesUse) {
  // The child is given as text and runs in a session of its own, so it cannot see the locals of
  // the outer script and receives its parent as a message. That message must be sent before the
  // parent waits for the answer, or each would wait for the other. The child counts the twelve
  // listed keys, then tries Lib.Q3D.Cameras under pcall, so the refusal comes back as text and
  // does not end the thread. The last line reads the same entry on the main thread.
  run(R"(
    local Thread = Lib.Sys.VM.Thread
    local child = Thread.create([[
      local parent = Lib.Sys.VM.Thread._.readMessage(true)
      local n = 0
      for _, key in ipairs({"Q3D", "Media", "OAuth", "Reflect", "Str", "SQLight", "Sys", "Tool", "Web", "WebServer",
                            "WebView", "Project"}) do
        if Lib[key] ~= nil then n = n + 1 end
      end
      local ok, err = pcall(function() return Lib.Q3D.Cameras end)
      parent.sendMessage(tostring(n) .. " " .. tostring(Lib.Q3D ~= nil) .. " " .. tostring(ok) .. " " .. tostring(err))
    ]])
    child.sendMessage(Thread._.current())
    print(Thread._.readMessage(true))
    print(Lib.Q3D.Cameras ~= nil)
  )");
  // All twelve keys were found, Lib.Q3D itself is not nil, and reading Cameras from it failed.
  EXPECT_TRUE(console.has("12 true false")) << console.all();
  // The refusal has to name its reason; a failure for some other cause would also give the false
  // checked above.
  EXPECT_TRUE(console.has("3D is available on the main thread only")) << console.all();
  EXPECT_TRUE(console.has("true")) << console.all();
}

}  // namespace
