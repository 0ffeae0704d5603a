/*
 * Holds what particle nodes share: a name made from kind and mode, a buffer for one particle's
 * numbers, and the booking of shader registers. A concrete node overrides the three virtual hooks,
 * whose defaults contribute nothing, and calls takeRegister from its vertex code so that each
 * register can be found again by node and parameter index. The static helpers work out a node's
 * name from a runtime value, with the same mode suffix that the constructor uses.
 */
#include "q3d/animators/nodes/ParticleNodeBase.h"

#include "nme/errors/Error.h"
#include "q3d/animators/ParticleAnimationSet.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/materials/passes/MaterialPassBase.h"
#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/StringTools.h"

namespace q3d::animators::nodes {

const std::string ParticleNodeBase::GLOBAL = "Global";
const std::string ParticleNodeBase::LOCAL_STATIC = "LocalStatic";
const std::string ParticleNodeBase::LOCAL_DYNAMIC = "LocalDynamic";
// The position in this list is the mode number that modeName looks up, so the order must not
// change. The list copies the three strings above, which therefore have to be defined before it.
const std::vector<std::string> ParticleNodeBase::MODES = {GLOBAL, LOCAL_STATIC, LOCAL_DYNAMIC};

// A negative data length gives an empty buffer, though _dataLength keeps the number as passed. The
// mode's name becomes part of the node's name, so the same kind in two modes gets two names.
ParticleNodeBase::ParticleNodeBase(const std::string& name, int mode, int dataLength, int priority)
    : _mode(mode), _priority(priority), _dataLength(dataLength), _oneData(static_cast<std::size_t>(std::max(0, dataLength)), 0.0) {
  set_name(name + modeName(mode));
}

std::string ParticleNodeBase::modeName(int mode) {
  // Mode 1 gives "LocalStatic"; a number outside the list, such as 7 or -1, gives the text "null"
  // instead of failing.
  return mode >= 0 && static_cast<std::size_t>(mode) < MODES.size() ? MODES[static_cast<std::size_t>(mode)] : "null";
}

std::string ParticleNodeBase::getAGALVertexCode(Pass*, Cache&) { return std::string(); }

void ParticleNodeBase::generatePropertyOfOneParticle(const data::ParticleProperties&) {}

void ParticleNodeBase::processAnimationSetting(ParticleAnimationSet&) {}

// A constant holds one value for the whole draw, an attribute one per vertex. Each call takes a
// fresh register, so call it once per parameter and keep the result; the index is filed under this
// node and parameterIndex.
ParticleNodeBase::Register ParticleNodeBase::takeRegister(Cache& cache, bool constant, int parameterIndex) {
  Register r = constant ? cache.getFreeVertexConstant() : cache.getFreeVertexAttribute();
  cache.setRegisterIndex(selfNode(), parameterIndex, r->get_index());
  return r;
}

// Returns the mode unchanged when it is accepted, so that constructors can wrap the argument they
// pass to the base.
int ParticleNodeBase::withoutDynamicMode(int mode, const char* kind) {
  if (mode == data::ParticlePropertiesMode::LOCAL_DYNAMIC)
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>(std::string(kind) + " cannot take the " +
                                                                   LOCAL_DYNAMIC + " mode"));
  return mode;
}

void ParticleNodeBase::missingValue(const std::string& key) {
  nme::errors::Error::raise(std::make_shared<nme::errors::Error>("there is no " + key + " in param!"));
}

std::optional<std::string> ParticleNodeBase::getNodeNameFromClass(const rt::Dynamic& nodeClass) {
  std::string name;
  if (const rt::ClassInfo* c = nodeClass.asClass())
    name = c->name();
  else if (nodeClass.isObject())
    name = nodeClass.asObject()->classInfo().name();
  // "Node" is taken out before the name is cut. What remains is the part between the first "::"
  // and the next one, or the end: "a::ColorNode" gives "Color" and "a::b::c" gives "b". A name
  // without "::", or a value that is neither class nor object, gives no result.
  name = rt::StringTools::replace(name, "Node", "");
  const auto cut = name.find("::");
  if (cut == std::string::npos) return std::nullopt;
  const auto rest = name.substr(cut + 2);
  return rest.substr(0, rest.find("::"));
}

