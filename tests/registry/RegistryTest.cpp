// Checks every class the program registers for reflection: the table is
// ClassInfo::all(), so a new class is covered as soon as it registers.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nme/Assets.h"
#include "nme/display/Stage.h"
#include "nme/display/Stage3D.h"
#include "nme/display3D/Context3D.h"
#include "nme/events/Listener.h"
#include "nme/media/SoundChannel.h"
#include "nme/utils/ByteArray.h"
#include "q3d/controllers/ControllerBase.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Dynamic.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Object.h"
#include "rt/Record.h"

namespace {

// Screens and widgets read their icons from the program's assets.
const bool ASSETS_FOUND = (nme::Assets::setRoot(QN_SOURCE_DIR), true);

using rt::ClassInfo;
using rt::Dynamic;
using rt::Member;

bool identifier(std::string_view s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
  return true;
}

// Lower-case package segments, then the class name with a capital.
bool dottedName(const std::string& name) {
  std::vector<std::string_view> parts;
  std::string_view rest = name;
  for (auto dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
    parts.push_back(rest.substr(0, dot));
    rest.remove_prefix(dot + 1);
  }
  parts.push_back(rest);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!identifier(parts[i])) return false;
    bool upper = std::isupper(static_cast<unsigned char>(parts[i][0]));
    if (upper != (i + 1 == parts.size())) return false;
  }
  return true;
}

// Classes whose constructor needs arguments: without them it reports an
// error. The instance the member checks use is built from `args`; a class
// without them is checked for the error only.
struct NeedsArguments {
  std::string reason;
  std::function<std::vector<Dynamic>()> args;
};

Dynamic create(const char* cls, std::vector<Dynamic> args = {}) {
  return Dynamic::fromObject(ClassInfo::byName(cls)->createInstance(args));
}

// A document and a detached DOM element of the tag, as the element loader
// hands them to an element object.
std::vector<Dynamic> svgElement(const char* tag) {
  Dynamic node = ClassInfo::byName("Xml")->value().get("createElement")(tag);
  return {create("format.svg.SVGData"), create("format.svg.dom.DOMElement", {Dynamic(), node, true})};
}

// A stage of its own, as a headless program has.
const std::shared_ptr<nme::display::Stage>& stage() {
  static const auto s = std::make_shared<nme::display::Stage>(64, 48);
  return s;
}

// A 4 x 4 compressed ATF texture of one level.
Dynamic atfBytes() {
  return Dynamic(std::make_shared<nme::utils::ByteArray>(std::vector<std::uint8_t>{'A', 'T', 'F', 0, 0, 0, 2, 2, 2, 1, 0, 0}));
}

// A particle animator, and a node of the kind for one of its states.
std::vector<Dynamic> particleState(const std::string& kind) {
  Dynamic animator = create("q3d.animators.ParticleAnimator", {create("q3d.animators.ParticleAnimationSet")});
  return {animator, create(("q3d.animators.nodes.Particle" + kind + "Node").c_str())};
}

