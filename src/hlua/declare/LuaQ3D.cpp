#include "hlua/declare/LuaQ3D.h"

#include "hlua/declare/LuaArgs.h"
#include "hlua/declare/LuaEntries.h"
#include "nme/display/BitmapData.h"
#include "nme/utils/ByteArray.h"
#include "q3d/Q3D.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/partition/NodeBase.h"
#include "q3d/core/pick/IPickingCollider.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/entities/Entity.h"
#include "q3d/utils/Cast.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace hlua::declare {
namespace {

using namespace entries;

// ---- the casts, which read images of the running project by name

rt::Dynamic decode(const std::shared_ptr<rt::Bytes>& bytes) {
  return rt::Dynamic::fromObject(nme::display::BitmapData::loadFromBytes(bytes));
}

// A file name of the project, or bytes, become the image they hold; any
// other value is left to the engine's cast.
rt::Dynamic castSource(const Session& s, const rt::Dynamic& data) {
  if (data.isString()) {
    if (s.luaProject.isNull()) rt::throwNullReference();
    rt::Dynamic getBytes = rt::Reflect::field(s.luaProject, "getBytes");
    if (!getBytes.isFunction()) throw rt::Error("Null Function Pointer");
    return decode(getBytes(data).as<nme::utils::ByteArray>());
  }
  if (auto bytes = data.as<nme::utils::ByteArray>()) return decode(bytes);
  if (data.isBytes()) return decode(nme::utils::ByteArray::fromBytes(std::static_pointer_cast<rt::Bytes>(data.asObject())));
  return data;
}

template <class Cast>
Node castFunction(Cast cast) {
  return fn(1, [cast](const Session& s, rt::DynamicArgs in) -> rt::Dynamic {
    const rt::Dynamic& data = args::at(in, 0);
    if (data.isNull()) return rt::Dynamic();
    return rt::Dynamic::fromObject(cast(castSource(s, data)));
  });
}

Node castEntry() {
  return table({
      {"_", direct("q3d.utils.Cast")},
      {"bitmapData", castFunction(&q3d::utils::Cast::bitmapData)},
      {"bitmapTexture", castFunction(&q3d::utils::Cast::bitmapTexture)},
  });
}

// A pick result made by a script keeps its entity alive: the engine's
// results point at an entity that owns them.
struct ScriptPickingCollisionVO : q3d::core::pick::PickingCollisionVO {
  explicit ScriptPickingCollisionVO(std::shared_ptr<q3d::entities::Entity> e)
      : PickingCollisionVO(e.get()), held(std::move(e)) {}
  std::shared_ptr<q3d::entities::Entity> held;
};

rt::Dynamic newPickingCollisionVO(rt::DynamicArgs in) {
  auto entity = convert(O("q3d.entities.Entity"), args::at(in, 0)).as<q3d::entities::Entity>();
  return rt::Dynamic::fromObject(std::make_shared<ScriptPickingCollisionVO>(std::move(entity)));
}

// ---- the tree

Node buildQ3D() {
  const char* V3 = "nme.geom.Vector3D";
  const char* BITMAP = "nme.display.BitmapData";
  const char* ENTITY = "q3d.entities.Entity";
  const char* CONTAINER = "q3d.containers.ObjectContainer3D";
  const char* LENS = "q3d.cameras.lenses.LensBase";
  const char* CUBE = "q3d.textures.CubeTextureBase";
  const char* TEXTURE = "q3d.textures.Texture2DBase";
  const char* MATERIAL = "q3d.materials.MaterialBase";
  const char* COLOR = "nme.geom.ColorTransform";
  const char* DIRECTIONAL = "q3d.lights.DirectionalLight";
  Node tools = table({{"Helpers", table({
                           {"ParticleGeometryHelper", only("q3d.tools.helpers.ParticleGeometryHelper")},
                           {"SpriteSheetHelper", entry("q3d.tools.helpers.SpriteSheetHelper", {})},
                           {"Data", table({{"ParticleGeometryTransform",
                                            entry("q3d.tools.helpers.data.ParticleGeometryTransform", {})}})},
                       })}});
  Node cameras = table({
      {"Camera3D", entry("q3d.cameras.Camera3D", {O(LENS)})},
      {"Lenses", table({{"PerspectiveLens", entry("q3d.cameras.lenses.PerspectiveLens", {N()})}})},
  });
  Node containers = table({
      {"Scene3D", entry("q3d.containers.Scene3D", {})},
      {"ObjectContainer3D", entry(CONTAINER, {})},
      // The session's own view, made with every constructor argument left out.
      {"View3D", entry("hlua.LuaView3D", {})},
  });
  Node events = table({
      {"Asset3DEvent", entry("q3d.events.Asset3DEvent", {T(), A(), T()})},
      {"MouseEvent3D", entry("q3d.events.MouseEvent3D", {T()})},
      {"AnimationStateEvent",
       entry("q3d.events.AnimationStateEvent", {T(), A(), A(), O("q3d.animators.nodes.AnimationNodeBase")})},
      {"Object3DEvent", entry("q3d.events.Object3DEvent", {T(), O("q3d.core.base.Object3D")},
                              strings({{"SCENE_CHANGED", "sceneChanged"},
                                       {"VISIBLITY_UPDATED", "visiblityUpdated"},
                                       {"POSITION_CHANGED", "positionChanged"},
                                       {"ROTATION_CHANGED", "rotationChanged"},
                                       {"SCALE_CHANGED", "scaleChanged"},
                                       {"SCENETRANSFORM_CHANGED", "scenetransformChanged"}}))},
      {"LoaderEvent", entry("q3d.events.LoaderEvent", {T(), T(), B(), T()})},
      {"AnimatorEvent", entry("q3d.events.AnimatorEvent", {T(), O("q3d.animators.AnimatorBase")})},
  });
  Node loaders = table({
      {"Loader3D", entry("q3d.loaders.Loader3D", {B(), T()})},
      {"Parsers", table({
                      {"Max3DSParser", entry("q3d.loaders.parsers.Max3DSParser", {B()})},
                      {"MD5AnimParser", entry("q3d.loaders.parsers.MD5AnimParser", {O(V3), N()})},
                      {"MD2Parser", entry("q3d.loaders.parsers.MD2Parser", {T(), B()})},
                      {"MD5MeshParser", entry("q3d.loaders.parsers.MD5MeshParser", {O(V3), N()})},
                      {"ParserDataFormat", constants<const char*>({{"BINARY", "binary"}, {"PLAIN_TEXT", "plainText"}})},
                      {"OBJParser", entry("q3d.loaders.parsers.OBJParser", {N()})},
                  })},
      {"Misc", table({
                   {"AssetLoaderContext", entry("q3d.loaders.misc.AssetLoaderContext", {B(), T()})},
                   {"ResourceDependency", entry("q3d.loaders.misc.ResourceDependency",
                                                {T(), O("nme.net.URLRequest"), A(),
                                                 O("q3d.loaders.parsers.ParserBase"), B(), B()})},
               })},
  });
  Node animators = table({
      {"UVAnimationSet", entry("q3d.animators.UVAnimationSet", {})},
      {"ParticleAnimator", entry("q3d.animators.ParticleAnimator", {O("q3d.animators.ParticleAnimationSet")})},
      {"VertexAnimator", entry("q3d.animators.VertexAnimator", {O("q3d.animators.VertexAnimationSet")})},
      {"SkeletonAnimationSet", entry("q3d.animators.SkeletonAnimationSet", {I()})},
      {"SkeletonAnimator", entry("q3d.animators.SkeletonAnimator",
                                 {O("q3d.animators.SkeletonAnimationSet"), O("q3d.animators.data.Skeleton"), B()})},
      {"ParticleAnimationSet", entry("q3d.animators.ParticleAnimationSet", {B(), B(), B()})},
      {"VertexAnimationSet", entry("q3d.animators.VertexAnimationSet", {I(), T()})},
      {"SpriteSheetAnimator",
       entry("q3d.animators.SpriteSheetAnimator", {O("q3d.animators.SpriteSheetAnimationSet")})},
      {"UVAnimator", entry("q3d.animators.UVAnimator", {O("q3d.animators.UVAnimationSet")})},
      {"SpriteSheetAnimationSet", entry("q3d.animators.SpriteSheetAnimationSet", {})},
      {"Data", table({
                   {"Skeleton", entry("q3d.animators.data.Skeleton", {})},
                   {"SpriteSheetAnimationFrame",
                    entry("q3d.animators.data.SpriteSheetAnimationFrame", {N(), N(), N(), N(), I()})},
                   {"UVAnimationFrame", entry("q3d.animators.data.UVAnimationFrame", {N(), N(), N(), N(), N()})},
                   {"SkeletonJoint", entry("q3d.animators.data.SkeletonJoint", {})},
                   {"ParticlePropertiesMode", direct("q3d.animators.data.ParticlePropertiesMode")},
               })},
      {"Nodes", table({
                    {"ParticlePositionNode", entry("q3d.animators.nodes.ParticlePositionNode", {I(), O(V3)})},
                    {"ParticleBezierCurveNode",
                     entry("q3d.animators.nodes.ParticleBezierCurveNode", {I(), O(V3), O(V3)})},
                    {"ParticleFollowNode",
                     entry("q3d.animators.nodes.ParticleFollowNode", {B(), B(), B()})},
                    {"SpriteSheetClipNode", entry("q3d.animators.nodes.SpriteSheetClipNode", {})},
                    {"UVClipNode", entry("q3d.animators.nodes.UVClipNode", {})},
                    {"ParticleColorNode", entry("q3d.animators.nodes.ParticleColorNode",
                                                {I(), B(), B(), B(), B(), O(COLOR), O(COLOR), N(),
                                                 N()})},
                    {"ParticleScaleNode",
                     entry("q3d.animators.nodes.ParticleScaleNode", {I(), B(), B(), N(), N(), N(), N()})},
                    {"ParticleVelocityNode", entry("q3d.animators.nodes.ParticleVelocityNode", {I(), O(V3)})},
                    {"ParticleBillboardNode", entry("q3d.animators.nodes.ParticleBillboardNode", {O(V3)})},
                })},
  });
  Node config = table({{"OpenGL_ES", table({
                            {"get_FRAGMENT_PRECISION_HIGH", fn(0, [](const Session&, rt::DynamicArgs) {
                               return rt::Dynamic(q3d::Q3D::GL_ES_FRAGMENT_PRECISION_HIGH.load());
                             })},
                            {"set_FRAGMENT_PRECISION_HIGH", fn(1, [](const Session&, rt::DynamicArgs in) {
                               q3d::Q3D::GL_ES_FRAGMENT_PRECISION_HIGH = args::boolean(in, 0);
                               return rt::Dynamic(q3d::Q3D::GL_ES_FRAGMENT_PRECISION_HIGH.load());
                             })},
                        })}});
  Node controllers = table({
      // The pan limits go over unconverted, so that nil leaves them open;
      // the constructor converts them and the last three.
      {"HoverController", entry("q3d.controllers.HoverController",
                                {O(ENTITY), O(CONTAINER), N(), N(), N(), N(), N(), A(), A(), A(), A(),
                                 A()})},
      {"FirstPersonController", entry("q3d.controllers.FirstPersonController",
                                      {O(ENTITY), N(), N(), N(), N(), I(), B()})},
      {"LookAtController", entry("q3d.controllers.LookAtController", {O(ENTITY), O(CONTAINER)})},
  });
  Node library = table({
      {"Assets", table({{"Asset3DType", constants<const char*>({{"EFFECTS_METHOD", "effectsMethod"},
                                                                 {"SKYBOX", "skybox"},
                                                                 {"STATE_TRANSITION", "stateTransition"},
                                                                 {"TEXTURE_PROJECTOR", "textureProjector"},
                                                                 {"ENTITY", "entity"},
                                                                 {"CONTAINER", "container"},
                                                                 {"ANIMATOR", "animator"},
                                                                 {"LIGHT", "light"},
                                                                 {"ANIMATION_STATE", "animationState"},
                                                                 {"TEXTURE", "texture"},
                                                                 {"SHADOW_MAP_METHOD", "shadowMapMethod"},
                                                                 {"GEOMETRY", "geometry"},
                                                                 {"MESH", "mesh"},
                                                                 {"SKELETON_POSE", "skeletonPose"},
                                                                 {"SKELETON", "skeleton"},
                                                                 {"ANIMATION_SET", "animationSet"},
                                                                 {"MATERIAL", "material"},
                                                                 {"LIGHT_PICKER", "lightPicker"},
                                                                 {"SEGMENT_SET", "segmentSet"},
                                                                 {"CAMERA", "camera"},
                                                                 {"ANIMATION_NODE", "animationNode"}})}})},
      {"Asset3DLibrary", only("q3d.library.Asset3DLibrary")},
  });
  Node lights = table({
      {"DirectionalLight", entry("q3d.lights.DirectionalLight", {N(), N(), N()})},
      {"ShadowMaps", table({{"NearDirectionalShadowMapper",
                             entry("q3d.lights.shadowmaps.NearDirectionalShadowMapper", {N()})}})},
      {"LightProbe", entry("q3d.lights.LightProbe", {O(CUBE), O(CUBE)})},
      {"PointLight", entry("q3d.lights.PointLight", {})},
  });
  Node core = table({
      {"Managers", table({
                       {"Mouse3DManager", entry("q3d.core.managers.Mouse3DManager", {})},
                       {"Touch3DManager", entry("q3d.core.managers.Touch3DManager", {})},
                   })},
      {"Base", table({{"Object3D", entry("q3d.core.base.Object3D", {})}})},
      {"Math", table({
                   {"PlaneClassification", direct("q3d.core.math.PlaneClassification")},
                   {"Plane3D", entry("q3d.core.math.Plane3D", {N(), N(), N(), N()})},
               })},
      {"Pick", table({
                   {"RaycastPicker", entry("q3d.core.pick.RaycastPicker", {B()})},
                   {"ShaderPicker", entry("q3d.core.pick.ShaderPicker", {})},
                   {"PickingCollider", entry("q3d.core.pick.PickingCollider", {B()})},
                   {"PickingColliderType", direct("q3d.core.pick.PickingColliderType")},
                   {"PickingCollisionVO", entry("q3d.core.pick.PickingCollisionVO", 1, newPickingCollisionVO)},
                   {"PickingType", direct("q3d.core.pick.PickingType")},
               })},
      {"Sort", table({{"RenderableMergeSort", entry("q3d.core.sort.RenderableMergeSort", {})}})},
      {"Render", table({{"BackgroundImageRenderer", entry("q3d.core.render.BackgroundImageRenderer",
                                                          {O("q3d.core.managers.Stage3DProxy")})}})},
      {"Traverse", table({{"EntityCollector", entry("q3d.core.traverse.EntityCollector", {})}})},
      {"Data", table({
                   {"RenderableListItem", entry("q3d.core.data.RenderableListItem", {})},
                   {"EntityListItem", entry("q3d.core.data.EntityListItem", {})},
               })},
  });
  Node text = table({
      {"VAlign", direct("q3d.textfield.VAlign")},
      {"BitmapFont", entry("q3d.textfield.BitmapFont", {O("q3d.materials.TextureMaterial"), O("Xml")})},
      {"TextField", entry("q3d.textfield.TextField",
                          {N(), N(), T(), O("q3d.textfield.BitmapFont"), N(), I(), B(), T()})},
      {"HAlign", direct("q3d.textfield.HAlign")},
  });
  Node primitives = table({
      {"CubeGeometry", entry("q3d.primitives.CubeGeometry", {N(), N(), N(), I(), I(), I(), B()})},
      {"SphereGeometry", entry("q3d.primitives.SphereGeometry", {N(), I(), I(), B()})},
      {"LineSegment", entry("q3d.primitives.LineSegment", {O(V3), O(V3), I(), I(), N()})},
      {"PlaneGeometry", entry("q3d.primitives.PlaneGeometry", {N(), N(), I(), I(), B(), B()})},
      {"WireframeSphere", entry("q3d.primitives.WireframeSphere", {N(), I(), I(), I(), N()})},
      {"TorusGeometry", entry("q3d.primitives.TorusGeometry", {N(), N(), I(), I(), B()})},
      {"SkyBox", entry("q3d.primitives.SkyBox", {O(CUBE)})},
      {"Data", table({{"Segment", entry("q3d.primitives.data.Segment",
                                        {O(V3), O(V3), O(V3), I(), I(), N()})}})},
      {"CylinderGeometry", entry("q3d.primitives.CylinderGeometry",
                                 {N(), N(), N(), I(), I(), B(), B(), B(), B()})},
  });
  Node stereo = table({
      {"Methods", table({
                      {"AnaglyphStereoRenderMethod", entry("q3d.stereo.methods.AnaglyphStereoRenderMethod", {})},
                      {"SBSStereoRenderMethod", entry("q3d.stereo.methods.SBSStereoRenderMethod", {})},
                      {"InterleavedStereoRenderMethod", entry("q3d.stereo.methods.InterleavedStereoRenderMethod", {})},
                  })},
      {"StereoCamera3D", entry("q3d.stereo.StereoCamera3D", {O(LENS)})},
      {"StereoView3D", entry("hlua.LuaStereoView3D",
                             {O("q3d.containers.Scene3D"), O("q3d.cameras.Camera3D"),
                              O("q3d.core.render.RendererBase"), O("q3d.stereo.methods.StereoRenderMethodBase")})},
  });
  Node textures = table({
      {"BitmapTexture", entry("q3d.textures.BitmapTexture", {O(BITMAP), B()})},
      {"Anisotropy", direct("q3d.textures.Anisotropy")},
      {"BitmapCubeTexture",
       entry("q3d.textures.BitmapCubeTexture", {O(BITMAP), O(BITMAP), O(BITMAP), O(BITMAP), O(BITMAP), O(BITMAP)})},
      {"PlanarReflectionTexture", entry("q3d.textures.PlanarReflectionTexture", {})},
  });
  Node materials = table({
      {"LightPickers", table({{"StaticLightPicker", entry("q3d.materials.lightpickers.StaticLightPicker", {needed(L())})}})},
      {"TextureMaterial", entry("q3d.materials.TextureMaterial",
                                {O(TEXTURE), B(), B(), B(), E("q3d.textures.Anisotropy")})},
      {"ColorMaterial", entry("q3d.materials.ColorMaterial", {I(), N()})},
      {"TextureMultiPassMaterial", entry("q3d.materials.TextureMultiPassMaterial",
                                         {O(TEXTURE), B(), B(), B(), E("q3d.textures.Anisotropy")})},
      {"Methods", table({
                      {"TerrainDiffuseMethod", entry("q3d.materials.methods.TerrainDiffuseMethod", {L(), O(TEXTURE), L()})},
                      {"HardShadowMapMethod", entry("q3d.materials.methods.HardShadowMapMethod", {O("q3d.lights.LightBase")})},
                      {"FresnelSpecularMethod", entry("q3d.materials.methods.FresnelSpecularMethod",
                                                      {B(), O("q3d.materials.methods.BasicSpecularMethod")})},
                      {"SimpleWaterNormalMethod",
                       entry("q3d.materials.methods.SimpleWaterNormalMethod", {O(TEXTURE), O(TEXTURE)})},
                      {"EnvMapMethod", entry("q3d.materials.methods.EnvMapMethod", {O(CUBE), N()})},
                      {"SoftShadowMapMethod", entry("q3d.materials.methods.SoftShadowMapMethod", {O(DIRECTIONAL), I(), N()})},
                      {"FilteredShadowMapMethod", entry("q3d.materials.methods.FilteredShadowMapMethod", {O(DIRECTIONAL)})},
                      {"NearShadowMapMethod", entry("q3d.materials.methods.NearShadowMapMethod",
                                                    {O("q3d.materials.methods.SimpleShadowMapMethodBase"), N()})},
                      {"FogMethod", entry("q3d.materials.methods.FogMethod", {zero(N()), zero(N()), I()})},
                      {"PlanarReflectionMethod", entry("q3d.materials.methods.PlanarReflectionMethod",
                                                       {O("q3d.textures.PlanarReflectionTexture"), N()})},
                  })},
      {"SpriteSheetMaterial",
       entry("q3d.materials.SpriteSheetMaterial", {L(), L(), L(), B(), B(), B()})},
  });
  Node extrusions = table({{"Elevation", entry("q3d.extrusions.Elevation",
                                               {O(MATERIAL), O(BITMAP), N(), N(), N(), I(), I(),
                                                I(), I(), B()})}});
  Node entities = table({
      {"Sprite3D", entry("q3d.entities.Sprite3D", {O(MATERIAL), zero(N()), zero(N())})},
      {"Mesh", entry("q3d.entities.Mesh", {O("q3d.core.base.Geometry"), O(MATERIAL)})},
      {"SegmentSet", entry("q3d.entities.SegmentSet", {})},
  });
  return table({
      {"Bounds", table({{"BoundingSphere", entry("q3d.bounds.BoundingSphere", {})}})},
      {"Tools", tools},
      {"Cameras", cameras},
      {"Containers", containers},
      {"Events", events},
      {"Loaders", loaders},
      {"Animators", animators},
      {"Config", config},
      {"Controllers", controllers},
      {"Library", library},
      {"Lights", lights},
      {"Core", core},
      {"Text", text},
      {"Primitives", primitives},
      {"Stereo", stereo},
      {"Utils", table({{"Cast", castEntry()}})},
      {"Textures", textures},
      {"Materials", materials},
      {"Extrusions", extrusions},
      {"Debug", table({{"Q3DFPS", entry("q3d.debug.Q3DFPS", {O("q3d.containers.View3D"), N(), N(), I(), N()})}})},
      {"Entities", entities},
  });
}

}  // namespace

rt::Dynamic LuaQ3D::getDeclaration(const rt::Dynamic& luaProject) {
  static const Node q3d = buildQ3D();
  return q3d(Session{{}, {}, nullptr, luaProject});
}

}  // namespace hlua::declare