std::string ParticleNodeBase::getParticleNodeName(const rt::Dynamic& node, int mode) {
  const rt::Dynamic member = node.get("node");
  if (member.isNull()) rt::throwNullReference();
  // A name that the member supplies itself comes first; only when it is null is one derived from
  // the class of node. If that fails as well, the result starts with the text "null", followed by
  // the mode's name.
  const rt::Dynamic named = member.get("get")("ANIMATION_NODE_NAME");
  std::optional<std::string> name;
  if (!named.isNull())
    name = named.toString();
  else
    name = getNodeNameFromClass(node);
  return name.value_or("null") + modeName(mode);
}

QN_REGISTER_CLASS(ParticleNodeBase, "q3d.animators.nodes.ParticleNodeBase", AnimationNodeBase) {
  c.ctor<std::string, int, int, int>(std::string(), 0, 0, rt::declared);
  c.prop("mode", &ParticleNodeBase::get_mode);
  c.prop("priority", &ParticleNodeBase::get_priority);
  c.prop("dataLength", &ParticleNodeBase::get_dataLength);
  c.prop("oneData", &ParticleNodeBase::get_oneData);
  c.field("dataOffset", &ParticleNodeBase::dataOffset);
  // These hooks take references or a raw pointer, so each wrapper converts the runtime arguments
  // and unwraps the shared pointers first. The call is virtual and reaches the concrete node's
  // override.
  c.methodFn("getAGALVertexCode", 2, [](rt::Object* o, rt::DynamicArgs a) -> rt::Dynamic {
    auto pass = rt::Conv<std::shared_ptr<materials::passes::MaterialPassBase>>::from(rt::arg(a, 0));
    auto cache = rt::Conv<data::AnimationRegisterCachePtr>::from(rt::arg(a, 1));
    return static_cast<ParticleNodeBase*>(o)->getAGALVertexCode(pass.get(), rt::deref(cache));
  });
  c.methodFn("generatePropertyOfOneParticle", 1, [](rt::Object* o, rt::DynamicArgs a) -> rt::Dynamic {
    auto param = rt::Conv<data::ParticlePropertiesPtr>::from(rt::arg(a, 0));
    static_cast<ParticleNodeBase*>(o)->generatePropertyOfOneParticle(rt::deref(param));
    return rt::Dynamic();
  });
  c.methodFn("processAnimationSetting", 1, [](rt::Object* o, rt::DynamicArgs a) -> rt::Dynamic {
    auto set = rt::Conv<std::shared_ptr<ParticleAnimationSet>>::from(rt::arg(a, 0));
    static_cast<ParticleNodeBase*>(o)->processAnimationSetting(rt::deref(set));
    return rt::Dynamic();
  });
  // Both names answer with an empty string whatever the node or the arguments, without calling
  // into the node.
  c.methodFn("getAGALUVCode", 2, [](rt::Object*, rt::DynamicArgs) -> rt::Dynamic { return std::string(); });
  c.methodFn("getAGALFragmentCode", 2, [](rt::Object*, rt::DynamicArgs) -> rt::Dynamic { return std::string(); });
  c.staticField("GLOBAL", &ParticleNodeBase::GLOBAL);
  c.staticField("LOCAL_STATIC", &ParticleNodeBase::LOCAL_STATIC);
  c.staticField("LOCAL_DYNAMIC", &ParticleNodeBase::LOCAL_DYNAMIC);
  c.staticField("MODES", &ParticleNodeBase::MODES);
  c.staticMethod("getNodeNameFromClass", &ParticleNodeBase::getNodeNameFromClass);
  c.staticMethod("getParticleNodeName", &ParticleNodeBase::getParticleNodeName);
}

}  // namespace q3d::animators::nodes