const std::map<std::string, NeedsArguments>& needsArguments() {
  static const std::string element = "belongs to the document and the DOM element it is given";
  static const std::map<std::string, NeedsArguments> table = {
      {"format.svg.element.Circle", {element, [] { return svgElement("circle"); }}},
      {"format.svg.element.Ellipse", {element, [] { return svgElement("ellipse"); }}},
      {"format.svg.element.Group", {element, [] { return svgElement("g"); }}},
      {"format.svg.element.Line", {element, [] { return svgElement("line"); }}},
      {"format.svg.element.Path", {element, [] { return svgElement("path"); }}},
      {"format.svg.element.Polygon", {element, [] { return svgElement("polygon"); }}},
      {"format.svg.element.Polyline", {element, [] { return svgElement("polyline"); }}},
      {"format.svg.element.Rect", {element, [] { return svgElement("rect"); }}},
      {"format.svg.element.SvgGroup", {element, [] { return svgElement("svg"); }}},
      {"format.svg.element.Text", {element, [] { return svgElement("text"); }}},
      {"format.svg.element.Use", {element, [] { return svgElement("use"); }}},
      {"format.svg.element.Image", {element, [] { return svgElement("image"); }}},
      {"format.svg.element.foreign.ForeignObject", {element, [] { return svgElement("foreignObject"); }}},
      {"format.gfx.GfxScriptSprite", {"draws for the display element it is given", [] {
         return std::vector<Dynamic>{create("format.svg.element.DisplayElement", svgElement("g"))};
       }}},
      {"hlua.LuaStage", {"stands in for the real stage it is given", [] { return std::vector<Dynamic>{Dynamic(stage())}; }}},
      {"hlua.LuaWindow",
       {"is the window of the stage it is given",
        [] { return std::vector<Dynamic>{create("hlua.LuaStage", {Dynamic(stage())})}; }}},
      {"SqliteBlob",
       {"opens a blob of an open connection",
        [] {
          static const std::string path = std::string(std::getenv("QN_STORAGE_DIR")) + "/blob.db";
          Dynamic connection = create("SqliteConnection", {Dynamic(path)});
          connection.get("request")("CREATE TABLE IF NOT EXISTS t (b BLOB)");
          connection.get("request")("INSERT INTO t VALUES (x'0102')");
          return std::vector<Dynamic>{connection, "t", "b", 1};
        }}},
      {"oauth.Request", {"signs and sends for the consumer and the URI it is given", [] {
         return std::vector<Dynamic>{rt::EnumInfo::byName("oauth.OAuthVersion")->createByName("V1"),
                                     "http://127.0.0.1/", create("oauth.Consumer", {"key", "secret"})};
       }}},
      {"httpd.WebServer", {"serves the root folder it is given, which must exist", [] {
         return std::vector<Dynamic>{"127.0.0.1", 0, std::string(std::getenv("QN_STORAGE_DIR"))};
       }}},
      {"sys.io.BytesInput", {"reads the byte buffer it is given", [] {
         return std::vector<Dynamic>{ClassInfo::byName("Bytes")->value().get("ofString")("0123456789")};
       }}},
      {"q3d.materials.SpriteSheetMaterial", {"shows one of the diffuse textures it is given, at least one", [] {
         Dynamic sheet = create("q3d.textures.BitmapTexture", {create("nme.display.BitmapData", {4, 4})});
         return std::vector<Dynamic>{rt::makeArray({sheet}), Dynamic(), Dynamic()};
       }}},
      {"q3d.entities.TextureProjector", {"projects the texture it is given", [] {
         return std::vector<Dynamic>{create("q3d.textures.BitmapTexture", {create("nme.display.BitmapData", {4, 4})})};
       }}},
      {"q3d.core.managers.Stage3DManager", {"is made by getInstance, which hands it its token", [] {
         return std::vector<Dynamic>{Dynamic(stage()), create("q3d.core.managers.Stage3DManagerSingletonEnforcer")};
       }}},
      {"q3d.core.managers.RTTBufferManager", {"is made by getInstance, which hands it its token", [] {
         return std::vector<Dynamic>{create("q3d.core.managers.SingletonEnforcer"), create("q3d.core.managers.Stage3DProxy")};
       }}},
      {"q3d.core.render.Filter3DRenderer", {"runs the filters of the proxy it is given", [] {
         return std::vector<Dynamic>{create("q3d.core.managers.Stage3DProxy")};
       }}},
      {"q3d.textfield.VAlign", {"holds the names of the vertical alignments and is never made", nullptr}},
      {"q3d.textfield.HAlign", {"holds the names of the horizontal alignments and is never made", nullptr}},
      {"q3d.textfield.TextField", {"lays out the text it is given in the font it is given", [] {
         return std::vector<Dynamic>{100.0, 40.0, "Hi", create("q3d.textfield.BitmapFont")};
       }}},
      {"q3d.extrusions.Elevation", {"is raised from the height map it is given", [] {
         return std::vector<Dynamic>{Dynamic(), create("nme.display.BitmapData", {4, 4})};
       }}},
      {"q3d.animators.SkeletonAnimator", {"plays the set it is given on the skeleton it is given", [] {
         return std::vector<Dynamic>{create("q3d.animators.SkeletonAnimationSet"), create("q3d.animators.data.Skeleton")};
       }}},
      {"q3d.animators.VertexAnimator", {"plays the vertex set it is given, whose pose count it keeps", [] {
         return std::vector<Dynamic>{create("q3d.animators.VertexAnimationSet")};
       }}},
      {"q3d.animators.SubGeomAnimationState", {"starts as a copy of the vertices of the sub-geometry it is given", [] {
         Dynamic sub = create("q3d.core.base.CompactSubGeometry");
         std::vector<Dynamic> vertex(13, Dynamic(0.0));
         sub.get("updateData")(rt::makeArray(vertex));
         return std::vector<Dynamic>{sub};
       }}},
      {"q3d.textures.BitmapTexture", {"textures the power-of-two bitmap it is given", [] {
         return std::vector<Dynamic>{create("nme.display.BitmapData", {4, 4})};
       }}},
      {"q3d.materials.methods.ShadowMapMethodBase", {"shadows the light it is given, which it makes cast shadows", [] {
         return std::vector<Dynamic>{create("q3d.lights.DirectionalLight")};
       }}},
      {"q3d.materials.methods.SimpleShadowMapMethodBase", {"shadows the light it is given, which it makes cast shadows", [] {
         return std::vector<Dynamic>{create("q3d.lights.DirectionalLight")};
       }}},
      {"q3d.materials.methods.HardShadowMapMethod", {"shadows the light it is given, which it makes cast shadows", [] {
         return std::vector<Dynamic>{create("q3d.lights.PointLight")};
       }}},
      {"q3d.materials.methods.SoftShadowMapMethod", {"shadows the directional light it is given", [] {
         return std::vector<Dynamic>{create("q3d.lights.DirectionalLight")};
       }}},
      {"q3d.materials.methods.FilteredShadowMapMethod", {"shadows the directional light it is given", [] {
         return std::vector<Dynamic>{create("q3d.lights.DirectionalLight")};
       }}},
      {"q3d.materials.methods.NearShadowMapMethod", {"fades the shadows of the method it is given, whose light has a near mapper", [] {
         Dynamic light = create("q3d.lights.DirectionalLight");
         rt::Reflect::setField(light, "shadowMapper", create("q3d.lights.shadowmaps.NearDirectionalShadowMapper"));
         return std::vector<Dynamic>{create("q3d.materials.methods.HardShadowMapMethod", {light})};
       }}},
      {"q3d.materials.methods.TerrainDiffuseMethod", {"mixes the splat textures it is given by its blending texture", [] {
         Dynamic splat = create("q3d.textures.BitmapTexture", {create("nme.display.BitmapData", {4, 4})});
         return std::vector<Dynamic>{rt::makeArray({splat}), splat, Dynamic()};
       }}},
      {"q3d.materials.methods.FogMethod", {"fogs between the two distances it is given", [] {
         return std::vector<Dynamic>{0, 100};
       }}},
      {"q3d.materials.methods.MethodVOSet", {"pairs the effect method it is given with a record", [] {
         return std::vector<Dynamic>{create("q3d.materials.methods.ColorTransformMethod")};
       }}},
      {"q3d.textures.BitmapCubeTexture", {"is made of the six square bitmaps it is given", [] {
         std::vector<Dynamic> faces;
         for (int i = 0; i < 6; ++i) faces.push_back(create("nme.display.BitmapData", {4, 4}));
         return faces;
       }}},
      {"q3d.textures.ATFData", {"reads the header of the ATF bytes it is given", [] {
         return std::vector<Dynamic>{atfBytes()};
       }}},
      {"q3d.textures.ATFTexture", {"takes its size and format from the ATF bytes it is given", [] {
         return std::vector<Dynamic>{atfBytes()};
       }}},
      {"sys.net.Host", {"resolves the host name it is given", [] { return std::vector<Dynamic>{"127.0.0.1"}; }}},
      {"format.svg.dom.DOMDocument", {"holds the root of the document it is given", [] {
         return std::vector<Dynamic>{create("format.svg.SVGData")};
       }}},
      {"format.SVG", {"parses the SVG text it is given", [] {
         return std::vector<Dynamic>{R"(<svg width="2" height="2"/>)"};
       }}},
      {"format.svg.SVGRenderer", {"draws the document it is given", [] {
         Dynamic svg = create("format.svg.SVGData");
         svg.get("parse")(ClassInfo::byName("Xml")->value().get("parse")(R"(<svg width="2" height="2"/>)"));
         return std::vector<Dynamic>{svg};
       }}},
      {"format.gfx.Image", {"draws through the matrix it is given", [] {
         return std::vector<Dynamic>{create("nme.geom.Matrix")};
       }}},
      {"nme.display3D.shaders.glsl.GLSLVertexShader",
       {"compiles the source it is given; an empty one does not compile",
        [] { return std::vector<Dynamic>{"#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n"}; }}},
      {"nme.display3D.shaders.glsl.GLSLFragmentShader",
       {"compiles the source it is given; an empty one does not compile",
        [] {
          return std::vector<Dynamic>{
              "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"};
        }}},
      {"q3d.animators.ParticleAnimator", {"plays the particle animation set it is given", [] {
         return std::vector<Dynamic>{create("q3d.animators.ParticleAnimationSet")};
       }}},
      {"q3d.animators.data.ParticleAnimationData", {"describes the particle it is given", [] {
         return std::vector<Dynamic>{0, 0.0, 1.0, 0.0, create("q3d.core.base.data.ParticleData")};
       }}},
      {"q3d.animators.states.ParticleBezierCurveState",
       {"plays the node it is given", [] { return particleState("BezierCurve"); }}},
      {"q3d.animators.states.ParticleBillboardState",
       {"plays the node it is given", [] { return particleState("Billboard"); }}},
      {"q3d.animators.states.ParticleColorState", {"plays the node it is given", [] { return particleState("Color"); }}},
      {"q3d.animators.states.ParticleFollowState", {"plays the node it is given", [] { return particleState("Follow"); }}},
      {"q3d.animators.states.ParticlePositionState",
       {"plays the node it is given", [] { return particleState("Position"); }}},
      {"q3d.animators.states.ParticleScaleState", {"plays the node it is given", [] { return particleState("Scale"); }}},
      {"q3d.animators.states.ParticleVelocityState",
       {"plays the node it is given", [] { return particleState("Velocity"); }}},
      {"nme.display3D.shaders.glsl.GLSLProgram",
       {"belongs to the Context3D it is given",
        [] { return std::vector<Dynamic>{Dynamic(std::make_shared<nme::display3D::Context3D>())}; }}},
  };
  return table;
}

