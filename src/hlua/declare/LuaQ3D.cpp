/*
 * Builds the tree of nested tables through which scripts reach the 3D engine's classes. One
 * builder per branch returns a Node, q3dTable joins them, and getDeclaration calls the joined Node
 * with a Session to get the tree of that session. The nodes are shared by all sessions, so
 * whatever belongs to one session has to arrive through the Session argument. In this code only
 * the two casts use it: they need the project table to turn a file name into an image.
 */
#include "hlua/declare/LuaQ3D.h"

#include "hlua/LuaStereoView3D.h"
#include "hlua/LuaView3D.h"
#include "hlua/declare/LuaArgs.h"
#include "hlua/declare/LuaEntries.h"
#include "nme/display/BitmapData.h"
#include "nme/utils/ByteArray.h"
#include "q3d/Q3D.h"
#include "q3d/animators/ParticleAnimationSet.h"
#include "q3d/animators/ParticleAnimator.h"
#include "q3d/animators/SkeletonAnimationSet.h"
#include "q3d/animators/SkeletonAnimator.h"
#include "q3d/animators/SpriteSheetAnimationSet.h"
#include "q3d/animators/SpriteSheetAnimator.h"
#include "q3d/animators/UVAnimationSet.h"
#include "q3d/animators/UVAnimator.h"
#include "q3d/animators/VertexAnimationSet.h"
#include "q3d/animators/VertexAnimator.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/animators/data/Skeleton.h"
#include "q3d/animators/data/SkeletonJoint.h"
#include "q3d/animators/data/SpriteSheetAnimationFrame.h"
#include "q3d/animators/data/UVAnimationFrame.h"
#include "q3d/animators/nodes/AnimationNodeBase.h"
#include "q3d/animators/nodes/ParticleBezierCurveNode.h"
#include "q3d/animators/nodes/ParticleBillboardNode.h"
#include "q3d/animators/nodes/ParticleColorNode.h"
#include "q3d/animators/nodes/ParticleFollowNode.h"
#include "q3d/animators/nodes/ParticlePositionNode.h"
#include "q3d/animators/nodes/ParticleScaleNode.h"
#include "q3d/animators/nodes/ParticleVelocityNode.h"
#include "q3d/animators/nodes/SpriteSheetClipNode.h"
#include "q3d/animators/nodes/UVClipNode.h"
#include "q3d/bounds/BoundingSphere.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "q3d/containers/ObjectContainer3D.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/controllers/FirstPersonController.h"
#include "q3d/controllers/HoverController.h"
#include "q3d/controllers/LookAtController.h"
#include "q3d/core/base/Object3D.h"
#include "q3d/core/data/EntityListItem.h"
#include "q3d/core/data/RenderableListItem.h"
#include "q3d/core/managers/Mouse3DManager.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/managers/Touch3DManager.h"
#include "q3d/core/math/Plane3D.h"
#include "q3d/core/partition/NodeBase.h"
#include "q3d/core/pick/IPickingCollider.h"
#include "q3d/core/pick/PickingCollider.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/core/pick/RaycastPicker.h"
#include "q3d/core/pick/ShaderPicker.h"
#include "q3d/core/render/BackgroundImageRenderer.h"
#include "q3d/core/render/RendererBase.h"
#include "q3d/core/sort/RenderableMergeSort.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/debug/Q3DFPS.h"
#include "q3d/entities/Entity.h"
#include "q3d/entities/Mesh.h"
#include "q3d/entities/SegmentSet.h"
#include "q3d/entities/Sprite3D.h"
#include "q3d/events/AnimationStateEvent.h"
#include "q3d/events/AnimatorEvent.h"
#include "q3d/events/Asset3DEvent.h"
#include "q3d/events/LoaderEvent.h"
#include "q3d/events/MouseEvent3D.h"
#include "q3d/events/Object3DEvent.h"
#include "q3d/extrusions/Elevation.h"
#include "q3d/library/Asset3DLibrary.h"
#include "q3d/library/assets/Asset3DType.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/LightProbe.h"
#include "q3d/lights/PointLight.h"
#include "q3d/lights/shadowmaps/NearDirectionalShadowMapper.h"
#include "q3d/loaders/Loader3D.h"
#include "q3d/loaders/misc/AssetLoaderContext.h"
#include "q3d/loaders/misc/ResourceDependency.h"
#include "q3d/loaders/parsers/MD2Parser.h"
#include "q3d/loaders/parsers/MD5AnimParser.h"
#include "q3d/loaders/parsers/MD5MeshParser.h"
#include "q3d/loaders/parsers/Max3DSParser.h"
#include "q3d/loaders/parsers/OBJParser.h"
#include "q3d/loaders/parsers/ParserDataFormat.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/materials/MaterialBase.h"
#include "q3d/materials/SpriteSheetMaterial.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/materials/TextureMultiPassMaterial.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/materials/methods/EnvMapMethod.h"
#include "q3d/materials/methods/FilteredShadowMapMethod.h"
#include "q3d/materials/methods/FogMethod.h"
#include "q3d/materials/methods/FresnelSpecularMethod.h"
#include "q3d/materials/methods/HardShadowMapMethod.h"
#include "q3d/materials/methods/NearShadowMapMethod.h"
#include "q3d/materials/methods/PlanarReflectionMethod.h"
#include "q3d/materials/methods/SimpleWaterNormalMethod.h"
#include "q3d/materials/methods/SoftShadowMapMethod.h"
#include "q3d/materials/methods/TerrainDiffuseMethod.h"
#include "q3d/primitives/CubeGeometry.h"
#include "q3d/primitives/CylinderGeometry.h"
#include "q3d/primitives/LineSegment.h"
#include "q3d/primitives/PlaneGeometry.h"
#include "q3d/primitives/SkyBox.h"
#include "q3d/primitives/SphereGeometry.h"
#include "q3d/primitives/TorusGeometry.h"
#include "q3d/primitives/WireframeSphere.h"
#include "q3d/primitives/data/Segment.h"
#include "q3d/stereo/StereoCamera3D.h"
#include "q3d/stereo/methods/StereoRenderMethodBase.h"
#include "q3d/textfield/BitmapFont.h"
#include "q3d/textfield/TextField.h"
#include "q3d/textfield/VAlign.h"
#include "q3d/textures/Anisotropy.h"
#include "q3d/textures/BitmapCubeTexture.h"
#include "q3d/textures/BitmapTexture.h"
#include "q3d/textures/PlanarReflectionTexture.h"
#include "q3d/textures/Texture2DBase.h"
#include "q3d/tools/helpers/ParticleGeometryHelper.h"
#include "q3d/tools/helpers/SpriteSheetHelper.h"
#include "q3d/tools/helpers/data/ParticleGeometryTransform.h"
#include "q3d/utils/Cast.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace hlua::declare {
namespace {

using namespace entries;

// ---- the casts, which read images of the running project by name

rt::Dynamic decode(const std::shared_ptr<rt::Bytes>& bytes) {
  // The one place where bytes become an image. The three accepted sources, a project file, a
  // ByteArray and plain bytes, are all brought to rt::Bytes before they come here.
  return rt::Dynamic::fromObject(nme::display::BitmapData::loadFromBytes(bytes));
}

// A file name of the project, or bytes, become the image they hold; any
// other value is left to the engine's cast.
rt::Dynamic castSource(const Session& s, const rt::Dynamic& data) {
  // With a file name such as "img/a.png", the project's getBytes returns a ByteArray, decode makes
  // a BitmapData of it, and the engine's cast receives that image and never sees the name.
  if (data.isString()) {
    // The project is needed for names only, so a session without one can still cast bytes and
    // images. The check sits inside this branch for that reason.
    if (s.luaProject.isNull()) rt::throwNullReference();
    // The field is looked up at each cast of a name and not when the tree is built, so the cast
    // uses the getBytes that the table holds at that moment.
    rt::Dynamic getBytes = rt::Reflect::field(s.luaProject, "getBytes");
    // A project table whose getBytes is missing or is no function ends here with a named error,
    // before the call is tried.
    if (!getBytes.isFunction()) throw rt::Error("Null Function Pointer");
    return decode(getBytes(data).as<nme::utils::ByteArray>());
  }
  // A ByteArray is itself an rt::Bytes, so it goes to decode without a wrapper. The test comes
  // before the one for plain bytes, which would wrap the value again.
  if (auto bytes = data.as<nme::utils::ByteArray>()) return decode(bytes);
  // The static cast does no check of its own: it relies on isBytes having just answered for this
  // same value.
  if (data.isBytes()) return decode(nme::utils::ByteArray::fromBytes(std::static_pointer_cast<rt::Bytes>(data.asObject())));
  // A BitmapData that the script already holds, for example, passes through untouched.
  return data;
}

// Wraps an engine cast as a script function of one argument. The template parameter is deduced
// from the function pointer, so one body serves casts of different result types, as long as
// fromObject accepts the result. The pointer is captured by value and refers to a static function,
// so the node may outlive this call.
template <class Cast>
Node castFunction(Cast cast) {
  return fn(1, [cast](const Session& s, rt::DynamicArgs in) -> rt::Dynamic {
    const rt::Dynamic& data = args::at(in, 0);
    // Nil gives nil back before the project is read or the engine's cast runs, so casting nil
    // raises no error even in a session without a project.
    if (data.isNull()) return rt::Dynamic();
    // The source is resolved first and cast second: an error from reading the file or decoding it
    // leaves this function before the engine's cast is entered.
    return rt::Dynamic::fromObject(cast(castSource(s, data)));
  });
}

// The class itself stands beside the two wrapped casts. Only those two entries pass through
// castSource, so a further cast that should accept file names has to be added here with
// castFunction.
Node castEntry() {
  return table({
      {"_", direct<q3d::utils::Cast>()},
      {"bitmapData", castFunction(&q3d::utils::Cast::bitmapData)},
      {"bitmapTexture", castFunction(&q3d::utils::Cast::bitmapTexture)},
  });
}

// A pick result made by a script keeps its entity alive: the engine's
// results point at an entity that owns them.
struct ScriptPickingCollisionVO : q3d::core::pick::PickingCollisionVO {
  // The base is initialised before the member, so e.get() reads the pointer while e still owns the
  // entity. The move that follows hands over ownership without moving the entity, so the base's
  // pointer and held refer to the same object.
  explicit ScriptPickingCollisionVO(std::shared_ptr<q3d::entities::Entity> e)
      : PickingCollisionVO(e.get()), held(std::move(e)) {}
  // Shares ownership with the script's own reference: the entity stays valid for this result even
  // after the script has dropped its variable.
  std::shared_ptr<q3d::entities::Entity> held;
};

// The constructor function that core() gives to the PickingCollisionVO entry. It replaces plain
// construction because the engine's class takes a raw pointer, which would not keep an entity made
// by a script alive.
rt::Dynamic newPickingCollisionVO(rt::DynamicArgs in) {
  // The conversion is done by hand here, since this function reads the argument directly from the
  // script's list. It ends in a shared pointer, which the constructor below needs in order to
  // share ownership.
  auto entity = convert(O<q3d::entities::Entity>(), args::at(in, 0)).as<q3d::entities::Entity>();
  // The object handed out is the derived one, so engine code that takes a PickingCollisionVO
  // accepts it while the entity's owner travels along inside.
  return rt::Dynamic::fromObject(std::make_shared<ScriptPickingCollisionVO>(std::move(entity)));
}

// ---- the tree

// One builder for each sub-table: the tree of names, the entries reading
// their classes' registrations, and the exceptions with the reason for each.

Node tools() {
  // Each nested table is one step of the path that a script writes. The innermost entry here is
  // reached as Lib.Q3D.Tools.Helpers.Data.ParticleGeometryTransform.
  return table({{"Helpers", table({
                     {"ParticleGeometryHelper", only<q3d::tools::helpers::ParticleGeometryHelper>()},
                     {"SpriteSheetHelper", entry<q3d::tools::helpers::SpriteSheetHelper>()},
                     {"Data", table({{"ParticleGeometryTransform",
                                      entry<q3d::tools::helpers::data::ParticleGeometryTransform>()}})},
                 })}});
}

// The text key is the name scripts use and the template argument is the class behind it. Nothing
// ties the two together, so a class can be renamed in C++ without touching scripts, while a
// changed key breaks the scripts that use it.
Node cameras() {
  return table({
      {"Camera3D", entry<q3d::cameras::Camera3D>()},
      {"Lenses", table({{"PerspectiveLens", entry<q3d::cameras::lenses::PerspectiveLens>()}})},
  });
}

// The first two entries are engine classes, but View3D stands for hlua::LuaView3D. Scripts that
// ask for a view by the engine's name get the type made for sessions.
Node containers() {
  return table({
      {"Scene3D", entry<q3d::containers::Scene3D>()},
      {"ObjectContainer3D", entry<q3d::containers::ObjectContainer3D>()},
      // The session's own view, made with every constructor argument left out.
      {"View3D", exception<hlua::LuaView3D>({})},
  });
}

// The list given to exception is positional, one element for each constructor argument. For
// AnimationStateEvent the second and third are the animator and the state, so reordering the list
// would apply the wrong conversion to them. Object3DEvent is the one entry of the whole tree built
// with withConstants.
Node events() {
  return table({
      {"Asset3DEvent", entry<q3d::events::Asset3DEvent>()},
      {"MouseEvent3D", entry<q3d::events::MouseEvent3D>()},
      // The animator and the state go over as they are: the animator is an
      // interface that no class record names as its base.
      {"AnimationStateEvent",
       exception<q3d::events::AnimationStateEvent>({T(), A(), A(), O<q3d::animators::nodes::AnimationNodeBase>()})},
      {"Object3DEvent", entry<q3d::events::Object3DEvent>(withConstants)},
      {"LoaderEvent", entry<q3d::events::LoaderEvent>()},
      {"AnimatorEvent", entry<q3d::events::AnimatorEvent>()},
  });
}

// The parsers sit side by side with ParserDataFormat, which goes through constantsOf, the same
// form that Asset3DType has in library(). The other names of this branch are plain entries.
Node loaders() {
  return table({
      {"Loader3D", entry<q3d::loaders::Loader3D>()},
      {"Parsers", table({
                      {"Max3DSParser", entry<q3d::loaders::parsers::Max3DSParser>()},
                      {"MD5AnimParser", entry<q3d::loaders::parsers::MD5AnimParser>()},
                      {"MD2Parser", entry<q3d::loaders::parsers::MD2Parser>()},
                      {"MD5MeshParser", entry<q3d::loaders::parsers::MD5MeshParser>()},
                      {"ParserDataFormat", constantsOf<q3d::loaders::parsers::ParserDataFormat>()},
                      {"OBJParser", entry<q3d::loaders::parsers::OBJParser>()},
                  })},
      {"Misc", table({
                   {"AssetLoaderContext", entry<q3d::loaders::misc::AssetLoaderContext>()},
                   {"ResourceDependency", entry<q3d::loaders::misc::ResourceDependency>()},
               })},
  });
}

// Animation sets and animators share this level, while the frames, joints and nodes they work with
// lie under Data and Nodes. A script makes its ParticleAnimationSet before the ParticleAnimator,
// because the set is the animator's argument. A new class whose constructor reads raw arguments
// needs an exception with its types listed, as ParticleAnimator has.
Node animators() {
  return table({
      {"UVAnimationSet", entry<q3d::animators::UVAnimationSet>()},
      // Its constructor reads the set from raw arguments.
      {"ParticleAnimator", exception<q3d::animators::ParticleAnimator>({O<q3d::animators::ParticleAnimationSet>()})},
      {"VertexAnimator", entry<q3d::animators::VertexAnimator>()},
      {"SkeletonAnimationSet", entry<q3d::animators::SkeletonAnimationSet>()},
      {"SkeletonAnimator", entry<q3d::animators::SkeletonAnimator>()},
      {"ParticleAnimationSet", entry<q3d::animators::ParticleAnimationSet>()},
      {"VertexAnimationSet", entry<q3d::animators::VertexAnimationSet>()},
      {"SpriteSheetAnimator", entry<q3d::animators::SpriteSheetAnimator>()},
      {"UVAnimator", entry<q3d::animators::UVAnimator>()},
      {"SpriteSheetAnimationSet", entry<q3d::animators::SpriteSheetAnimationSet>()},
      {"Data", table({
                   {"Skeleton", entry<q3d::animators::data::Skeleton>()},
                   {"SpriteSheetAnimationFrame", entry<q3d::animators::data::SpriteSheetAnimationFrame>()},
                   {"UVAnimationFrame", entry<q3d::animators::data::UVAnimationFrame>()},
                   {"SkeletonJoint", entry<q3d::animators::data::SkeletonJoint>()},
                   {"ParticlePropertiesMode", direct<q3d::animators::data::ParticlePropertiesMode>()},
               })},
      {"Nodes", table({
                    {"ParticlePositionNode", entry<q3d::animators::nodes::ParticlePositionNode>()},
                    {"ParticleBezierCurveNode", entry<q3d::animators::nodes::ParticleBezierCurveNode>()},
                    {"ParticleFollowNode", entry<q3d::animators::nodes::ParticleFollowNode>()},
                    {"SpriteSheetClipNode", entry<q3d::animators::nodes::SpriteSheetClipNode>()},
                    {"UVClipNode", entry<q3d::animators::nodes::UVClipNode>()},
                    {"ParticleColorNode", entry<q3d::animators::nodes::ParticleColorNode>()},
                    {"ParticleScaleNode", entry<q3d::animators::nodes::ParticleScaleNode>()},
                    {"ParticleVelocityNode", entry<q3d::animators::nodes::ParticleVelocityNode>()},
                    {"ParticleBillboardNode", entry<q3d::animators::nodes::ParticleBillboardNode>()},
                })},
  });
}

// Both functions ignore the session and work on one static flag of q3d::Q3D. A value set by one
// script is therefore what the scripts of other sessions read afterwards. The functions are
// written by hand because they reach a static value and not a class to be constructed.
Node config() {
  return table({{"OpenGL_ES", table({
                     {"get_FRAGMENT_PRECISION_HIGH", fn(0, [](const Session&, rt::DynamicArgs) {
                        // The flag is read at the time of the call, so a script sees changes made
                        // after its tree was built.
                        return rt::Dynamic(q3d::Q3D::GL_ES_FRAGMENT_PRECISION_HIGH.load());
                      })},
                     {"set_FRAGMENT_PRECISION_HIGH", fn(1, [](const Session&, rt::DynamicArgs in) {
                        q3d::Q3D::GL_ES_FRAGMENT_PRECISION_HIGH = args::boolean(in, 0);
                        // The answer is read back from the flag and is not the argument repeated.
                        // Store and load are two steps, so if another thread sets the flag in
                        // between, the caller gets that later value.
                        return rt::Dynamic(q3d::Q3D::GL_ES_FRAGMENT_PRECISION_HIGH.load());
                      })},
                 })}});
}

// Three plain entries with no exceptions.
Node controllers() {
  return table({
      {"HoverController", entry<q3d::controllers::HoverController>()},
      {"FirstPersonController", entry<q3d::controllers::FirstPersonController>()},
      {"LookAtController", entry<q3d::controllers::LookAtController>()},
  });
}

// Asset3DLibrary is bound with only, as ParticleGeometryHelper is in tools(), and Asset3DType with
// constantsOf. This branch has no plain entry.
Node library() {
  return table({
      {"Assets", table({{"Asset3DType", constantsOf<q3d::library::assets::Asset3DType>()}})},
      {"Asset3DLibrary", only<q3d::library::Asset3DLibrary>()},
  });
}

// The shadow mapper lies one level deeper than the lights, as its class does in the engine's
// namespaces.
Node lights() {
  return table({
      {"DirectionalLight", entry<q3d::lights::DirectionalLight>()},
      {"ShadowMaps",
       table({{"NearDirectionalShadowMapper", entry<q3d::lights::shadowmaps::NearDirectionalShadowMapper>()}})},
      {"LightProbe", entry<q3d::lights::LightProbe>()},
      {"PointLight", entry<q3d::lights::PointLight>()},
  });
}

// PickingCollisionVO is the one entry of the tree with its own constructor function: the 1 is its
// argument count, and newPickingCollisionVO keeps the entity alive. PlaneClassification,
// PickingColliderType and PickingType are bound with direct. They have no include under their own
// names and come in with other headers, so removing an include that seems spare can break this
// builder.
Node core() {
  return table({
      {"Managers", table({
                       {"Mouse3DManager", entry<q3d::core::managers::Mouse3DManager>()},
                       {"Touch3DManager", entry<q3d::core::managers::Touch3DManager>()},
                   })},
      {"Base", table({{"Object3D", entry<q3d::core::base::Object3D>()}})},
      {"Math", table({
                   {"PlaneClassification", direct<q3d::core::math::PlaneClassification>()},
                   {"Plane3D", entry<q3d::core::math::Plane3D>()},
               })},
      {"Pick", table({
                   {"RaycastPicker", entry<q3d::core::pick::RaycastPicker>()},
                   {"ShaderPicker", entry<q3d::core::pick::ShaderPicker>()},
                   {"PickingCollider", entry<q3d::core::pick::PickingCollider>()},
                   {"PickingColliderType", direct<q3d::core::pick::PickingColliderType>()},
                   {"PickingCollisionVO", entry<q3d::core::pick::PickingCollisionVO>(1, newPickingCollisionVO)},
                   {"PickingType", direct<q3d::core::pick::PickingType>()},
               })},
      {"Sort", table({{"RenderableMergeSort", entry<q3d::core::sort::RenderableMergeSort>()}})},
      {"Render", table({{"BackgroundImageRenderer", entry<q3d::core::render::BackgroundImageRenderer>()}})},
      {"Traverse", table({{"EntityCollector", entry<q3d::core::traverse::EntityCollector>()}})},
      {"Data", table({
                   {"RenderableListItem", entry<q3d::core::data::RenderableListItem>()},
                   {"EntityListItem", entry<q3d::core::data::EntityListItem>()},
               })},
  });
}

// The key is Text although the namespace is textfield, so script paths can't be derived from C++
// names. HAlign likewise has no include of its own and arrives through another header.
Node text() {
  return table({
      {"VAlign", direct<q3d::textfield::VAlign>()},
      {"BitmapFont", entry<q3d::textfield::BitmapFont>()},
      {"TextField", entry<q3d::textfield::TextField>()},
      {"HAlign", direct<q3d::textfield::HAlign>()},
  });
}

// Segment, under Data, and LineSegment are separate entries for separate classes. The SegmentSet
// entry is not in this branch but in entities().
Node primitives() {
  return table({
      {"CubeGeometry", entry<q3d::primitives::CubeGeometry>()},
      {"SphereGeometry", entry<q3d::primitives::SphereGeometry>()},
      {"LineSegment", entry<q3d::primitives::LineSegment>()},
      {"PlaneGeometry", entry<q3d::primitives::PlaneGeometry>()},
      {"WireframeSphere", entry<q3d::primitives::WireframeSphere>()},
      {"TorusGeometry", entry<q3d::primitives::TorusGeometry>()},
      {"SkyBox", entry<q3d::primitives::SkyBox>()},
      {"Data", table({{"Segment", entry<q3d::primitives::data::Segment>()}})},
      {"CylinderGeometry", entry<q3d::primitives::CylinderGeometry>()},
  });
}

// The arguments of StereoView3D are matched by position: scene, camera, renderer, then stereo
// method. The type at each position has to stay in step with what LuaStereoView3D reads there. The
// classes under Methods come in through other headers, since the list above names only
// StereoRenderMethodBase.h from their folder.
Node stereo() {
  return table({
      {"Methods", table({
                      {"AnaglyphStereoRenderMethod", entry<q3d::stereo::methods::AnaglyphStereoRenderMethod>()},
                      {"SBSStereoRenderMethod", entry<q3d::stereo::methods::SBSStereoRenderMethod>()},
                      {"InterleavedStereoRenderMethod", entry<q3d::stereo::methods::InterleavedStereoRenderMethod>()},
                  })},
      {"StereoCamera3D", entry<q3d::stereo::StereoCamera3D>()},
      // The session's stereo view reads its arguments raw.
      {"StereoView3D", exception<hlua::LuaStereoView3D>(
                                 {O<q3d::containers::Scene3D>(), O<q3d::cameras::Camera3D>(),
                                  O<q3d::core::render::RendererBase>(),
                                  O<q3d::stereo::methods::StereoRenderMethodBase>()})},
  });
}

// Anisotropy is bound with direct, the three textures as plain entries.
Node textures() {
  return table({
      {"BitmapTexture", entry<q3d::textures::BitmapTexture>()},
      {"Anisotropy", direct<q3d::textures::Anisotropy>()},
      {"BitmapCubeTexture", entry<q3d::textures::BitmapCubeTexture>()},
      {"PlanarReflectionTexture", entry<q3d::textures::PlanarReflectionTexture>()},
  });
}

// Four exceptions and plain entries are mixed here, so look for a constructor that reads raw
// arguments before turning an exception into an entry. For FogMethod, distances of nil and 500
// reach the constructor as 0 and 500. For TerrainDiffuseMethod the three positions must match the
// order in which its constructor reads them, with the texture in the middle.
Node materials() {
  return table({
      // A picker needs its list of lights: without one it is the null-object error.
      {"LightPickers",
       table({{"StaticLightPicker", exception<q3d::materials::lightpickers::StaticLightPicker>({needed(L())})}})},
      {"TextureMaterial", entry<q3d::materials::TextureMaterial>()},
      {"ColorMaterial", entry<q3d::materials::ColorMaterial>()},
      {"TextureMultiPassMaterial", entry<q3d::materials::TextureMultiPassMaterial>()},
      {"Methods", table({
                      // Its constructor reads the layers from raw arguments.
                      {"TerrainDiffuseMethod",
                       exception<q3d::materials::methods::TerrainDiffuseMethod>(
                           {L(), O<q3d::textures::Texture2DBase>(), L()})},
                      {"HardShadowMapMethod", entry<q3d::materials::methods::HardShadowMapMethod>()},
                      {"FresnelSpecularMethod", entry<q3d::materials::methods::FresnelSpecularMethod>()},
                      {"SimpleWaterNormalMethod", entry<q3d::materials::methods::SimpleWaterNormalMethod>()},
                      {"EnvMapMethod", entry<q3d::materials::methods::EnvMapMethod>()},
                      {"SoftShadowMapMethod", entry<q3d::materials::methods::SoftShadowMapMethod>()},
                      {"FilteredShadowMapMethod", entry<q3d::materials::methods::FilteredShadowMapMethod>()},
                      {"NearShadowMapMethod", entry<q3d::materials::methods::NearShadowMapMethod>()},
                      // Nil distances are 0 for scripts; the constructor reads raw arguments.
                      {"FogMethod", exception<q3d::materials::methods::FogMethod>({zero(N()), zero(N()), I()})},
                      {"PlanarReflectionMethod", entry<q3d::materials::methods::PlanarReflectionMethod>()},
                  })},
      {"SpriteSheetMaterial", entry<q3d::materials::SpriteSheetMaterial>()},
  });
}

// A sprite made with a material, nil and 64 gets the width 0 and the height 64. As a plain entry
// it would lose this rule for nil.
Node entities() {
  return table({
      // Nil sizes are 0 for scripts, not the engine's default size.
      {"Sprite3D", exception<q3d::entities::Sprite3D>({O<q3d::materials::MaterialBase>(), zero(N()), zero(N())})},
      {"Mesh", entry<q3d::entities::Mesh>()},
      {"SegmentSet", entry<q3d::entities::SegmentSet>()},
  });
}

// Joins the branches under the names that scripts see directly below Lib.Q3D. Branches that hold a
// single class are written inline, the others have a builder above. A new builder has no effect
// until it is listed here.
Node q3dTable() {
  return table({
      {"Bounds", table({{"BoundingSphere", entry<q3d::bounds::BoundingSphere>()}})},
      {"Tools", tools()},
      {"Cameras", cameras()},
      {"Containers", containers()},
      {"Events", events()},
      {"Loaders", loaders()},
      {"Animators", animators()},
      {"Config", config()},
      {"Controllers", controllers()},
      {"Library", library()},
      {"Lights", lights()},
      {"Core", core()},
      {"Text", text()},
      {"Primitives", primitives()},
      {"Stereo", stereo()},
      {"Utils", table({{"Cast", castEntry()}})},
      {"Textures", textures()},
      {"Materials", materials()},
      {"Extrusions", table({{"Elevation", entry<q3d::extrusions::Elevation>()}})},
      {"Debug", table({{"Q3DFPS", entry<q3d::debug::Q3DFPS>()}})},
      {"Entities", entities()},
  });
}

}  // namespace

// Splits the work in two: the nodes are made once for the program, the values once per call.
rt::Dynamic LuaQ3D::getDeclaration(const rt::Dynamic& luaProject) {
  // Built on the first call and not at program start. C++ runs this initialisation once even when
  // several threads arrive together, and the node is const afterwards, so later calls share it
  // without building it again.
  static const Node q3d = q3dTable();
  // The fields are filled by position: the project is the fourth, and the first three stay empty
  // because no node here reads them. The Session is a temporary that ends with this statement, so
  // functions that scripts keep must hold their own copy of what they need from it.
  return q3d(Session{{}, {}, nullptr, luaProject});
}

}  // namespace hlua::declare