// Classes that construct without arguments but whose instance for the
// member checks is built from arguments, so that the members act on something.
const std::map<std::string, std::function<std::vector<Dynamic>()>> BUILT_WITH = {
    {"nme.geom.Transform", [] { return std::vector<Dynamic>{create("nme.display.Sprite")}; }},
};

// Instances of classes that scripts do not construct, made as the program
// makes them.
const std::map<std::string, std::function<Dynamic()>> MADE_BY_THE_PROGRAM = {
    {"Xml", [] { return ClassInfo::byName("Xml")->value().get("createElement")("a"); }},
    {"SqliteResultSet", [] { return create("SqliteConnection", {":memory:"}).get("request")("SELECT 1 AS v"); }},
    {"nme.display.LoaderInfo", [] { return create("nme.display.Loader").get("contentLoaderInfo"); }},
    {"nme.display.Stage", [] { return Dynamic(stage()); }},
    {"nme.display.Stage3D", [] { return stage()->get_stage3Ds().at(0)->self(); }},
    {"nme.display3D.Context3D", [] { return Dynamic(std::make_shared<nme::display3D::Context3D>()); }},
    // Sound.play makes channels; one that never played serves the checks.
    {"nme.media.SoundChannel", [] { return Dynamic(std::make_shared<nme::media::SoundChannel>()); }},
    {"hlua.LuaInstance", [] { return create("hlua.LuaManager").get("makeLuaInstance")(); }},
    // Picking fills these in for what a ray hit; controllers are the base of
    // the camera controllers.
    {"q3d.core.pick.PickingCollisionVO", [] { return Dynamic(std::make_shared<q3d::core::pick::PickingCollisionVO>()); }},
    {"q3d.controllers.ControllerBase", [] { return Dynamic(std::make_shared<q3d::controllers::ControllerBase>()); }},
    {"nme.events.Listener",
     [] {
       Dynamic f = rt::makeFunction([](rt::DynamicArgs) { return Dynamic(); });
       return Dynamic(std::make_shared<nme::events::Listener>(f, false, 0, false));
     }},
};

// Classes without an instance for the member checks.
const std::map<std::string, std::string> NO_INSTANCE = {
    {"nme.app.Window", "stands for the program's one window, which Application.createWindow opens"},
};

// Settable members that do not read back what was set, by design; named by
// the class that declares them.
const std::map<std::string, std::string> NOT_READ_BACK = {
    {"q3d.core.partition.NodeBase.showDebugBounds", "no node kind makes a debug wireframe, so it reads false after true"},
    {"q3d.core.partition.Partition3D.showDebugBounds", "the root node's setting, which reads false after true"},
    {"q3d.textures.BitmapTexture.bitmapData", "takes only power-of-two bitmaps, and the checks' other value is none"},
    {"q3d.textures.BitmapCubeTexture.positiveX", "takes only square power-of-two bitmaps of the cube's size"},
    {"q3d.textures.BitmapCubeTexture.negativeX", "takes only square power-of-two bitmaps of the cube's size"},
    {"q3d.textures.BitmapCubeTexture.positiveY", "takes only square power-of-two bitmaps of the cube's size"},
    {"q3d.textures.BitmapCubeTexture.negativeY", "takes only square power-of-two bitmaps of the cube's size"},
    {"q3d.textures.BitmapCubeTexture.positiveZ", "takes only square power-of-two bitmaps of the cube's size"},
    {"q3d.textures.BitmapCubeTexture.negativeZ", "takes only square power-of-two bitmaps of the cube's size"},
    {"q3d.textures.TextureProxyBase.width", "render targets take only powers of two"},
    {"q3d.textures.TextureProxyBase.height", "render targets take only powers of two"},
    {"q3d.textures.RenderCubeTexture.size", "takes only powers of two"},
    {"q3d.lights.LightBase.shadowMapper", "takes a mapper, not none"},
    {"q3d.containers.View3D.renderer", "takes a renderer, not none"},
    {"q3d.containers.View3D.stage3DProxy", "takes a proxy, not none"},
    {"q3d.core.managers.Stage3DProxy.scissorRect", "is handed to the context, and the checks' proxy has none"},
    {"q3d.core.traverse.EntityCollector.camera", "takes a camera, not none"},
    {"q3d.core.render.DepthRenderer.backgroundR", "depth clears to white whatever was set"},
    {"q3d.core.render.DepthRenderer.backgroundG", "depth clears to white whatever was set"},
    {"q3d.core.render.DepthRenderer.backgroundB", "depth clears to white whatever was set"},
    {"q3d.primitives.SkyBox.material", "fixed for the sky box's life: setting it fails"},
    {"q3d.lights.LightBase.castsShadows", "a light probe has no shadow mapper, so it refuses to cast shadows"},
    {"q3d.core.base.SubMesh.material", "falls back on its mesh's, and the checks' sub-mesh belongs to no mesh"},
    {"q3d.materials.MaterialBase.blendMode", "a lit material's pass draws only the blend modes it supports; others fail"},
    {"q3d.materials.TextureMaterial.alpha", "kept within 0..1"},
    {"q3d.materials.ColorMaterial.alpha", "kept within 0..1"},
    {"q3d.materials.passes.DepthMapPass.alphaThreshold", "kept within 0..1"},
    {"q3d.materials.passes.DistanceMapPass.alphaThreshold", "kept within 0..1"},
    {"nme.display.DisplayObject.width", "scales the content, and an empty object has nothing to scale"},
    {"nme.display.DisplayObject.height", "scales the content, and an empty object has nothing to scale"},
    {"nme.text.TextField.scrollH", "kept within the text"},
    {"nme.text.TextField.scrollV", "kept within the text's lines"},
    {"nme.text.TextField.htmlText", "reads back as the mark-up of the text and its formats"},
    {"nme.utils.ByteArray.endian", "takes \"bigEndian\" or \"littleEndian\" only"},
    {"editor.Editor.scrollV", "kept within the text's lines"},
    {"nme.text.TextField.defaultTextFormat", "the attributes a format leaves null keep the field's own"},
    {"nme.geom.Matrix3D.position", "takes x, y and z; w is no part of a position"},
    {"hlua.LuaWindow.title", "the native window's, and a stage made apart from the program's window has none"},
    {"Xml.nodeValue", "the instance is an element, which has no value (an error)"},
    {"ui.window.Window.width", "whole pixels"},
    {"ui.window.Window.height", "whole pixels"},
    {"q3d.core.base.Object3D.eulers", "stored in radians: the degrees read back within rounding"},
    {"q3d.core.base.Object3D.position", "takes x, y and z; w is no part of a position"},
    {"q3d.materials.methods.BasicDiffuseMethod.alphaThreshold", "kept within 0 to 1"},
    {"q3d.entities.SegmentSet.mouseEnabled", "segments are never picked: it reads false"},
    {"q3d.primitives.CubeGeometry.segmentsW", "at least 1: the faces are divided by it"},
    {"q3d.primitives.CubeGeometry.segmentsH", "at least 1: the faces are divided by it"},
    {"q3d.primitives.CubeGeometry.segmentsD", "at least 1: the faces are divided by it"},
    {"q3d.animators.states.SpriteSheetAnimationState.currentFrameNumber", "kept below the clip's number of frames"},
};

bool skipped(const Member& m) { return NOT_READ_BACK.count(m.owner->name() + "." + m.name) != 0; }

// Every instance member reachable through the class, inherited ones included.
std::vector<const Member*> instanceMembers(const ClassInfo& c) {
  std::set<std::string> seen;
  std::vector<const Member*> out;
  for (const ClassInfo* k = &c; k; k = k->super())
    for (const Member& m : k->ownMembers())
      if (!m.isStatic && seen.insert(m.name).second) out.push_back(c.find(m.name));
  return out;
}

// A value of the member's type other than `now`, judged from the value it
// holds; null when none can be made (its type is unknown).
Dynamic otherValue(const Dynamic& now) {
  if (now.isBool()) return Dynamic(!now.asBool());
  if (now.isInt()) return Dynamic(now.asInt() == 7 ? 8 : 7);
  if (now.isFloat()) return Dynamic(now.asFloat() == 0.5 ? 0.25 : 0.5);
  if (now.isString()) return Dynamic(now.asString() == "abc" ? "xyz" : "abc");
  if (now.isEnum()) {
    const rt::EnumInfo& e = now.asEnum()->enumInfo();
    const auto& ctors = e.constructors();
    for (std::size_t i = 1; i < ctors.size(); ++i) {
      int index = (now.asEnum()->index() + static_cast<int>(i)) % static_cast<int>(ctors.size());
      if (ctors[index].arity == 0) return e.createByIndex(index);
    }
    return Dynamic();
  }
  if (now.isRecord()) {
    auto copy = std::make_shared<rt::Record>();
    for (const auto& [key, value] : now.asRecord()->entries()) copy->set(key, value);
    if (!copy->entries().empty() && !copy->entries()[0].second.isObject())
      copy->set(copy->entries()[0].first, otherValue(copy->entries()[0].second));
    return Dynamic::fromObject(copy);
  }
  if (now.isArray()) {
    auto copy = std::make_shared<rt::Array>();
    copy->items = now.asArray()->items;
    if (!copy->items.empty() && !copy->items[0].isObject()) copy->items[0] = otherValue(copy->items[0]);
    return Dynamic::fromObject(copy);
  }
  if (now.isObject() && !now.isClass()) {
    const ClassInfo& c = now.asObject()->classInfo();
    if (!c.canCreate()) return now;
    std::shared_ptr<rt::Object> fresh;
    try {
      fresh = c.createInstance({});
    } catch (const rt::Error&) {
      return now;
    }
    // Its plain data fields changed too, so that a copy shows whether they came along.
    for (const Member* f : c.fields()) {
      Dynamic v = f->get(fresh.get());
      if (f->set && (v.isBool() || v.isNumber() || v.isString())) f->set(fresh.get(), otherValue(v));
    }
    return Dynamic::fromObject(fresh);
  }
  return Dynamic();
}

// Whether `got` is what setting `wanted` should read back.
bool readsBack(const Dynamic& wanted, const Dynamic& got) {
  if (wanted.isRecord()) {
    const rt::Record* b = got.asRecord();
    return b && wanted.asRecord()->entries() == b->entries();
  }
  if (wanted.isArray()) {
    const rt::Array* a = wanted.asArray();
    const rt::Array* b = got.asArray();
    if (!b || a->items.size() != b->items.size()) return false;
    for (std::size_t i = 0; i < a->items.size(); ++i)
      if (!(a->items[i] == b->items[i])) return false;
    return true;
  }
  if (wanted.isFloat() && std::isnan(wanted.asFloat())) return got.isFloat() && std::isnan(got.asFloat());
  if (wanted == got) return true;
  // Value objects (points, matrices, formats) are copied in and out: the
  // copy must hold the same fields.
  if (!wanted.isObject() || !got.isObject() || wanted.isClass()) return false;
  const ClassInfo& c = wanted.asObject()->classInfo();
  if (&got.asObject()->classInfo() != &c) return false;
  for (const Member* f : c.fields())
    if (!readsBack(f->get(wanted.asObject().get()), f->get(got.asObject().get()))) return false;
  return true;
}

std::vector<const ClassInfo*> creatable() {
  std::vector<const ClassInfo*> out;
  for (const ClassInfo* c : ClassInfo::all())
    if (c->canCreate() && !needsArguments().count(c->name())) out.push_back(c);
  return out;
}

// The instances the member checks run on.
std::vector<std::shared_ptr<rt::Object>> instances() {
  std::vector<std::shared_ptr<rt::Object>> out;
  for (const auto& [name, make] : MADE_BY_THE_PROGRAM) out.push_back(make().asObject());
  for (const ClassInfo* c : ClassInfo::all()) {
    if (!c->canCreate()) continue;
    auto needs = needsArguments().find(c->name());
    auto with = BUILT_WITH.find(c->name());
    if (needs != needsArguments().end()) {
      if (needs->second.args) out.push_back(c->createInstance(needs->second.args()));
    } else {
      out.push_back(c->createInstance(with == BUILT_WITH.end() ? std::vector<Dynamic>() : with->second()));
    }
  }
  return out;
}

TEST(Registry, NamesAreDottedAndFindTheirClass) {
  std::set<const ClassInfo*> records;
  for (const ClassInfo* c : ClassInfo::all()) {
    SCOPED_TRACE(c->name());
    EXPECT_TRUE(dottedName(c->name()));
    EXPECT_EQ(ClassInfo::byName(c->name()), c);
    EXPECT_EQ(c->shortName(), c->name().substr(c->name().rfind('.') + 1));
    EXPECT_TRUE(records.insert(c).second);
  }
}

TEST(Registry, EverySuperIsRegistered) {
  const ClassInfo& object = rt::Object::staticClass();
  for (const ClassInfo* c : ClassInfo::all()) {
    SCOPED_TRACE(c->name());
    if (!c->super()) continue;  // the roots: Object and the built-in value classes
    EXPECT_EQ(ClassInfo::byName(c->super()->name()), c->super());
    EXPECT_TRUE(c->isSubclassOf(object));
  }
}

TEST(Registry, EveryConstructorBuildsWithoutArguments) {
  for (const ClassInfo* c : creatable()) {
    SCOPED_TRACE(c->name());
    std::shared_ptr<rt::Object> o;
    try {
      o = c->createInstance({});
    } catch (const rt::Error& e) {
      ADD_FAILURE() << "no instance: " << e.what();
      continue;
    }
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(&o->classInfo(), c);
  }
  for (const auto& [name, needs] : needsArguments()) {
    SCOPED_TRACE(name);
    const ClassInfo* c = ClassInfo::byName(name);
    ASSERT_NE(c, nullptr);
    EXPECT_THROW(c->createInstance({}), rt::Error) << needs.reason;
    if (needs.args) {
      EXPECT_EQ(&c->createInstance(needs.args())->classInfo(), c);
    }
  }
}

TEST(Registry, SettableMembersReadBackWhatWasSet) {
  for (const std::shared_ptr<rt::Object>& o : instances()) {
    const ClassInfo* c = &o->classInfo();
    for (const Member* m : instanceMembers(*c)) {
      if (!m->set || skipped(*m)) continue;
      SCOPED_TRACE(c->name() + "." + m->name);
      try {
      Dynamic before = m->get(o.get());
      Dynamic wanted = otherValue(before);
      if (before.isFunction()) {
        Dynamic f = rt::makeFunction([](rt::DynamicArgs) { return Dynamic(); });
        m->set(o.get(), f);
        EXPECT_TRUE(m->get(o.get()).isFunction());
      } else if (!wanted.isNull()) {
        m->set(o.get(), wanted);
        EXPECT_TRUE(readsBack(wanted, m->get(o.get()))) << c->name() << "." << m->name << ": set " << wanted.toString() << ", read "
                                                        << m->get(o.get()).toString();
      }
      m->set(o.get(), before);
      EXPECT_TRUE(readsBack(before, m->get(o.get()))) << c->name() << "." << m->name << ": restored " << before.toString() << ", read "
                                                      << m->get(o.get()).toString();
      } catch (const rt::Error& e) { ADD_FAILURE() << c->name() << "." << m->name << ": " << e.what(); }
    }
  }
}

TEST(Registry, EverySettableMemberHasAnInstanceToCheckIt) {
  std::set<const ClassInfo*> covered;
  for (const std::shared_ptr<rt::Object>& o : instances())
    for (const ClassInfo* k = &o->classInfo(); k; k = k->super()) covered.insert(k);
  for (const ClassInfo* c : ClassInfo::all()) {
    if (covered.count(c) || NO_INSTANCE.count(c->name())) continue;
    for (const Member& m : c->ownMembers())
      EXPECT_TRUE(m.isStatic || !m.set) << c->name() << "." << m.name << " is settable, but no instance of "
                                        << c->name() << " is made: add one to MADE_BY_THE_PROGRAM";
  }
}

TEST(Registry, SettableStaticsReadBackWhatWasSet) {
  for (const ClassInfo* c : ClassInfo::all()) {
    for (const Member* m : c->statics()) {
      if (!m->set || skipped(*m)) continue;
      SCOPED_TRACE(c->name() + "." + m->name);
      Dynamic before = m->get(nullptr);
      Dynamic wanted = otherValue(before);
      if (!wanted.isNull() && !before.isFunction()) {
        m->set(nullptr, wanted);
        EXPECT_TRUE(readsBack(wanted, m->get(nullptr))) << c->name() << "." << m->name << ": set " << wanted.toString() << ", read "
                                                        << m->get(nullptr).toString();
      }
      m->set(nullptr, before);
      EXPECT_TRUE(readsBack(before, m->get(nullptr)));
    }
  }
}

}  // namespace
